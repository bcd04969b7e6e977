/*
 * Builds ffmpeg command lines but does not run them. Each starts from FfmpegStart, adds
 * lavfi-generated inputs and encoder options, and leaves the output path to the caller, except
 * UntaggedSongsArguments, which places each output path after its own options. All sources are
 * synthetic sine tones, seeded noise or a test picture, so the same item gives the same audio.
 */
#include "standin/MediaRecipes.h"

namespace tunelark::standin {
namespace {

FfmpegArguments FfmpegStart() {
    // -nostdin keeps ffmpeg away from the terminal, and -y overwrites an existing output instead
    // of prompting, which could not be answered without stdin.
    return {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
}

void Append(FfmpegArguments& to, std::initializer_list<std::string> more) {
    to.insert(to.end(), more);
}

// toneHz 440 and seconds 90 give "sine=frequency=440:sample_rate=44100:duration=90".
std::string Tone(const Song& song) {
    return "sine=frequency=" + std::to_string(song.toneHz) +
           ":sample_rate=44100:duration=" + std::to_string(song.seconds);
}

// Pink noise (fixed seed) under the tone, in stereo at the song's level: energy up to 22 kHz,
// so that a spectrum shows where an encoder cut it off, and the same loudness for the same
// song whatever else is made.
void AddBroadbandSource(FfmpegArguments& arguments, const Song& song) {
    const std::string seconds = std::to_string(song.seconds);
    // normalize=0 keeps amix from scaling each input by 1/inputs, so the volume gain is the only
    // level change; 44100 Hz sampling is what puts the noise's top near 22 kHz.
    Append(arguments,
           {"-filter_complex",
            "anoisesrc=colour=pink:sample_rate=44100:amplitude=0.25:seed=11:duration=" + seconds +
                "[noise];" + Tone(song) + "[tone];[noise][tone]amix=inputs=2:normalize=0,volume=" +
                std::to_string(song.gainDb) + "dB,aformat=channel_layouts=stereo[out]",
            "-map", "[out]"});
}

void AddUntaggedMp3(FfmpegArguments& arguments, std::string_view bitrate) {
    // -map_metadata -1 drops inherited metadata, and -id3v2_version 0 stops the mp3 muxer from
    // writing an ID3v2 tag.
    Append(arguments, {"-c:a", "libmp3lame", "-b:a", std::string(bitrate), "-map_metadata", "-1",
                       "-id3v2_version", "0", "-f", "mp3"});
}

}  // namespace

FfmpegArguments SongArguments(const Song& song) {
    FfmpegArguments arguments = FfmpegStart();
    switch (song.media) {
        case SongMedia::Noise:
            // White noise as raw bytes: nothing in it looks like a media file.
            Append(arguments,
                   {"-f", "lavfi", "-i",
                    "anoisesrc=colour=white:seed=7:duration=" + std::to_string(song.seconds),
                    "-c:a", "pcm_u8", "-f", "u8"});
            return arguments;
        case SongMedia::AacInMp4:
            // The ipod muxer writes an .m4a-style MP4, and +faststart moves the index to the front
            // of the file.
            Append(arguments, {"-f", "lavfi", "-i", Tone(song), "-c:a", "aac", "-b:a", "192k",
                               "-map_metadata", "-1", "-movflags", "+faststart", "-f", "ipod"});
            return arguments;
        case SongMedia::Broadband:
        case SongMedia::Upscaled:
            AddBroadbandSource(arguments, song);
            // The Upscaled source matches Broadband but is encoded at 128k, so the later 320k
            // re-encode receives only the band the 128k encode kept.
            AddUntaggedMp3(arguments, song.media == SongMedia::Upscaled ? "128k" : "320k");
            return arguments;
        case SongMedia::OwnTitle:
            Append(arguments,
                   {"-f", "lavfi", "-i", Tone(song), "-c:a", "libmp3lame", "-b:a", "320k",
                    "-map_metadata", "-1", "-metadata", "title=" + song.ownTitle, "-f", "mp3"});
            return arguments;
        case SongMedia::Untagged:
            break;
    }
    // Untagged cases leave the switch and reach this shared tail.
    Append(arguments, {"-f", "lavfi", "-i", Tone(song)});
    AddUntaggedMp3(arguments, "320k");
    return arguments;
}

FfmpegArguments UntaggedSongsArguments(const std::vector<SongOutput>& outputs) {
    FfmpegArguments arguments = FfmpegStart();
    // All inputs come first; ffmpeg applies the options written before an output file to that
    // file, so input i is paired with file i, e.g. "-i tone0 -i tone1 -map 0:a … file0 -map 1:a …
    // file1".
    for (const SongOutput& output : outputs)
        Append(arguments, {"-f", "lavfi", "-i", Tone(*output.song)});
    for (std::size_t input = 0; input < outputs.size(); ++input) {
        Append(arguments, {"-map", std::to_string(input) + ":a"});
        AddUntaggedMp3(arguments, "320k");
        arguments.push_back(outputs[input].file.string());
    }
    return arguments;
}

FfmpegArguments ReencodedMp3(const std::filesystem::path& source, std::string_view bitrate) {
    FfmpegArguments arguments = FfmpegStart();
    // ffmpeg probes the source's format itself; the audio is decoded and encoded again.
    Append(arguments, {"-i", source.string()});
    AddUntaggedMp3(arguments, bitrate);
    return arguments;
}

FfmpegArguments MvArguments(const Mv& mv, VideoSize size, int seconds) {
    const std::string duration = std::to_string(seconds);
    FfmpegArguments arguments = FfmpegStart();
    // The test picture at 25 fps and the tone share one duration, and -shortest ends the file at
    // the shorter stream.
    Append(arguments, {"-f", "lavfi", "-i",
                       "testsrc2=size=" + std::to_string(size.width) + "x" +
                           std::to_string(size.height) + ":rate=25:duration=" + duration,
                       "-f", "lavfi", "-i",
                       "sine=frequency=" + std::to_string(mv.toneHz) + ":duration=" + duration,
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (mv.realSize.width > 0) {
        // With a real size, only an average of 1 Mbit/s is asked for, with no minimum.
        Append(arguments, {"-b:v", "1M"});
    } else {
        // A constant 7 Mbit/s (filler included) makes every quality over 5 MB in a few seconds.
        Append(arguments, {"-b:v", "7M", "-minrate", "7M", "-maxrate", "7M", "-bufsize", "2M",
                           "-x264-params", "nal-hrd=cbr"});
    }
    Append(arguments, {"-c:a", "aac", "-b:a", "128k", "-shortest", "-movflags", "+faststart",
                       "-map_metadata", "-1", "-f", "mp4"});
    return arguments;
}

std::string_view SongExtension(const Song& song) {
    return song.media == SongMedia::AacInMp4 ? ".m4a" : ".mp3";
}

}  // namespace tunelark::standin
