/*
 * Turns a measured track gain into the texts ReplayGain readers expect, then checks or writes them
 * in ID3v2 TXXX frames, MP4 freeform items and Vorbis comments. GainTextsOf validates and formats
 * the numbers once, and the texts it returns feed both HoldsGain and SetGain. HoldsGain tells
 * whether a tag already holds exactly those texts, and SetGain replaces whatever entries of those
 * names it had. ID3v2 and MP4 names are matched without regard to case, so an entry spelt
 * differently is replaced rather than duplicated. The R128 text is used only for Vorbis comments,
 * and only when it is non-empty.
 */
#include "tags/GainTags.h"

#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace tunelark {
namespace {

constexpr const char* kGainName = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kPeakName = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kR128Name = "R128_TRACK_GAIN";
// MP4 players read the iTunes freeform atoms with lower-case names.
constexpr const char* kMp4GainKey = "----:com.apple.iTunes:replaygain_track_gain";
constexpr const char* kMp4PeakKey = "----:com.apple.iTunes:replaygain_track_peak";

// Far beyond any measured track (the absolute gate stops loudness at -70 LUFS, so at +52 dB),
// and within what R128_TRACK_GAIN's 16 bits hold.
constexpr double kMostGainDb = 100;
// Peak is a linear sample ratio where full scale is 1.0; negative values and values above 100 are
// rejected.
constexpr double kMostPeak = 100;
constexpr double kR128ReferenceOffsetDb = 5;  // -23 LUFS is 5 dB below ReplayGain's -18

// Fixed decimals with a point whatever the locale (a Qt program runs in the user's locale,
// where printf would write "-6,52").
std::string Fixed(double value, int decimals) {
    // Any value GainTextsOf lets through fits in 32 characters at six decimals. A to_chars error
    // yields an empty string instead of overflowing.
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string();
}

TagLib::String Latin1(const std::string& text) {
    // The texts made here are plain ASCII, so building them as Latin-1 keeps every byte as it is.
    return TagLib::String(text, TagLib::String::Latin1);
}

bool Named(const TagLib::String& name, const char* ours) {
    // Compares upper-cased forms, so "replaygain_track_gain" matches kGainName.
    return name.upper() == TagLib::String(ours).upper();
}

std::vector<TagLib::ID3v2::UserTextIdentificationFrame*> UserTexts(const TagLib::ID3v2::Tag& tag,
                                                                   const char* description) {
    std::vector<TagLib::ID3v2::UserTextIdentificationFrame*> found;
    // Only TXXX frames that cast to user-text frames are considered; a frame of any other class
    // under that ID is skipped.
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (text && Named(text->description(), description)) found.push_back(text);
    }
    return found;
}

bool HoldsUserText(const TagLib::ID3v2::Tag& tag, const char* description,
                   const TagLib::String& value) {
    const auto found = UserTexts(tag, description);
    // No frame or a duplicated frame both count as not holding the value, so SetGain rewrites them
    // as a single frame.
    if (found.size() != 1) return false;
    // TagLib lists the description first, then the values.
    const TagLib::StringList fields = found.front()->fieldList();
    // Exactly one value after the description is required, so a frame carrying extra values fails
    // the check.
    return fields.size() == 2 && fields[1] == value;
}

void SetUserText(TagLib::ID3v2::Tag& tag, const char* description, const TagLib::String& value) {
    // Each existing frame with this description, in any case, is removed and deleted (the true
    // argument) before the new one goes in, so exactly one remains.
    for (auto* frame : UserTexts(tag, description)) tag.removeFrame(frame, true);
    // Latin-1: every ID3v2 reader takes it, and the texts are plain ASCII.
    auto frame =
        std::make_unique<TagLib::ID3v2::UserTextIdentificationFrame>(TagLib::String::Latin1);
    frame->setDescription(description);
    frame->setText(value);
    tag.addFrame(frame.release());  // the tag owns its frames from here
}

std::vector<TagLib::String> ItemKeys(const TagLib::MP4::Tag& tag, const char* key) {
    std::vector<TagLib::String> found;
    for (const auto& [name, item] : tag.itemMap())
        if (Named(name, key)) found.push_back(name);
    return found;
}

