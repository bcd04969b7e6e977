#include "text/Utf16Units.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/CodePage.h"
#include "text/ConverterCache.h"

namespace tunelark {

// Straight into code units, a piece at a time: subjects of searches run to megabytes, and a
// detour through UTF-16 bytes, or a buffer filled before it is written, would touch several
// times their size.
std::u16string GbkToUnits(const Text& text) {
    // A text ends at its first zero byte.
    const std::string_view input = std::string_view(text).substr(0, text.find('\0'));
    UConverter* gbk = CachedConverter(kGbkConverterName);
    if (input.empty() || !gbk) return {};
    ucnv_resetToUnicode(gbk);
    std::u16string units;
    // A GBK character of one or two bytes is one code unit, and so is an invalid byte.
    units.reserve(input.size());
    std::array<char16_t, 16384> piece{};
    const char* read = input.data();
    const char* const end = input.data() + input.size();
    for (;;) {
        char16_t* written = piece.data();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(gbk, &written, piece.data() + piece.size(), &read, end, nullptr, true,
                       &error);
        units.append(piece.data(), static_cast<std::size_t>(written - piece.data()));
        if (error == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(error)) return {};
        return units;
    }
}

Text UnitsToGbk(std::u16string_view units) {
    Utf16Bytes bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return Utf16ToGbk(bytes);
}

}  // namespace tunelark
