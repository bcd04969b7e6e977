#include "tags/TagWriters.h"

#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>

#include <memory>
#include <optional>
#include <string>

#include "tags/MediaKind.h"

namespace tunelark {
namespace {

// Consecutive MPEG frames that must follow each other, each header checked against the next,
// before a file counts as MP3: a lone sync pattern is common in other data.
constexpr int kFramesToCheck = 4;

// What to write: our text for each field the file has no text for yet, and our gain unless the
// file holds exactly that already.
struct Fill {
    TagLib::String artist;
    TagLib::String title;
    std::optional<GainTexts> gain;

    [[nodiscard]] bool Any() const {
        return !artist.isEmpty() || !title.isEmpty() || gain.has_value();
    }
};

bool Blank(const TagLib::String& text) {
    return text.stripWhiteSpace().isEmpty();
}

// `have` is everything the file reads as; `own` is the tag we write into (null when there is
// none yet).
template <class OwnTag>
Fill Missing(const TagLib::Tag* have, const OwnTag* own, const UnicodeTags& ours) {
    Fill fill;
    if (!ours.artist.isEmpty() && (!have || Blank(have->artist()))) fill.artist = ours.artist;
    if (!ours.title.isEmpty() && (!have || Blank(have->title()))) fill.title = ours.title;
    if (ours.gain && !(own && HoldsGain(*own, *ours.gain))) fill.gain = ours.gain;
    return fill;
}

template <class OwnTag>
bool ReadsBack(const TagLib::Tag* have, const OwnTag* own, const Fill& fill) {
    return have && (fill.artist.isEmpty() || have->artist() == fill.artist) &&
           (fill.title.isEmpty() || have->title() == fill.title) &&
           (!fill.gain || (own && HoldsGain(*own, *fill.gain)));
}

std::string Describe(const Fill& fill) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : ", ") + part;
    };
    if (!fill.artist.isEmpty()) add("artist \"" + fill.artist.to8Bit(true) + "\"");
    if (!fill.title.isEmpty()) add("title \"" + fill.title.to8Bit(true) + "\"");
    if (fill.gain) add(DescribeGain(*fill.gain));
    return text;
}

TagResult Saved(bool saved, bool checked, const Fill& fill) {
    if (!saved) return {TagOutcome::Failed, "the tags could not be saved"};
    if (!checked) return {TagOutcome::Failed, "the file did not read back as written"};
    return {TagOutcome::Tagged, Describe(fill)};
}

bool FramesChain(TagLib::MPEG::File& file, int64_t start) {
    long offset = static_cast<long>(start);
    for (int i = 0; i < kFramesToCheck; ++i) {
        const TagLib::MPEG::Header header(&file, offset, true);
        if (!header.isValid() || header.frameLength() <= 0) return false;
        offset += header.frameLength();
    }
    return true;
}

void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const TagLib::String& text) {
    if (text.isEmpty()) return;
    tag.removeFrames(id);
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(TagLib::ByteVector(id),
                                                                          TagLib::String::UTF8);
    frame->setText(text);
    tag.addFrame(frame.release());  // the tag owns its frames from here
}

// The kinds whose tag TagLib edits through the common Tag interface. `writable` gives the tag
// to write into (FLAC: its Vorbis comment); tag() reads everything the file holds.
template <class MediaFile, class Writable>
TagResult WriteNative(const std::filesystem::path& path, const UnicodeTags& ours,
                      Writable writable) {
    Fill fill;
    bool saved = false;
    {
        MediaFile file(path.c_str(), false);
        if (!file.isValid() || file.readOnly()) return Untouched("TagLib cannot write this file");
        auto* tag = writable(file);
        fill = Missing(file.tag(), tag, ours);
        if (!fill.Any()) return {TagOutcome::AlreadyTagged, "the file carries its own tags"};
        if (!tag) return Untouched("the file has no room for tags");
        if (!fill.artist.isEmpty()) tag->setArtist(fill.artist);
        if (!fill.title.isEmpty()) tag->setTitle(fill.title);
        if (fill.gain) SetGain(*tag, *fill.gain);
        saved = file.save();
    }
    MediaFile again(path.c_str(), false);
    return Saved(saved, again.isValid() && ReadsBack(again.tag(), writable(again), fill), fill);
}

