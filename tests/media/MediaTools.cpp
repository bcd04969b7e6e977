/*
 * Builds the media tests' fixtures and judges files by running ffmpeg and ffprobe through the
 * shell. Fixture looks a name up in a table of ffmpeg argument recipes, fills in a video encoder
 * and makes the file once, in a temporary folder for this process. A function-local static owns
 * that folder and removes it when the program exits. RunCommand is the one way out to the shell:
 * Quoted escapes paths for it, and Probe, DecodeErrors, FfmpegLoudness and HasEncoder each parse
 * the output it captured.
 */
#include "tests/media/MediaTools.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tunelark::test {
namespace {

// Every fixture: how ffmpeg makes it. Sine plus noise, so that the spectrum and the loudness
// have something to measure across the band.
const std::map<std::string, std::string>& Recipes() {
    // The two lavfi inputs are mixed into one stream labelled [a], which the recipe maps as its
    // audio; each D is filled in by tone(), and the trailing space lets the encoding options
    // follow.
    static const std::string kTone =
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=D -f lavfi -i "
        "anoisesrc=r=44100:a=0.1:d=D -filter_complex 'amix=inputs=2[a]' -map '[a]' ";
    const auto tone = [](const std::string& seconds) {
        std::string recipe = kTone;
        // Every "=D" is replaced, not just the first, since both sources carry one; matching the
        // '=' too keeps other D's in the line untouched.
        for (size_t at; (at = recipe.find("=D")) != std::string::npos;)
            recipe.replace(at, 2, "=" + seconds);
        return recipe;
    };
    // Left open at its duration: each recipe appends its seconds and a space.
    const std::string picture = "-f lavfi -i testsrc=size=320x240:rate=25:duration=";
    // In the MV recipes the picture is input 0, hence -map 0:v beside the tone's mapped audio;
    // VIDEO is replaced by Fixture with VideoEncoder()'s choice.
    static const std::map<std::string, std::string> recipes = {
        {"320k.mp3", tone("6") + "-ac 2 -c:a libmp3lame -b:a 320k"},
        {"128k.mp3", tone("6") + "-ac 2 -c:a libmp3lame -b:a 128k"},
        {"aac.m4a", tone("6") + "-ac 2 -c:a aac -b:a 160k"},
        {"song.flac", tone("6") + "-ac 2 -c:a flac"},
        {"song.ogg", tone("6") + "-ac 2 -c:a libvorbis"},
        {"mv.mp4", picture + "6 " + tone("6") + "-map 0:v -c:v VIDEO -c:a aac -ac 2"},
        {"video-only.mp4", picture + "6 -c:v VIDEO"},
        // Long enough that a file cut at 99 % ends more than the check's tolerance short.
        {"long.mp3", tone("60") + "-ac 2 -c:a libmp3lame -b:a 320k"},
        {"long-indexed-first.mp4", picture + "60 " + tone("60") +
                                       "-map 0:v -c:v VIDEO -c:a aac -ac 2 "
                                       "-movflags +faststart"},
        {"long-indexed-last.mp4",
         picture + "60 " + tone("60") + "-map 0:v -c:v VIDEO -c:a aac -ac 2"},
        // 20 minutes of digital silence in a few hundred KiB.
        {"silence.flac", "-f lavfi -i anullsrc=r=44100:cl=stereo -t 1200 -c:a flac"},
        // Large enough that the check takes a while: a stop lands in the middle of it.
        {"large.wav", "-f lavfi -i anoisesrc=r=48000:a=0.2:d=600 -ac 2 -c:a pcm_s16le"},
    };
    return recipes;
}

std::string VideoEncoder() {
    // Falls back to ffmpeg's built-in mpeg4 encoder when libx264 is absent, so the MV fixtures can
    // be made by any ffmpeg build.
    return HasEncoder("libx264") ? "libx264 -preset ultrafast -pix_fmt yuv420p" : "mpeg4";
}

// The folder name carries the process id, so test processes running side by side never share
// fixtures.
class Folder final {
public:
    Folder()
        : path_(std::filesystem::temp_directory_path() /
                ("tunelark-media-test-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

Folder& RunFolder() {
    static Folder folder;
    return folder;
}

}  // namespace

std::string RunCommand(const std::string& commandLine, int& status, bool withErrors) {
    // Standard error is either merged into the captured output or discarded, so it never reaches
    // the test log.
    const std::string line = commandLine + (withErrors ? " 2>&1" : " 2>/dev/null");
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), &pclose);
    if (!pipe) throw std::runtime_error("cannot run: " + commandLine);
    std::string output;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, read);
    // The pipe is released before pclose so it is closed only once and its wait status can be
    // read; a command that did not exit normally reports -1.
    const int raw = pclose(pipe.release());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    // An embedded single quote becomes '\'' (close, escaped quote, reopen): a'b is written
    // 'a'\''b'.
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool HasEncoder(const std::string& name) {
    int status = 0;
    const std::string encoders = RunCommand("ffmpeg -hide_banner -encoders", status);
    // Spaces on both sides keep the name from matching inside a longer encoder name; the exit
    // status is not consulted.
    return encoders.find(" " + name + " ") != std::string::npos;
}

std::filesystem::path ScratchFolder() {
    return RunFolder().Path();
}

std::filesystem::path Fixture(const std::string& name) {
    // The lock serialises making fixtures, so two threads asking for one name run ffmpeg only
    // once.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::filesystem::path file = RunFolder().Path() / name;
    if (std::filesystem::exists(file)) return file;
    const auto recipe = Recipes().find(name);
    if (recipe == Recipes().end()) throw std::runtime_error("no fixture named " + name);
    std::string arguments = recipe->second;
    // Only the first VIDEO is replaced; each recipe holds at most one.
    if (const size_t at = arguments.find("VIDEO"); at != std::string::npos)
        arguments.replace(at, 5, VideoEncoder());
    int status = 0;
    const std::string said =
        RunCommand("ffmpeg -nostdin -v error -y " + arguments + " " + Quoted(file), status, true);
    if (status != 0) throw std::runtime_error("ffmpeg cannot make " + name + ": " + said);
    return file;
}

std::map<std::string, std::string> Probe(const std::filesystem::path& file) {
    int status = 0;
    std::istringstream lines(
        RunCommand("ffprobe -v error -of flat -show_format -show_streams " + Quoted(file), status));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        // Flat output is key=value per line, with string values in double quotes; stripping them
        // makes codec_name="mp3" compare as mp3.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, equals)] = value;
    }
    return values;
}

std::string DecodeErrors(const std::filesystem::path& file) {
    int status = 0;
    return RunCommand("ffmpeg -nostdin -v error -i " + Quoted(file) + " -f null -", status, true);
}

double FfmpegLoudness(const std::filesystem::path& file) {
    int status = 0;
    const std::string said = RunCommand(
        "ffmpeg -nostdin -nostats -i " + Quoted(file) + " -map 0:a:0 -af ebur128 -f null -", status,
        true);
    // The summary at the end: "Integrated loudness:\n    I:         -23.0 LUFS".
    const size_t summary = said.rfind("Integrated loudness:");
    // Searching from the last "Integrated loudness:" skips any earlier "I:" readings in the log.
    const size_t at = said.find("I:", summary == std::string::npos ? 0 : summary);
    if (summary == std::string::npos || at == std::string::npos)
        throw std::runtime_error("no loudness from ffmpeg: " + said);
    // stod skips the spaces after "I:" and stops at " LUFS".
    return std::stod(said.substr(at + 2));
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tunelark::test
