/*
 * Finds each catalogue item's file in the cache folder and makes it with ffmpeg the first time it
 * is asked for. SongFile and MvFile turn an item into a cache name and a command line from
 * MediaRecipes. Ensure adds the output path and runs that command through RunProgram. Every file
 * passes through Make, which takes the name's mutex from LockFor, returns a non-empty file already
 * there, and otherwise has the file written under a unique temporary name that Place then renames
 * into place. Cut, damaged and versioned copies use the same Make with the MediaDamage writers in
 * place of ffmpeg, while songs marked madeTogether are made in batches under one shared lock.
 */
#include "standin/MediaLibrary.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "standin/MediaDamage.h"
#include "standin/MediaRecipes.h"

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace tunelark::standin {
namespace {

// Bumped whenever the way files are made changes, so old cached files are not served.
constexpr std::string_view kGeneration = "v2";
// Every MvFile encode lasts this long, but the length is not part of the cache name, so changing
// it needs a new kGeneration before files of the old length stop being served.
constexpr int kMvSeconds = 6;

// Runs a program without a shell; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments) {
    // These pointers point into the strings of `arguments`, which must outlive the spawn; the
    // trailing nullptr ends the list as exec requires.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null, while standard error stays inherited, so ffmpeg's
    // error-level messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp searches PATH for argv[0] ("ffmpeg") and returns an error number instead of
    // setting errno.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "stand-in: cannot run %s\n", argv[0]);
        return false;
    }
    int status = 0;
    pid_t waited = 0;
    // The wait is repeated on EINTR so that a signal arriving during a long encode is not taken as
    // a failure.
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Only a normal exit with status 0 counts; a child killed by a signal gives false.
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pid keeps processes sharing the folder apart, and the counter keeps calls within one process
// apart, e.g. "song-7-v2.mp3.part-4242-3".
std::string TemporaryName(const std::string& name) {
    static std::atomic<int> counter{0};
    return name + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// For id "7" this gives "song-7-v2", and SongFileName adds ".mp3" or ".m4a".
std::string SongName(const Song& song) {
    return "song-" + song.id + "-" + std::string(kGeneration);
}

std::string SongFileName(const Song& song) {
    return SongName(song) + std::string(SongExtension(song));
}

}  // namespace

MediaLibrary::MediaLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> MediaLibrary::SongFile(const Song& song) {
    if (song.madeTogether) return MadeTogether(song);
    const std::string name = SongName(song);
    if (song.media != SongMedia::Upscaled) {
        return Ensure(SongFileName(song), SongArguments(song));
    }
    // Upscaled songs take two cached steps: a 128 kbit/s encode kept as "<name>-128k.mp3", then a
    // 320 kbit/s re-encode of it; a later call finds the intermediate and skips the first step.
    const auto source = Ensure(name + "-128k.mp3", SongArguments(song));
    if (!source) return std::nullopt;
    // ".mp3" matches SongExtension for Upscaled, so this name equals SongFileName(song).
    return Ensure(name + ".mp3", ReencodedMp3(*source, "320k"));
}

std::optional<std::filesystem::path> MediaLibrary::MvFile(const Mv& mv, std::string_view quality) {
    const VideoSize labelled = SizeOfQuality(quality);
    // A zero width from SizeOfQuality is answered with nullopt without running ffmpeg.
    if (labelled.width == 0) return std::nullopt;
    // A non-zero realSize replaces the labelled size for the frames, while the name keeps the
    // quality label, so each quality is still its own file.
    return Ensure(
        "mv-" + mv.id + "-" + std::string(quality) + "-" + std::string(kGeneration) + ".mp4",
        MvArguments(mv, mv.realSize.width > 0 ? mv.realSize : labelled, kMvSeconds));
}

std::optional<std::filesystem::path> MediaLibrary::CutFile(const std::filesystem::path& file,
                                                           int percent) {
    // The name comes from the source file's name, e.g. "song-7-v2.mp3.cut50", inside this
    // library's folder; capturing by reference is fine because Make calls the maker before
    // returning.
    return Make(
        file.filename().string() + ".cut" + std::to_string(percent),
        [&](const std::filesystem::path& partial) { return WriteCutCopy(file, partial, percent); });
}

std::optional<std::filesystem::path> MediaLibrary::DamagedFile(const std::filesystem::path& file,
                                                               int percent) {
    return Make(file.filename().string() + ".damage" + std::to_string(percent),
                [&](const std::filesystem::path& partial) {
                    return WriteDamagedCopy(file, partial, percent);
                });
}

std::optional<std::filesystem::path> MediaLibrary::VersionedFile(const std::filesystem::path& file,
                                                                 int version) {
    return Make(file.filename().string() + ".v" + std::to_string(version),
                [&](const std::filesystem::path& partial) {
                    return WriteVersionedCopy(file, partial, version);
                });
}

bool MediaLibrary::PrepareAll() {
    bool all = true;
    // Putting `all` last keeps every item attempted after a failure; with it first,
    // short-circuiting would skip the rest.
    for (const Song& song : Songs()) all = SongFile(song).has_value() && all;
    for (const Mv& mv : Mvs()) {
        for (const std::string& quality : mv.qualities)
            all = MvFile(mv, quality).has_value() && all;
    }
    return all;
}

// Entries are never removed, so the returned reference stays valid as long as the library does;
// locksMutex_ guards only the map and is not held while a file is made.
std::mutex& MediaLibrary::LockFor(const std::string& name) {
    std::lock_guard lock(locksMutex_);
    auto& entry = locks_[name];
    if (!entry) entry = std::make_unique<std::mutex>();
    return *entry;
}

std::optional<std::filesystem::path> MediaLibrary::Ensure(const std::string& name,
                                                          const FfmpegArguments& arguments) {
    return Make(name, [&](const std::filesystem::path& partial) {
        // The arguments are copied so that the output path goes last, as MediaRecipes' command
        // lines expect.
        FfmpegArguments all = arguments;
        all.push_back(partial.string());
        return RunProgram(all);
    });
}

std::optional<std::filesystem::path> MediaLibrary::MadeTogether(const Song& song) {
    // One fixed lock name serializes all batch runs: a second caller waits, then finds its file
    // already made by the first.
    std::lock_guard lock(LockFor("songs made together"));
    if (!Existing(SongFileName(song))) MakeMissingTogether();
    return Existing(SongFileName(song));
}

void MediaLibrary::MakeMissingTogether() {
    std::vector<SongOutput> missing;
    // The batch collects every madeTogether song without a file, not only the one asked for.
    for (const Song& song : Songs()) {
        if (song.madeTogether && !Existing(SongFileName(song))) {
            missing.push_back({&song, folder_ / TemporaryName(SongFileName(song))});
        }
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::fprintf(stderr, "stand-in: making %zu short songs in %s\n", missing.size(),
                 folder_.c_str());
    const bool made = RunProgram(UntaggedSongsArguments(missing));
    // When the run fails, all temporary outputs are removed; when it succeeds, a song whose rename
    // fails stays missing, and MadeTogether then returns nullopt for it.
    for (const SongOutput& output : missing) {
        if (!made) {
            std::filesystem::remove(output.file, error);
        } else {
            (void)Place(output.file, SongFileName(*output.song));
        }
    }
}

std::optional<std::filesystem::path> MediaLibrary::Existing(const std::string& name) const {
    const std::filesystem::path file = folder_ / name;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // An empty file counts as absent, so Make makes it again and renames the new file over it.
    if (error || size == 0) return std::nullopt;
    return file;
}

bool MediaLibrary::Place(const std::filesystem::path& partial, const std::string& name) const {
    std::error_code error;
    // Both paths are in the same folder, so on POSIX the rename replaces any file already at the
    // target in one step.
    std::filesystem::rename(partial, folder_ / name, error);
    if (!error) return true;
    std::filesystem::remove(partial, error);
    return false;
}

std::optional<std::filesystem::path> MediaLibrary::Make(const std::string& name,
                                                        const Maker& maker) {
    // The lock is held for the whole check-make-rename sequence, so threads of this process make
    // each name at most once at a time; separate processes may both make it, with each rename
    // swapping in a whole file.
    std::lock_guard lock(LockFor(name));
    if (auto made = Existing(name)) return made;
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const std::filesystem::path partial = folder_ / TemporaryName(name);
    std::fprintf(stderr, "stand-in: making %s\n", (folder_ / name).c_str());
    // The temporary file may not exist after a failed maker; removal errors are ignored.
    if (!maker(partial)) {
        std::filesystem::remove(partial, error);
        return std::nullopt;
    }
    if (!Place(partial, name)) return std::nullopt;
    return folder_ / name;
}

std::filesystem::path DefaultMediaFolder() {
    // Only absolute paths are accepted; an empty or relative value falls through to the next
    // choice.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        return std::filesystem::path(cache) / "tunelark-standin";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / ".cache" / "tunelark-standin";
    }
    // The last resort adds the user id, so different users do not share one temporary folder.
    return std::filesystem::temp_directory_path() /
           ("tunelark-standin-" + std::to_string(::getuid()));
}

}  // namespace tunelark::standin
