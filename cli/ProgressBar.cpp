/*
 * Draws a one-line progress bar that Update may feed from any thread, with all state guarded by
 * one mutex. The first Update stamps the start time. DrawLocked then rewrites the line in place
 * with a carriage return, but no more than once per kRedrawEvery after the first draw. Say ends a
 * drawn line before printing, so the next draw starts on a fresh line, and Finish closes the line.
 * Seconds and BytesPerSecond read the same timing state and give zero before any update.
 */
#include "cli/ProgressBar.h"

#include <unistd.h>

#include <algorithm>

namespace tunelark::cli {
namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Rounds to whole seconds, then prints minutes and seconds: 125.4 becomes 125, shown as 2:05.
// Minutes never roll over into hours.
std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string HumanBytes(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Stops dividing at TiB, the last unit. For example, 1536 bytes gives 1.5 KiB, while 1000
    // stays 1000 B, since plain bytes print without a decimal.
    while (bytes >= 1024.0 && unit < 4) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// Decided once here: when the stream is not a terminal, Update and Finish never draw.
ProgressBar::ProgressBar(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) == 1) {}

void ProgressBar::Update(int64_t total, int64_t done) {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    if (!begun_) {
        begun_ = true;
        started_ = now;
    }
    total_ = total;
    done_ = done;
    // The first update draws at once; later ones draw only once 100 ms have passed since the last
    // draw, so frequent reports cost little.
    if (terminal_ && (!drawn_ || now - lastDrawn_ >= kRedrawEvery)) {
        lastDrawn_ = now;
        DrawLocked();
    }
}

void ProgressBar::Say(const std::string& line) {
    std::lock_guard lock(mutex_);
    // Ends the partly drawn bar line first so the message does not overwrite it; the next draw
    // then starts below the message.
    if (drawn_) std::fputc('\n', out_);
    drawn_ = false;
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void ProgressBar::Finish(bool complete) {
    std::lock_guard lock(mutex_);
    // Nothing was ever drawn off a terminal, so there is no line to end.
    if (!terminal_) return;
    if (complete) done_ = total_;
    // A bar cut short that was never drawn is not drawn now; only the newline is written.
    if (complete || drawn_) DrawLocked();
    std::fputc('\n', out_);
    std::fflush(out_);
}

double ProgressBar::Seconds() const {
    std::lock_guard lock(mutex_);
    return SecondsLocked();
}

double ProgressBar::BytesPerSecond() const {
    std::lock_guard lock(mutex_);
    const double seconds = SecondsLocked();
    // Average over all the time since the first update, not a recent rate.
    return seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
}

double ProgressBar::SecondsLocked() const {
    if (!begun_) return 0.0;
    return std::chrono::duration<double>(Clock::now() - started_).count();
}

void ProgressBar::DrawLocked() {
    drawn_ = true;
    // A total of zero or less reads as complete.
    const double share =
        total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_) : 1.0;
    // Clamped because done may exceed total: 3 MiB of 4 gives share 0.75, so 18 of the 24 cells
    // are filled.
    const int filled = std::clamp(static_cast<int>(share * kBarWidth), 0, kBarWidth);
    const double seconds = SecondsLocked();
    // The first moments give no meaningful speed.
    const double speed = seconds > 0.25 ? static_cast<double>(done_) / seconds : 0.0;
    // Time left is the remaining bytes over the average speed: 6 MiB left at 2 MiB/s shows 0:03
    // left.
    const std::string left =
        speed > 0 ? Duration(static_cast<double>(total_ - done_) / speed) + " left" : "--:-- left";
    // The trailing spaces wipe out leftovers of a longer earlier line, since the carriage return
    // rewrites in place without clearing.
    std::fprintf(out_, "\r%3d%% [%s%s] %s / %s  %s/s  %s   ", static_cast<int>(share * 100),
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kBarWidth - filled), ' ').c_str(),
                 HumanBytes(static_cast<double>(done_)).c_str(),
                 HumanBytes(static_cast<double>(total_)).c_str(), HumanBytes(speed).c_str(),
                 left.c_str());
    std::fflush(out_);
}

}  // namespace tunelark::cli
