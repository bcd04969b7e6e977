#include "standin/MediaDamage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace tunelark::standin {
namespace {

constexpr std::mt19937::result_type kDamageSeed = 20240611;

std::optional<std::string> ReadAll(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) return std::nullopt;
    return bytes;
}

bool WriteAll(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    return !stream.fail();
}

std::size_t PercentOf(std::size_t size, int percent) {
    return size / 100 * static_cast<std::size_t>(percent) +
           size % 100 * static_cast<std::size_t>(percent) / 100;
}

}  // namespace

bool WriteCutCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                  int percent) {
    const std::optional<std::string> bytes = ReadAll(source);
    if (!bytes || bytes->empty() || percent < 1 || percent > 99) return false;
    const std::size_t kept = std::max<std::size_t>(1, PercentOf(bytes->size(), percent));
    return WriteAll(target, std::string_view(*bytes).substr(0, kept));
}

bool WriteDamagedCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                      int percent) {
    std::optional<std::string> bytes = ReadAll(source);
    if (!bytes || percent < 1 || percent > 90) return false;
    const std::size_t stretch = PercentOf(bytes->size(), percent);
    const std::size_t first = (bytes->size() - stretch) / 2;
    std::mt19937 random(kDamageSeed);
    for (std::size_t at = first; at < first + stretch; ++at)
        (*bytes)[at] = static_cast<char>(random() & 0xFF);
    return WriteAll(target, *bytes);
}

}  // namespace tunelark::standin
