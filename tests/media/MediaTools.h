#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// The outside tools the media tests make and judge files with: ffmpeg and ffprobe, which nobody
// in the project wrote.
namespace tunelark::test {

// Runs a shell command line; its standard output (and standard error when `withErrors`), and
// its exit status in `status`.
std::string RunCommand(const std::string& commandLine, int& status, bool withErrors = false);

// A path quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

// Whether ffmpeg has an encoder of this name ("libx264").
bool HasEncoder(const std::string& name);

// A file made by ffmpeg for the tests, by name ("320k.mp3", "mv.mp4", "long.mp3"...; see the
// table in MediaTools.cpp), made on first use in a folder of this run, removed at the end.
std::filesystem::path Fixture(const std::string& name);

// A folder of this run for files the tests make themselves.
std::filesystem::path ScratchFolder();

// What ffprobe says of a file, in its "flat" form: "format.duration" -> "6.000000",
// "streams.stream.0.codec_name" -> "mp3" (quotes removed).
std::map<std::string, std::string> Probe(const std::filesystem::path& file);

// What `ffmpeg -v error -i FILE -f null -` prints while decoding the whole file; "" when it
// decodes cleanly.
std::string DecodeErrors(const std::filesystem::path& file);

// The integrated loudness ffmpeg's own ebur128 filter measures, in LUFS.
double FfmpegLoudness(const std::filesystem::path& file);

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace tunelark::test