bool HoldsItem(const TagLib::MP4::Tag& tag, const char* key, const TagLib::String& value) {
    const auto found = ItemKeys(tag, key);
    // One matching key whose item is a string list equal to just this value; duplicate keys or
    // extra values fail.
    return found.size() == 1 &&
           tag.itemMap()[found.front()].toStringList() == TagLib::StringList(value);
}

void SetItem(TagLib::MP4::Tag& tag, const char* key, const TagLib::String& value) {
    for (const TagLib::String& name : ItemKeys(tag, key)) tag.removeItem(name);
    // Every case variant is removed first, then the item is written under the key exactly as spelt
    // in kMp4GainKey or kMp4PeakKey.
    tag.setItem(key, TagLib::MP4::Item(TagLib::StringList(value)));
}

// TagLib keeps the names of Vorbis comments in upper case, whatever the file spelt.
bool HoldsField(const TagLib::Ogg::XiphComment& tag, const char* name,
                const TagLib::String& value) {
    // An exact lookup suffices because the names are upper-case. The field's whole value list must
    // equal this single value, so a repeated field fails.
    const auto found = tag.fieldListMap().find(name);
    return found != tag.fieldListMap().end() && found->second == TagLib::StringList(value);
}

}  // namespace

std::optional<GainTexts> GainTextsOf(const std::optional<TrackGain>& gain) {
    // Rejects a missing gain, NaN or infinity, a gain beyond ±100 dB, and a peak outside 0 to 100.
    if (!gain || !std::isfinite(gain->gainDb) || !std::isfinite(gain->peak) ||
        std::abs(gain->gainDb) > kMostGainDb || gain->peak < 0 || gain->peak > kMostPeak) {
        return std::nullopt;
    }
    std::string db = Fixed(gain->gainDb, 2);
    // Rounding turns a gain such as -0.004 into "-0.00", which is written as "0.00".
    if (db == "-0.00") db = "0.00";
    // R128 counts 1/256 dB relative to -23 LUFS, so 5 dB is subtracted first. For example, -6.52
    // dB gives -11.52 × 256 = -2949.12, which rounds to -2949. The ±100 dB limit keeps the result
    // between -26880 and 24320, inside 16 bits.
    const long r128 = std::lround((gain->gainDb - kR128ReferenceOffsetDb) * 256);
    return GainTexts{Latin1(db + " dB"), Latin1(Fixed(gain->peak, 6)),
                     Latin1(std::to_string(r128))};
}

std::string DescribeGain(const GainTexts& texts) {
    return "track gain " + texts.gain.to8Bit() + ", peak " + texts.peak.to8Bit();
}

bool HoldsGain(const TagLib::ID3v2::Tag& tag, const GainTexts& texts) {
    return HoldsUserText(tag, kGainName, texts.gain) && HoldsUserText(tag, kPeakName, texts.peak);
}

bool HoldsGain(const TagLib::MP4::Tag& tag, const GainTexts& texts) {
    return HoldsItem(tag, kMp4GainKey, texts.gain) && HoldsItem(tag, kMp4PeakKey, texts.peak);
}

bool HoldsGain(const TagLib::Ogg::XiphComment& tag, const GainTexts& texts) {
    // An empty R128 text is not checked, so such a comment is judged on gain and peak alone.
    return HoldsField(tag, kGainName, texts.gain) && HoldsField(tag, kPeakName, texts.peak) &&
           (texts.r128.isEmpty() || HoldsField(tag, kR128Name, texts.r128));
}

void SetGain(TagLib::ID3v2::Tag& tag, const GainTexts& texts) {
    SetUserText(tag, kGainName, texts.gain);
    SetUserText(tag, kPeakName, texts.peak);
}

void SetGain(TagLib::MP4::Tag& tag, const GainTexts& texts) {
    SetItem(tag, kMp4GainKey, texts.gain);
    SetItem(tag, kMp4PeakKey, texts.peak);
}

void SetGain(TagLib::Ogg::XiphComment& tag, const GainTexts& texts) {
    // The true argument replaces every existing value of the field, so the comment ends up with
    // one value of each.
    tag.addField(kGainName, texts.gain, true);
    tag.addField(kPeakName, texts.peak, true);
    // An empty R128 text leaves any R128 field already in the file as it was.
    if (!texts.r128.isEmpty()) tag.addField(kR128Name, texts.r128, true);
}

}  // namespace tunelark
