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

#include "tags/MediaKind.h"

namespace tunelark {
namespace {

// Consecutive MPEG frames that must follow each other, each header checked against the next,
// before a file counts as MP3: a lone sync pattern is common in other data.
constexpr int kFramesToCheck = 4;

// Our text for each field the file has no text for yet.
struct Fill {
    TagLib::String artist;
    TagLib::String title;

    [[nodiscard]] bool Any() const { return !artist.isEmpty() || !title.isEmpty(); }
};

bool Blank(const TagLib::String& text) {
    return text.stripWhiteSpace().isEmpty();
}

Fill Missing(const TagLib::Tag* have, const UnicodeTags& ours) {
    Fill fill;
    if (!ours.artist.isEmpty() && (!have || Blank(have->artist()))) fill.artist = ours.artist;
    if (!ours.title.isEmpty() && (!have || Blank(have->title()))) fill.title = ours.title;
    return fill;
}

bool ReadsBack(const TagLib::Tag* tag, const Fill& fill) {
    return tag && (fill.artist.isEmpty() || tag->artist() == fill.artist) &&
           (fill.title.isEmpty() || tag->title() == fill.title);
}

std::string Describe(const Fill& fill) {
    std::string text;
    if (!fill.artist.isEmpty()) text += "artist \"" + fill.artist.to8Bit(true) + "\"";
    if (!fill.artist.isEmpty() && !fill.title.isEmpty()) text += ", ";
    if (!fill.title.isEmpty()) text += "title \"" + fill.title.to8Bit(true) + "\"";
    return text;
}

TagResult Untouched(std::string why) {
    return {TagOutcome::Untouched, std::move(why)};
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
        fill = Missing(file.tag(), ours);
        if (!fill.Any()) return {TagOutcome::AlreadyTagged, "the file carries its own tags"};
        TagLib::Tag* tag = writable(file);
        if (!tag) return Untouched("the file has no room for tags");
        if (!fill.artist.isEmpty()) tag->setArtist(fill.artist);
        if (!fill.title.isEmpty()) tag->setTitle(fill.title);
        saved = file.save();
    }
    MediaFile again(path.c_str(), false);
    return Saved(saved, again.isValid() && ReadsBack(again.tag(), fill), fill);
}

template <class MediaFile>
bool Opens(const std::filesystem::path& path) {
    MediaFile file(path.c_str(), false);
    return file.isValid();
}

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
        fill = Missing(file.tag(), ours);
        if (!fill.Any()) return {TagOutcome::AlreadyTagged, "the file carries its own tags"};
        // A tag already there keeps its version; a new one is ID3v2.4 with UTF-8 texts.
        const bool hadTag = file.hasID3v2Tag();
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        const auto version =
            hadTag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
        SetTextFrame(*tag, "TPE1", fill.artist);
        SetTextFrame(*tag, "TIT2", fill.title);
        // Only the ID3v2 tag is written; an ID3v1 or APE tag at the end stays as it was.
        saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                          TagLib::File::DoNotDuplicate);
    }
    const SniffedMedia now = SniffMedia(path);
    TagLib::MPEG::File again(path.c_str(), false);
    const bool checked = now.kind == MediaKind::Mp3 && again.isValid() &&
                         FramesChain(again, now.audioStart) && ReadsBack(again.tag(), fill);
    return Saved(saved, checked, fill);
}

TagResult WriteMp4Tags(const std::filesystem::path& path, const UnicodeTags& ours) {
    return WriteOwnTag<TagLib::MP4::File>(path, ours);
}

TagResult WriteFlacTags(const std::filesystem::path& path, const UnicodeTags& ours) {
    return WriteNative<TagLib::FLAC::File>(
        path, ours, [](TagLib::FLAC::File& file) { return file.xiphComment(true); });
}

TagResult WriteOggTags(const std::filesystem::path& path, const UnicodeTags& ours) {
    if (Opens<TagLib::Ogg::Vorbis::File>(path))
        return WriteOwnTag<TagLib::Ogg::Vorbis::File>(path, ours);
    if (Opens<TagLib::Ogg::Opus::File>(path))
        return WriteOwnTag<TagLib::Ogg::Opus::File>(path, ours);
    if (Opens<TagLib::Ogg::FLAC::File>(path))
        return WriteOwnTag<TagLib::Ogg::FLAC::File>(path, ours);
    if (Opens<TagLib::Ogg::Speex::File>(path))
        return WriteOwnTag<TagLib::Ogg::Speex::File>(path, ours);
    return Untouched("an Ogg stream TagLib does not know");
}

}  // namespace tunelark