// R128_TRACK_GAIN belongs to Opus alone.
UnicodeTags WithoutR128(UnicodeTags tags) {
    if (tags.gain) tags.gain->r128 = TagLib::String();
    return tags;
}

template <class MediaFile>
bool Opens(const std::filesystem::path& path) {
    MediaFile file(path.c_str(), false);
    return file.isValid();
}

// Ogg kinds and MP4, whose one tag is their own kind's.
template <class MediaFile>
TagResult WriteOwnTag(const std::filesystem::path& path, const UnicodeTags& ours) {
    return WriteNative<MediaFile>(path, ours, [](MediaFile& file) { return file.tag(); });
}

}  // namespace

TagResult WriteMp3Tags(const std::filesystem::path& path, int64_t audioStart,
                       const UnicodeTags& ours) {
    Fill fill;
    bool saved = false;
    {
        TagLib::MPEG::File file(path.c_str(), false);
        if (!file.isValid() || file.readOnly() || !FramesChain(file, audioStart)) {
            return Untouched("not an MP3 file TagLib can write");
        }
        fill = Missing(file.tag(), file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, ours);
        if (!fill.Any()) return {TagOutcome::AlreadyTagged, "the file carries its own tags"};
        // A tag already there keeps its version; a new one is ID3v2.4 with UTF-8 texts.
        const bool hadTag = file.hasID3v2Tag();
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        const auto version =
            hadTag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
        SetTextFrame(*tag, "TPE1", fill.artist);
        SetTextFrame(*tag, "TIT2", fill.title);
        if (fill.gain) SetGain(*tag, *fill.gain);
        // Only the ID3v2 tag is written; an ID3v1 or APE tag at the end stays as it was.
        saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                          TagLib::File::DoNotDuplicate);
    }
    const SniffedMedia now = SniffMedia(path);
    TagLib::MPEG::File again(path.c_str(), false);
    const bool checked =
        now.kind == MediaKind::Mp3 && again.isValid() && FramesChain(again, now.audioStart) &&
        ReadsBack(again.tag(), again.hasID3v2Tag() ? again.ID3v2Tag() : nullptr, fill);
    return Saved(saved, checked, fill);
}

TagResult WriteMp4Tags(const std::filesystem::path& path, const UnicodeTags& ours) {
    return WriteOwnTag<TagLib::MP4::File>(path, WithoutR128(ours));
}

TagResult WriteFlacTags(const std::filesystem::path& path, const UnicodeTags& ours) {
    return WriteNative<TagLib::FLAC::File>(
        path, WithoutR128(ours), [](TagLib::FLAC::File& file) { return file.xiphComment(true); });
}

TagResult WriteOggTags(const std::filesystem::path& path, const UnicodeTags& ours) {
    if (Opens<TagLib::Ogg::Opus::File>(path))
        return WriteOwnTag<TagLib::Ogg::Opus::File>(path, ours);
    const UnicodeTags plain = WithoutR128(ours);
    if (Opens<TagLib::Ogg::Vorbis::File>(path))
        return WriteOwnTag<TagLib::Ogg::Vorbis::File>(path, plain);
    if (Opens<TagLib::Ogg::FLAC::File>(path))
        return WriteOwnTag<TagLib::Ogg::FLAC::File>(path, plain);
    if (Opens<TagLib::Ogg::Speex::File>(path))
        return WriteOwnTag<TagLib::Ogg::Speex::File>(path, plain);
    return Untouched("an Ogg stream TagLib does not know");
}

}  // namespace tunelark
