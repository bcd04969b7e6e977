#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/Catalogue.h"

namespace tunelark::standin {

// The catalogue's media files: real MP3 and MP4 files that ffmpeg makes the first time each is
// asked for, kept in a cache folder for later runs. Several stand-ins may share the folder: a
// file is made under a name of its own and then renamed into place.
class MediaLibrary final {
public:
    explicit MediaLibrary(std::filesystem::path folder);
    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    // A song's file (most are 3-4 MB: a 320 kbit/s tone of 80-100 s); nullopt when it cannot be
    // made.
    [[nodiscard]] std::optional<std::filesystem::path> SongFile(const Song& song);
    // An MV in one quality, a few seconds of test picture and tone at over 5 MB.
    [[nodiscard]] std::optional<std::filesystem::path> MvFile(const Mv& mv,
                                                              std::string_view quality);
    // The file cut to its first `percent` % (1-99), or with the middle `percent` % (1-90) of its
    // bytes overwritten by random ones; made once, beside it.
    [[nodiscard]] std::optional<std::filesystem::path> CutFile(const std::filesystem::path& file,
                                                               int percent);
    [[nodiscard]] std::optional<std::filesystem::path> DamagedFile(
        const std::filesystem::path& file, int percent);
    // The file as its `version` (1 and up) on a server that replaced it; made once, beside it.
    [[nodiscard]] std::optional<std::filesystem::path> VersionedFile(
        const std::filesystem::path& file, int version);
    // Makes every file of the catalogue; false when one could not be made.
    [[nodiscard]] bool PrepareAll();

    [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }

private:
    // Writes the file's bytes under the name it is given; false when it could not.
    using Maker = std::function<bool(const std::filesystem::path& partial)>;

    [[nodiscard]] std::optional<std::filesystem::path> Ensure(
        const std::string& name, const std::vector<std::string>& ffmpegArguments);
    // A song made together with the others so marked: the first of them asked for makes all
    // that are missing, in one run.
    [[nodiscard]] std::optional<std::filesystem::path> MadeTogether(const Song& song);
    void MakeMissingTogether();
    // The file called name in the folder, if it is there and not empty.
    [[nodiscard]] std::optional<std::filesystem::path> Existing(const std::string& name) const;
    // Renames a made file into place; false (and the file removed) when it could not.
    [[nodiscard]] bool Place(const std::filesystem::path& partial, const std::string& name) const;
    // The file called name in the folder, made by maker under a name of its own and renamed into
    // place unless it is there already.
    [[nodiscard]] std::optional<std::filesystem::path> Make(const std::string& name,
                                                            const Maker& maker);
    [[nodiscard]] std::mutex& LockFor(const std::string& name);

    std::filesystem::path folder_;
    std::mutex locksMutex_;
    std::map<std::string, std::unique_ptr<std::mutex>> locks_;
};

// --media-dir, else $XDG_CACHE_HOME/tunelark-standin, else ~/.cache/tunelark-standin.
[[nodiscard]] std::filesystem::path DefaultMediaFolder();

}  // namespace tunelark::standin
