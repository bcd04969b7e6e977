/*
 * Holds the checks a downloaded song or MV passes before it is kept: an early screen of the
 * reply's type and first bytes, then a full media check of the finished temporary file. For a
 * clean file, the format, gain and notes go into the CheckedFile the queue keeps. Its name follows
 * the real container when the two differ, and tags are written when asked. Any other verdict
 * becomes a failure, or a cancellation on a stop.
 */
#include "catalog/SavedFileCheck.h"

#include <algorithm>
#include <cctype>

namespace tunelark {
namespace {

// "标称" and "，实际".
constexpr char kLabelled[] = "\xE6\xA0\x87\xE7\xA7\xB0";
constexpr char kActually[] = "\xEF\xBC\x8C\xE5\xAE\x9E\xE9\x99\x85";

// Every kind other than Mv is checked as a song.
MediaRole RoleOf(DownloadKind kind) {
    return kind == DownloadKind::Mv ? MediaRole::Mv : MediaRole::Song;
}

std::string Upper(std::string text) {
    // Each byte goes through unsigned char because toupper is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The planned name with the real container's extension where the two differ ("x《y》.MP3"
// holding AAC in MP4 becomes "x《y》.M4A"); the planned name otherwise.
Text RealName(const Text& planned, const std::string& extension) {
    if (extension.empty()) return planned;
    const size_t dot = planned.find_last_of('.');
    const size_t separator = planned.find_last_of("\\/");
    // A dot before the last separator belongs to a folder name, so "C:\a.b\song" keeps its planned
    // name.
    if (dot == Text::npos || (separator != Text::npos && dot < separator)) return planned;
    // Compared without case, so planned "x.MP3" with extension ".mp3" stays as planned, while
    // ".m4a" gives "x.m4a".
    if (Upper(planned.substr(dot)) == Upper(extension)) return planned;
    return planned.substr(0, dot) + extension;
}

std::string JoinNotes(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "; " + second;
}

}  // namespace

std::string QualityShortfall(const Text& label, const MediaFormat& format) {
    // Only labels of digits followed by 'p', such as "720p", are judged; anything else, or an
    // unknown height, gives no note.
    if (label.size() < 2 || label.back() != 'p' || format.height <= 0) return {};
    int32_t promised = 0;
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        // The bound on promised stops the digits before the int32 value can overflow.
        if (label[i] < '0' || label[i] > '9' || promised > 100'000) return {};
        promised = promised * 10 + (label[i] - '0');
    }
    // A wide picture is judged by its width too: 1920×800 is a 1080p film, letterboxed.
    const int64_t lines = std::max<int64_t>(format.height, int64_t{format.width} * 9 / 16);
    // Short means under 90% of the promise. For 1280×720 against "1080p", lines = max(720, 720) =
    // 720 and 7200 < 9720, so a note. For 1920×800, lines = max(800, 1080) = 1080, so none.
    if (promised <= 0 || lines * 10 >= int64_t{promised} * 9) return {};
    return kLabelled + label + kActually + std::to_string(lines) + "p";
}

StepFailure ScreenMediaReply(DownloadKind kind, std::string_view contentType,
                             std::string_view firstBytes, int64_t total) {
    if (kind == DownloadKind::Address) return std::nullopt;
    auto words = NotMediaReply(contentType, firstBytes, total, RoleOf(kind));
    if (!words) return std::nullopt;
    return Failure::Failed(std::move(*words));
}

CommitStep CheckSavedFile(const DownloadEntry& entry, const std::filesystem::path& temporaryFile,
                          std::stop_token stop, bool tag, CheckedFile& found, SavedFile& said) {
    // said.check is filled first, so the caller sees the check's result even when the download
    // then fails.
    said.check = CheckMediaFile(temporaryFile, RoleOf(entry.kind), stop);
    const MediaCheck& check = said.check;
    switch (check.verdict) {
        case MediaVerdict::Stopped:
            return {Failure::Cancelled(), {}};
        case MediaVerdict::NotMedia:
        case MediaVerdict::Damaged:
        // Unchecked fails too: a file whose check could not finish is not kept.
        case MediaVerdict::Unchecked:
            return {Failure::Failed(check.message), {}};
        case MediaVerdict::Clean:
            break;
    }
    found.format = check.format;
    if (check.loudness) found.gainDb = check.loudness->trackGainDb;
    // For an MV the shortfall replaces the notes, and the transcode note is then joined after it
    // with "; ".
    if (entry.kind == DownloadKind::Mv) found.notes = QualityShortfall(entry.quality, check.format);
    if (check.likelyTranscoded) found.notes = JoinNotes(found.notes, kLikelyTranscodedNote);
    said.target = RealName(entry.target, check.extension);
    // found.target is set only when the name changed; otherwise it is left as it was.
    if (said.target != entry.target) found.target = said.target;
    if (tag) {
        std::optional<TrackGain> gain;
        // Gain is written only when loudness was measured; artist and title come from the entry.
        if (check.loudness) gain = TrackGain{check.loudness->trackGainDb, check.loudness->truePeak};
        said.tagging = WriteMissingTags(temporaryFile, {entry.artist, entry.title}, gain);
    }
    // The queue gives the file its new name (found.target), one no other result holds.
    return {};
}

}  // namespace tunelark
