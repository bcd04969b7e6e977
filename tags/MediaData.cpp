/*
 * Compares the media payload of two files while ignoring their tags. MediaSpans walks each file's
 * structure for the given kind and returns a list of byte ranges (spans) holding the media.
 * SameMediaData then streams both lists through a SpanReader and compares the bytes in chunks. The
 * two files' spans may sit at different offsets and be cut in different places; only the joined
 * bytes must match. A read failure, a malformed structure, or media data of zero length all make
 * the answer false.
 */
#include "tags/MediaData.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace tunelark {
namespace {

struct Span {
    int64_t offset;
    int64_t length;
};
using Spans = std::vector<Span>;

// Reads `count` big-endian bytes at `offset`; nullopt past the end.
std::optional<uint64_t> BigEndian(std::ifstream& in, int64_t offset, int count) {
    std::array<unsigned char, 8> bytes{};
    // clear() resets the eof and fail flags left by an earlier read so that seekg can work; count
    // must be at most 8 to fit the buffer.
    in.clear();
    in.seekg(offset);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), count)) return std::nullopt;
    uint64_t value = 0;
    // Most significant byte first: bytes 00 00 01 2C give 300.
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[static_cast<size_t>(i)];
    return value;
}

std::optional<Spans> Mp3Spans(const std::filesystem::path& file, int64_t size) {
    const SniffedMedia media = SniffMedia(file);
    // The media runs from the end of the ID3v2 tag that SniffMedia measured; a tag claiming more
    // bytes than the file holds is rejected.
    if (media.kind != MediaKind::Mp3 || media.audioStart > size) return std::nullopt;
    return Spans{{media.audioStart, size - media.audioStart}};
}

std::optional<Spans> FlacSpans(std::ifstream& in, int64_t size) {
    int64_t at = 4;  // after "fLaC"
    for (bool last = false; !last;) {
        const auto header = BigEndian(in, at, 4);
        if (!header) return std::nullopt;
        // Each block header is a flag-and-type byte followed by a 24-bit length, and the top bit
        // marks the last block. A header of 0x84000022 is the last block, with 34 bytes, so at
        // moves on by 38.
        last = (*header >> 31) != 0;
        at += 4 + static_cast<int64_t>(*header & 0xFFFFFF);
    }
    // A missing last flag already failed in BigEndian past the file's end; the frames run from the
    // end of the last block to the end of the file.
    if (at > size) return std::nullopt;
    return Spans{{at, size - at}};
}

std::optional<Spans> Mp4Spans(std::ifstream& in, int64_t size) {
    Spans spans;
    // Walks only top-level boxes and never enters nested ones.
    for (int64_t at = 0; at < size;) {
        auto boxSize = BigEndian(in, at, 4);
        const auto type = BigEndian(in, at + 4, 4);
        if (!boxSize || !type) return std::nullopt;
        int64_t header = 8;
        // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes; a
        // size of 0 means the box runs to the end of the file.
        if (*boxSize == 1) {
            boxSize = BigEndian(in, at + 8, 8);
            header = 16;
        } else if (*boxSize == 0) {
            boxSize = static_cast<uint64_t>(size - at);
        }
        // A box smaller than its own header, or running past the file's end, fails the whole file.
        // This also guarantees at advances by at least 8 each time round.
        if (!boxSize || *boxSize < static_cast<uint64_t>(header) ||
            *boxSize > static_cast<uint64_t>(size - at)) {
            return std::nullopt;
        }
        if (*type == 0x6D646174) {  // "mdat"
            // The payload is kept without its header, so an mdat that moved or has a different
            // header length still compares equal.
            spans.push_back({at + header, static_cast<int64_t>(*boxSize) - header});
        }
        at += static_cast<int64_t>(*boxSize);
    }
    return spans;
}

// The bodies of the pages whose granule position is set: the headers' pages have 0.
std::optional<Spans> OggSpans(std::ifstream& in, int64_t size) {
    Spans spans;
    for (int64_t at = 0; at < size;) {
        const auto magic = BigEndian(in, at, 4);
        // The granule position sits at offset 6, the segment count at 26 and the lacing values
        // from 27. Only the granule's zero test is used, so reading it big-endian does not matter.
        const auto granule = BigEndian(in, at + 6, 8);
        const auto segments = BigEndian(in, at + 26, 1);
        // The page must start with the capture pattern "OggS"; anything else makes the file
        // unreadable here.
        if (!magic || *magic != 0x4F676753 || !granule || !segments) return std::nullopt;
        int64_t body = 0;
        for (uint64_t i = 0; i < *segments; ++i) {
            const auto lacing = BigEndian(in, at + 27 + static_cast<int64_t>(i), 1);
            if (!lacing) return std::nullopt;
            // The body length is the sum of the lacing values: three segments of 255, 255 and 10
            // give 520 bytes.
            body += static_cast<int64_t>(*lacing);
        }
        const int64_t bodyStart = at + 27 + static_cast<int64_t>(*segments);
        if (bodyStart + body > size) return std::nullopt;
        // Pages with granule 0 are skipped, and no page header is ever compared, so renumbered
        // pages still match.
        if (*granule != 0) spans.push_back({bodyStart, body});
        at = bodyStart + body;
    }
    return spans;
}

