/*
 * Owns the temporary file of a job through a descriptor that holds an exclusive flock for the
 * object's whole life. While that lock is held, other jobs in any process skip the name, and InUse
 * and RemoveUnlessInUse see it as held. Create tries the temporary names in turn, empties and
 * reserves the file it gets, and Reopen takes over a kept file of the right length as it stands.
 * Commit flushes the file and renames it onto the target. A PartFile destroyed neither committed
 * nor kept unlinks its file.
 */
#include "download/PartFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "download/PartRecord.h"

namespace tunelark {
namespace {

std::string Reason(const std::string& what, int errorNumber) {
    return what + ": " + std::strerror(errorNumber);
}

// Opens the temporary name (made when missing, with O_CREAT in `flags`) and takes its lock.
// Another running job holding that name keeps its lock, so this one moves on to the next name;
// a file left by a crash is taken over.
int OpenLocked(const std::filesystem::path& path, int& errorNumber, int flags = O_CREAT) {
    // O_CREAT comes from `flags`: RemoveUnlessInUse passes 0, so a missing file gives ENOENT
    // instead of being made.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        errorNumber = errno;
        return -1;
    }
    struct stat opened {};
    struct stat named {};
    // The lock does not block, so a name held by another job fails at once.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The name must still lead to the file we locked (its owner may have removed it meanwhile).
    if (locked && fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
        return fd;
    }
    // Both a lock held elsewhere and a name that now leads to another file report EEXIST, so
    // Create moves on to the next name.
    errorNumber = EEXIST;
    close(fd);
    return -1;
}

void SyncFolder(const std::filesystem::path& file) {
    // A bare file name means its folder is the current one.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Makes the rename's folder entry durable; any failure is ignored.
    fsync(fd);
    close(fd);
}

}  // namespace

OrFailure<std::unique_ptr<PartFile>> PartFile::Create(const std::filesystem::path& target,
                                                      int64_t length) {
    int errorNumber = 0;
    for (int attempt = 0; attempt < kTemporaryNames; ++attempt) {
        const std::filesystem::path temporary = TemporaryName(target, attempt);
        const int fd = OpenLocked(temporary, errorNumber);
        // EEXIST tries the next name, for example "<target>.1.part" after "<target>.part". Any
        // other open error ends the loop and is reported under the first name.
        if (fd < 0 && errorNumber == EEXIST) continue;
        if (fd < 0) break;
        // The file is made before any step that can fail, so each failure return destroys it,
        // which unlinks the temporary and closes the descriptor.
        auto file = std::make_unique<PartFile>(Key(), target, temporary, fd);
        // A file taken over from a crash may still hold old bytes. Emptying it first means the
        // reservation that follows starts from zeros.
        if (ftruncate(fd, 0) != 0) {
            return Failure::Failed(Reason("cannot empty " + temporary.string(), errno));
        }
        // posix_fallocate returns its error number instead of setting errno. A length of 0
        // reserves nothing.
        const int reserved = length > 0 ? posix_fallocate(fd, 0, length) : 0;
        if (reserved != 0) {
            return Failure::Failed(
                Reason("cannot reserve " + std::to_string(length) + " bytes", reserved));
        }
        return file;
    }
    return Failure::Failed(
        Reason("cannot create " + TemporaryName(target, 0).string(), errorNumber));
}

std::unique_ptr<PartFile> PartFile::Reopen(const std::filesystem::path& target,
                                           const std::filesystem::path& temporary, int64_t length) {
    struct stat existing {};
    // A kept file of another length is left untouched. The size is checked again after the lock is
    // taken, since the file could change between stat and lock.
    if (stat(temporary.c_str(), &existing) != 0 || existing.st_size != length) return nullptr;
    int errorNumber = 0;
    const int fd = OpenLocked(temporary, errorNumber);
    if (fd < 0) return nullptr;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_size != length) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<PartFile>(Key(), target, temporary, fd);
}

std::filesystem::path PartFile::TemporaryName(const std::filesystem::path& target, int attempt) {
    std::string suffix = ".";
    // Attempt 0 gives ".part" and attempt 2 gives ".2.part".
    if (attempt > 0) suffix += std::to_string(attempt) + ".";
    suffix += "part";
    std::filesystem::path name = target;
    name += suffix;
    return name;
}

std::filesystem::path PartFile::FirstTemporaryName(const std::filesystem::path& target) {
    return TemporaryName(target, 0);
}

bool PartFile::InUse(const std::filesystem::path& temporary) {
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Only EWOULDBLOCK counts as held: a missing file or any other error reads as not in use. A
    // lock taken here is dropped again when the descriptor closes.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

bool PartFile::RemoveUnlessInUse(const std::filesystem::path& temporary) {
    int errorNumber = 0;
    const int fd = OpenLocked(temporary, errorNumber, 0);
    // With no temporary file (ENOENT), a part record left behind is still removed and true is
    // returned.
    if (fd < 0 && errorNumber != ENOENT) return false;
    // The record first: with the file's lock held no job can take its name and write a new one.
    unlink(RecordPathOf(temporary).c_str());
    if (fd >= 0) {
        unlink(temporary.c_str());
        close(fd);
    }
    return true;
}

PartFile::PartFile(Key, std::filesystem::path target, std::filesystem::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

PartFile::~PartFile() {
    if (fd_ < 0) return;
    if (!committed_ && !kept_) unlink(temporary_.c_str());
    close(fd_);
}

StepFailure PartFile::WriteAt(int64_t offset, const char* data, size_t size) const {
    while (size > 0) {
        const ssize_t written = pwrite(fd_, data, size, offset);
        // A write of zero bytes is treated as a full disk (ENOSPC), so the loop cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            return Failure::Failed(Reason("cannot write the file", written < 0 ? errno : ENOSPC));
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return std::nullopt;
}

void PartFile::StartWriteBack(int64_t offset, int64_t length) const {
#ifdef __linux__
    sync_file_range(fd_, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

bool PartFile::FlushWritten() const {
    return fdatasync(fd_) == 0;
}

StepFailure PartFile::Commit(const std::filesystem::path& onto) {
    const std::filesystem::path& target = onto.empty() ? target_ : onto;
    // The flush comes before the rename, so after a crash the target name never leads to data that
    // is not yet on disk.
    if (fsync(fd_) != 0) return Failure::Failed(Reason("cannot flush the file to disk", errno));
    if (rename(temporary_.c_str(), target.c_str()) != 0) {
        return Failure::Failed(Reason("cannot rename the file onto " + target.string(), errno));
    }
    // This is set only after a successful rename, so a failed rename still leaves the destructor
    // to unlink the temporary.
    committed_ = true;
    SyncFolder(target);
    return std::nullopt;
}

}  // namespace tunelark
