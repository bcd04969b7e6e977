/*
 * Writes a file's new contents through a hidden temporary file beside it, then renames that file
 * into place, so a reader sees either the old file or the new one whole. Descriptor closes what it
 * holds on every early return. Its Close also lets the writer see a close failure before the
 * rename. WriteAll and Reason turn short writes and errno into the failure text that the caller
 * gets.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tunelark {
namespace {

// A descriptor that closes itself.
class Descriptor final {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { (void)Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int Get() const { return fd_; }
    // Clears fd_ before closing, so the destructor, which calls Close again, never closes the same
    // number twice; an already cleared descriptor counts as closed.
    [[nodiscard]] bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write that moves 0 bytes sets ENOSPC, so the failure text names a reason rather
            // than whatever errno last held.
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Reads errno when it is called, so it must come straight after the failing call.
Failure Reason(const std::string& step) {
    return Failure::Failed(step + ": " + std::strerror(errno));
}

}  // namespace

StepFailure WriteFileAtomically(const std::filesystem::path& file, const std::string& text,
                                std::filesystem::perms access) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::string hidden = file.filename().string();
    // The temporary name gets a leading dot and six characters that mkstemp fills in, so "a.conf"
    // becomes ".a.conf.XXXXXX". It stays in the same folder, so the rename does not cross file
    // systems.
    hidden.insert(hidden.begin(), '.');
    hidden.append(".XXXXXX");
    const std::string pattern = (folder / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file with mode 0600, before anything is written into it.
    Descriptor temporary(::mkstemp(name.data()));
    if (temporary.Get() < 0) return Reason("cannot make a temporary file in " + folder.string());
    const std::string temporaryName(name.data());
    // Takes the reason before unlink, which could change errno.
    const auto fail = [&](const std::string& step) {
        Failure reason = Reason(step);
        ::unlink(temporaryName.c_str());
        return reason;
    };
    if (::fchmod(temporary.Get(), static_cast<mode_t>(access & std::filesystem::perms::mask)) != 0)
        return fail("cannot set who may read it");
    if (!WriteAll(temporary.Get(), text)) return fail("cannot write");
    if (::fsync(temporary.Get()) != 0) return fail("cannot flush to the disk");
    if (!temporary.Close()) return fail("cannot write");
    if (::rename(temporaryName.c_str(), file.c_str()) != 0) return fail("cannot replace the file");
    // The rename is kept only once the folder itself is on the disk; a failure here leaves the
    // new file in place, so it is not reported.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0) (void)::fsync(directory.Get());
    return std::nullopt;
}

}  // namespace tunelark