std::optional<Spans> MediaSpans(const std::filesystem::path& file, MediaKind kind) {
    std::error_code error;
    // An error from file_size is tested together with the stream below. MP3 reopens the file
    // through SniffMedia, while the other kinds read through this stream.
    const auto size = static_cast<int64_t>(std::filesystem::file_size(file, error));
    std::ifstream in(file, std::ios::binary);
    if (error || !in) return std::nullopt;
    switch (kind) {
        case MediaKind::Mp3:
            return Mp3Spans(file, size);
        case MediaKind::Flac:
            return FlacSpans(in, size);
        case MediaKind::Mp4:
            return Mp4Spans(in, size);
        case MediaKind::Ogg:
            return OggSpans(in, size);
        case MediaKind::Unknown:
            break;
    }
    return std::nullopt;
}

// The spans' bytes, one piece after another.
class SpanReader final {
public:
    SpanReader(const std::filesystem::path& file, Spans spans)
        : in_(file, std::ios::binary), spans_(std::move(spans)) {}

    // Up to `most` next bytes; empty at the end; nullopt on a read error.
    std::optional<std::string> Next(size_t most) {
        // Steps past spans already read, including empty ones, so a zero-length span never yields
        // an empty piece that would look like the end.
        while (index_ < spans_.size() && done_ == spans_[index_].length) {
            ++index_;
            done_ = 0;
        }
        // An empty string means every span is used up; a read error is told apart from it as
        // nullopt.
        if (index_ == spans_.size()) return std::string();
        const Span& span = spans_[index_];
        std::string bytes(
            static_cast<size_t>(std::min<int64_t>(span.length - done_, static_cast<int64_t>(most))),
            '\0');
        // Seeks before each read, so the position never depends on what the stream did before.
        in_.seekg(span.offset + done_);
        if (!in_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            return std::nullopt;
        }
        done_ += static_cast<int64_t>(bytes.size());
        return bytes;
    }

private:
    std::ifstream in_;
    Spans spans_;
    size_t index_ = 0;
    int64_t done_ = 0;
};

int64_t Total(const Spans& spans) {
    int64_t total = 0;
    for (const Span& span : spans) total += span.length;
    return total;
}

}  // namespace

bool SameMediaData(const std::filesystem::path& original, const std::filesystem::path& tagged,
                   MediaKind kind) {
    const auto before = MediaSpans(original, kind);
    const auto after = MediaSpans(tagged, kind);
    // Different totals settle the answer without reading anything. A total of zero counts as not
    // the same, so a file with no media data never passes.
    if (!before || !after || Total(*before) != Total(*after) || Total(*before) == 0) return false;
    SpanReader a(original, *before);
    SpanReader b(tagged, *after);
    // Pieces of 1 MiB bound how much each side holds at once.
    constexpr size_t kChunk = 1 << 20;
    // Both readers cut at their own span edges: compare what both have, carrying the rest.
    std::string left;
    std::string right;
    for (;;) {
        if (left.empty()) {
            auto next = a.Next(kChunk);
            if (!next) return false;
            left = std::move(*next);
        }
        if (right.empty()) {
            auto next = b.Next(kChunk);
            if (!next) return false;
            right = std::move(*next);
        }
        // When either side runs dry, the answer is true only if both ran dry together. The totals
        // are equal, so a lone empty side means the reads fell short.
        if (left.empty() || right.empty()) return left.empty() && right.empty();
        const size_t common = std::min(left.size(), right.size());
        // Only the overlap is compared, and the longer piece keeps its rest for the next round.
        // For example, 1 MiB against a 300-byte span end compares 300 bytes and left keeps the
        // remainder.
        if (left.compare(0, common, right, 0, common) != 0) return false;
        left.erase(0, common);
        right.erase(0, common);
    }
}

}  // namespace tunelark
