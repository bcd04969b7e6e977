/*
 * Answers the CurrentMedia reads from mpv properties of the loaded media, converting mpv's UTF-8
 * text to GBK. Values from setItemInfo live in the control's kept item table, keyed by the
 * ASCII-folded name. A named lookup tries that table, then the four player attributes, then the
 * media's tags. An atom lookup indexes the same four attributes, then mpv's metadata list. Each
 * public read is gated on the Loaded phase.
 */
#include "player/PlayerMedia.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "player/ClockText.h"
#include "player/MediaControl.h"
#include "player/PlayerNumbers.h"
#include "text/CodePage.h"
#include "text/GbkCharacters.h"

namespace tunelark {
namespace {

// The order fixes atoms 0 to 3.
constexpr std::array<const char*, 4> kPlayerAttributes = {"Title", "SourceURL", "Duration",
                                                          "FileSize"};

// Three decimals: 215.5 gives "215.500"; no value gives empty text.
Text NumberText(std::optional<double> value) {
    if (!value) return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", *value);
    return buffer;
}

}  // namespace

Text PlayerMedia::Utf8Property(const std::string& name) const {
    const auto value = control_.Mpv().GetString(name.c_str());
    return value ? Utf8ToGbk(*value) : Text{};
}

// Expects an already folded name. A tag name is converted back to UTF-8 for mpv's by-key lookup.
Text PlayerMedia::PlayerAttribute(const Text& lowerName) const {
    if (lowerName == "title") return name();
    if (lowerName == "sourceurl") return sourceURL();
    if (lowerName == "duration") return NumberText(Number("duration"));
    if (lowerName == "filesize") {
        const auto size = control_.Mpv().GetInt("file-size");
        return size ? std::to_string(*size) : Text{};
    }
    const Text key = lowerName == "author" ? "artist" : lowerName;
    // A tag name from outside never reaches mpv as anything but a key of the tag list.
    if (key.empty() || key.find('/') != Text::npos) return {};
    return Utf8Property("metadata/by-key/" + GbkToUtf8(key));
}

bool PlayerMedia::Loaded() const {
    return control_.State().phase == MediaPhase::Loaded;
}

// The name is folded first, so "Title" and "TITLE" reach the same kept entry and the same player
// attribute. A kept value wins over both player attributes and tags.
Text PlayerMedia::getItemInfo(const Text& attribute) const {
    if (!Loaded()) return {};
    const Text lowerName = FoldAsciiLetters(attribute);
    const auto& kept = control_.Kept().itemInfo;
    if (const auto found = kept.find(lowerName); found != kept.end()) return found->second;
    return PlayerAttribute(lowerName);
}

// Replaces any earlier value under the same folded name. Nothing is kept while unloaded or for an
// empty name.
void PlayerMedia::setItemInfo(const Text& attribute, const Text& value) {
    if (!Loaded() || attribute.empty()) return;
    control_.Kept().itemInfo[FoldAsciiLetters(attribute)] = value;
}

// Atom 4 reads metadata/list/0. That tag's key is folded and looked up among the kept values, so a
// value set under the tag's name overrides it. attributeCount is 0 while unloaded, so every atom
// is refused then.
Text PlayerMedia::getItemInfoByAtom(int32_t atom) const {
    if (atom < 0 || atom >= attributeCount()) return {};
    const auto index = static_cast<std::size_t>(atom);
    if (index < kPlayerAttributes.size()) return getItemInfo(kPlayerAttributes[index]);
    const std::string tag = "metadata/list/" + std::to_string(index - kPlayerAttributes.size());
    const Text key = Utf8Property(tag + "/key");
    const auto& kept = control_.Kept().itemInfo;
    if (const auto found = kept.find(FoldAsciiLetters(key)); found != kept.end())
        return found->second;
    return Utf8Property(tag + "/value");
}

// A missing or negative tag count counts as 0, so loaded media has at least 4 attributes; 3 tags
// give 7.
int32_t PlayerMedia::attributeCount() const {
    if (!Loaded()) return 0;
    const auto tags = control_.Mpv().GetInt("metadata/list/count").value_or(0);
    return Truncate(static_cast<double>(kPlayerAttributes.size() + std::max<int64_t>(tags, 0)));
}

std::optional<double> PlayerMedia::Number(const char* name) const {
    return Loaded() ? control_.Mpv().GetDouble(name) : std::nullopt;
}

Text PlayerMedia::durationString() const {
    const auto seconds = Number("duration");
    return seconds ? ClockText(*seconds) : Text{};
}

int32_t PlayerMedia::duration() const {
    return Truncate(Number("duration"));
}

int32_t PlayerMedia::markerCount() const {
    return Truncate(Number("chapters"));
}

int32_t PlayerMedia::imageSourceHeight() const {
    return Truncate(Number("height"));
}

int32_t PlayerMedia::imageSourceWidth() const {
    return Truncate(Number("width"));
}

Text PlayerMedia::name() const {
    return Loaded() ? Utf8Property("media-title") : Text{};
}

Text PlayerMedia::sourceURL() const {
    return Loaded() ? Utf8Property("path") : Text{};
}

}  // namespace tunelark
