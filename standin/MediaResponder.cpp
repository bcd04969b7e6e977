/*
 * Serves a media file over cpp-httplib with byte ranges and fault switches for testing. ServeMedia
 * reads the size, builds the validators, settles the range while honouring If-Range, and sets the
 * headers. It then gives a shared PieceReader to a content provider that httplib calls again and
 * again with growing offsets. For each call, the reader reads from the file at first+offset, sends
 * at most 64 KiB throttled by the rate, and stops at the drop points. The faults add a range that
 * is ignored, a cut body, a slow rate, chunked replies without a length, and a declared length
 * that overstates what is sent.
 */
#include "standin/MediaResponder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include "standin/ByteRange.h"

namespace tunelark::standin {
namespace {

// This caps each write; under a rate, each piece is capped at one second's worth of bytes as well.
constexpr int64_t kPieceBytes = 64 * 1024;

// Hands out the bytes of one reply piece by piece: `available` of them from the file's
// `first` byte on, as fast as `rate` allows.
class PieceReader final {
public:
    // The file is opened here; a failed open shows up later as a failed read.
    PieceReader(const MediaReply& media, int64_t first, int64_t available,
                std::optional<int64_t> rate, StopSignal& stop)
        : stream_(media.file, std::ios::binary),
          liveDrop_(media.liveDrop),
          first_(first),
          available_(available),
          rate_(rate),
          stop_(stop) {}

    // Writes the piece at offset; false when there is nothing left to send there (a cut
    // reply), the file cannot be read, or the server stops.
    bool WriteAt(int64_t offset, int64_t wanted, httplib::DataSink& sink) {
        // `wanted` and `available_ - offset` fall to 0 at the cut point, and a rate of 0 or less
        // makes the count non-positive, so the division below is never reached with it.
        const int64_t count =
            std::min({kPieceBytes, wanted, available_ - offset, rate_.value_or(kPieceBytes)});
        if (count <= 0 || stop_.Stopped()) return false;
        if (liveDrop_) {
            // The drop is compared with the offset within the reply, not with the position in the
            // file.
            if (const std::optional<int64_t> drop = liveDrop_(); drop && offset >= *drop)
                return false;
        }
        buffer_.resize(static_cast<std::size_t>(count));
        // Each piece is positioned from its offset, so reads do not depend on the order of calls.
        stream_.seekg(first_ + offset);
        if (!stream_.read(buffer_.data(), count)) return false;
        // At rate 16000, a piece is 16000 bytes followed by a 1000 ms sleep; at 1,000,000, a
        // 65536-byte piece is followed by 65 ms. When SleepFor returns false, the reply ends.
        if (rate_ && !stop_.SleepFor(std::chrono::milliseconds(1000 * count / *rate_))) {
            return false;
        }
        // A failed write, such as to a closed client, ends the reply.
        return sink.write(buffer_.data(), buffer_.size());
    }

    [[nodiscard]] int64_t Available() const { return available_; }

private:
    std::ifstream stream_;
    std::function<std::optional<int64_t>()> liveDrop_;
    int64_t first_;
    int64_t available_;
    std::optional<int64_t> rate_;
    StopSignal& stop_;
    std::vector<char> buffer_;
};

// The file's validators: its size, modification time and version as a strong ETag, and that
// time (plus the version in seconds) as the Last-Modified date.
struct FileValidators {
    std::string etag;
    std::string lastModified;
};

// For size 3,000,000 (0x2dc6c0) and version 2, the ETag is "\"2dc6c0-<time ticks>-2\"". The added
// version seconds also give each version its own Last-Modified date.
FileValidators ValidatorsOf(const std::filesystem::path& file, int64_t size, int version) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count() + version;
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx-%d\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(since.count()), version);
    char date[64];
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    // This is the HTTP date format in GMT; gmtime_r fills `utc` instead of shared static storage.
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return {etag, date};
}

void AnswerUnsatisfiable(httplib::Response& response, int64_t size) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    response.set_content("", "text/plain");
}

}  // namespace

void ServeMedia(const httplib::Request& request, httplib::Response& response,
                const MediaReply& media, const FaultSwitches& faults, StopSignal& stop) {
    std::error_code error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(media.file, error));
    // A file whose size cannot be read gets a bare 500.
    if (error) {
        response.status = 500;
        return;
    }
    const FileValidators validators = ValidatorsOf(media.file, size, media.version);
    // A range is only for the file the client's validator names; another gets the whole file.
    const std::string ifRange = request.get_header_value("If-Range");
    // If-Range must equal one validator exactly; an empty header means the client sent none.
    const bool sameFile =
        ifRange.empty() || ifRange == validators.etag || ifRange == validators.lastModified;
    const RangeAnswer range = faults.ignoreRange || !sameFile
                                  ? ResolveRange("", size)
                                  : ResolveRange(request.get_header_value("Range"), size);
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("ETag", validators.etag);
    response.set_header("Last-Modified", validators.lastModified);
    response.set_header("Content-Location", media.location);
    // The validators and Accept-Ranges are set first, so a 416 carries them too.
    if (range.kind == RangeAnswer::Kind::kUnsatisfiable) return AnswerUnsatisfiable(response, size);
    response.status = range.kind == RangeAnswer::Kind::kPart ? 206 : 200;
    if (range.kind == RangeAnswer::Kind::kPart) {
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                 std::to_string(range.last) + "/" +
                                                 std::to_string(size));
    }
    // `last` is inclusive: first 0 and last 99 give 100 bytes.
    const int64_t length = range.last - range.first + 1;
    // With length 1000 and dropAfter 300, the reader stops at 300 while Content-Length still says
    // 1000, so the client gets a short body.
    const int64_t sent = std::min(length, faults.dropAfter.value_or(length));
    // The reader is shared because httplib copies the provider and calls it after this function
    // returns; `stop` must outlive the response.
    auto reader = std::make_shared<PieceReader>(media, range.first, sent, faults.rate, stop);
    if (faults.noLength) {
        response.set_chunked_content_provider(
            media.contentType, [reader, length](std::size_t offset, httplib::DataSink& sink) {
                const auto at = static_cast<int64_t>(offset);
                if (at < reader->Available()) return reader->WriteAt(at, kPieceBytes, sink);
                // When the reply is cut, returning false closes the connection without the final
                // chunk; otherwise sink.done() sends it.
                if (reader->Available() < length) return false;  // cut: close without the end
                sink.done();
                return true;
            });
        return;
    }
    // With length 1000 and overLength 50, Content-Length is 1050, but the reader stops at 1000 and
    // the connection ends short.
    const int64_t declared = length + faults.overLength.value_or(0);
    response.set_content_provider(
        static_cast<std::size_t>(declared), media.contentType,
        [reader](std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
            return reader->WriteAt(static_cast<int64_t>(offset), static_cast<int64_t>(wanted),
                                   sink);
        });
}

}  // namespace tunelark::standin
