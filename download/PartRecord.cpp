/*
 * Reads and writes the part record as text. The text is a heading line, then "name length:value"
 * fields, then a "check" line holding the hex checksum of everything before it. WriteRecord writes
 * the whole text under a ".new" name and renames it over the record. ReadRecord caps the size and
 * hands the text to ParseRecord. ParseRecord checks the heading, the checksum, the field syntax,
 * positive lengths and one '0' or '1' flag per part, and answers with the record or the reason it
 * is damaged.
 */
#include "download/PartRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "text/AsciiText.h"

namespace tunelark {
namespace {

constexpr std::string_view kHeading = "tunelark part record 1\n";
constexpr std::string_view kCheckName = "check ";
// A record is a few lines and a flag per MiB: anything far larger is not one.
constexpr std::uintmax_t kMostRecordBytes = 4 * 1024 * 1024;

// FNV-1a, 64 bits: enough to tell a torn or garbled record, not meant against forgery.
uint64_t Checksum(std::string_view text) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string HexOf(uint64_t value) {
    // At most 16 hex digits for 64 bits, with no leading zeros. ParseRecord compares against the
    // same HexOf, so the forms match.
    char text[17] = {};
    auto [end, error] = std::to_chars(text, text + 16, value, 16);
    return std::string(text, end);
}

void AddField(std::string& text, std::string_view name, std::string_view value) {
    // The length prefix lets a value hold spaces, colons or newlines. Example: the etag "a b" is
    // written as etag 3:a b followed by a newline.
    text.append(name).append(" ").append(std::to_string(value.size())).append(":");
    text.append(value).append("\n");
}

// Splits "name length:value\n" fields off the body; false when one is not well formed.
bool ReadFields(std::string_view body, std::map<std::string, std::string>& fields) {
    while (!body.empty()) {
        const size_t space = body.find(' ');
        const size_t colon = body.find(':');
        // The name runs to the first space and the length lies between that space and the colon. A
        // colon before the space is malformed.
        if (space == body.npos || colon == body.npos || colon < space) return false;
        const auto length = DecimalNumber(body.substr(space + 1, colon - space - 1));
        // The length bytes plus the closing newline must remain. Example: "done 3:101\n" has space
        // 4, colon 6 and size 11, so 11-6-1=4 is at least 3+1, and end=10 is the newline.
        if (!length || body.size() - colon - 1 < static_cast<size_t>(*length) + 1) return false;
        const size_t end = colon + 1 + static_cast<size_t>(*length);
        if (body[end] != '\n') return false;
        // A repeated name keeps its last value.
        fields[std::string(body.substr(0, space))] =
            std::string(body.substr(colon + 1, end - colon - 1));
        body.remove_prefix(end + 1);
    }
    return true;
}

Failure Damaged(const std::string& why) {
    return Failure::Failed("the part record is damaged (" + why + ")");
}

}  // namespace

int64_t PartRecord::DoneBytes() const {
    int64_t bytes = 0;
    for (size_t part = 0; part < done.size(); ++part) {
        if (!done[part]) continue;
        const int64_t first = static_cast<int64_t>(part) * partSize;
        // The last part may be short. Example: with total 2500 and partSize 1000, part 2 counts
        // 500, so all three parts done give 2500.
        bytes += std::min(partSize, total - first);
    }
    return bytes;
}

std::string RecordText(const PartRecord& record) {
    std::string text(kHeading);
    AddField(text, "address", record.address);
    AddField(text, "target", record.target);
    AddField(text, "length", std::to_string(record.total));
    AddField(text, "part-size", std::to_string(record.partSize));
    AddField(text, "etag", record.validators.etag);
    AddField(text, "last-modified", record.validators.lastModified);
    std::string done;
    for (const bool part : record.done) done += part ? '1' : '0';
    AddField(text, "done", done);
    // The checksum covers the heading and every field line.
    const std::string sum = HexOf(Checksum(text));
    text.append(kCheckName).append(sum).append("\n");
    return text;
}

OrFailure<PartRecord> ParseRecord(std::string_view text) {
    if (text.substr(0, kHeading.size()) != kHeading) return Damaged("not a part record");
    // The last "check " is taken, because a field value could itself contain those letters.
    const size_t check = text.rfind(kCheckName);
    if (check == text.npos || text.back() != '\n') return Damaged("cut short");
    const std::string_view sum =
        text.substr(check + kCheckName.size(), text.size() - check - kCheckName.size() - 1);
    if (sum != HexOf(Checksum(text.substr(0, check)))) return Damaged("checksum");
    std::map<std::string, std::string> fields;
    if (!ReadFields(text.substr(kHeading.size(), check - kHeading.size()), fields)) {
        return Damaged("fields");
    }
    PartRecord record;
    // A missing field reads as empty, because operator[] inserts it.
    record.address = fields["address"];
    record.target = fields["target"];
    record.validators = {fields["etag"], fields["last-modified"]};
    const auto total = DecimalNumber(fields["length"]);
    const auto partSize = DecimalNumber(fields["part-size"]);
    if (!total || !partSize || *total <= 0 || *partSize <= 0) return Damaged("length");
    record.total = *total;
    record.partSize = *partSize;
    const std::string& done = fields["done"];
    // Needs one flag per part, rounding up. Example: 2500 bytes in parts of 1000 need 3 flags.
    if (static_cast<int64_t>(done.size()) != (*total + *partSize - 1) / *partSize) {
        return Damaged("part count");
    }
    for (const char flag : done) {
        if (flag != '0' && flag != '1') return Damaged("part flags");
        record.done.push_back(flag == '1');
    }
    return record;
}

std::filesystem::path RecordPathOf(const std::filesystem::path& temporary) {
    std::filesystem::path path = temporary;
    path += ".record";
    return path;
}

OrFailure<PartRecord> ReadRecord(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Failure::Failed("no part record: " + error.message());
    // The size is checked before reading, so a huge file is never loaded.
    if (size > kMostRecordBytes) return Damaged("too large");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets failbit together with eofbit, so only a failure without eof is an
    // error.
    if (!in && !in.eof()) return Failure::Failed("cannot read the part record");
    return ParseRecord(text);
}

StepFailure WriteRecord(const std::filesystem::path& path, const PartRecord& record) {
    const std::string text = RecordText(record);
    std::filesystem::path fresh = path;
    fresh += ".new";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Failure::Failed("cannot write the part record: " +
                               std::string(std::strerror(errno)));
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = write(fd, text.data() + written, text.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) break;
        written += static_cast<size_t>(step);
    }
    const int error = written == text.size() ? 0 : (errno != 0 ? errno : ENOSPC);
    close(fd);
    // Rename replaces the record in one step, so a reader sees either the old record or the new
    // one whole. On any failure the ".new" file is removed.
    if (error != 0 || rename(fresh.c_str(), path.c_str()) != 0) {
        const int why = error != 0 ? error : errno;
        unlink(fresh.c_str());
        return Failure::Failed("cannot write the part record: " + std::string(std::strerror(why)));
    }
    return std::nullopt;
}

}  // namespace tunelark
