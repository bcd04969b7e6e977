#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Failure.h"

namespace tunelark {

// The file a job writes: a temporary file beside the target ("<target>.part"), reserved at its
// full length before any data arrives so that parts can land in any order and a full disk
// fails at once. Commit flushes it to disk and renames it onto the target; a PartFile that is
// destroyed uncommitted removes its temporary file unless it was told to Keep it (for a later
// continuation), so an unfinished job never touches an existing file of the target's name and
// leaves nothing that looks complete.
class PartFile final {
    struct Key {
        explicit Key() = default;
    };

public:
    // The file, or why it cannot be made or reserved.
    [[nodiscard]] static OrFailure<std::unique_ptr<PartFile>> Create(
        const std::filesystem::path& target, int64_t length);
    // The temporary file an earlier job kept for the target (under one of its temporary
    // names), as it is, when no running job holds it and it has the length; nullptr otherwise
    // (Create then starts anew).
    [[nodiscard]] static std::unique_ptr<PartFile> Reopen(const std::filesystem::path& target,
                                                          const std::filesystem::path& temporary,
                                                          int64_t length);
    // The names a job onto the target tries in turn for its temporary file, the next one when
    // a running job holds a name: "<target>.part", "<target>.1.part", ...
    static constexpr int kTemporaryNames = 10;
    [[nodiscard]] static std::filesystem::path TemporaryName(const std::filesystem::path& target,
                                                             int attempt);
    [[nodiscard]] static std::filesystem::path FirstTemporaryName(
        const std::filesystem::path& target);
    // Whether a running job (of any process) holds the temporary file.
    [[nodiscard]] static bool InUse(const std::filesystem::path& temporary);
    // Removes a temporary file and its part record unless a running job holds the file: it
    // holds the file's lock meanwhile, so no job takes the name over half-way. False when held.
    static bool RemoveUnlessInUse(const std::filesystem::path& temporary);
    // Use Create; the private key keeps construction inside the class.
    PartFile(Key, std::filesystem::path target, std::filesystem::path temporary, int fd);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Writes the bytes at the offset; callable from several threads for distinct ranges.
    [[nodiscard]] StepFailure WriteAt(int64_t offset, const char* data, size_t size) const;
    // Asks the system to start writing a written range to disk now, without waiting, so that
    // Commit's flush finds little left to do. A hint: it may do nothing.
    void StartWriteBack(int64_t offset, int64_t length) const;
    // Waits until what is written so far is on the disk (the device's cache included), so that
    // Commit's flush has only the rest to wait for; false when the flush failed.
    [[nodiscard]] bool FlushWritten() const;
    // Flushes the file and renames it onto the target, or onto `onto` when that is not empty.
    [[nodiscard]] StepFailure Commit(const std::filesystem::path& onto = {});
    // Leaves the temporary file in place when this object goes.
    void Keep() { kept_ = true; }

    [[nodiscard]] const std::filesystem::path& TemporaryPath() const { return temporary_; }

private:
    const std::filesystem::path target_;
    const std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
    bool kept_ = false;
};

}  // namespace tunelark
