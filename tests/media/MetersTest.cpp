// The loudness and spectrum meters on audio made by ffmpeg and decoded by the check's own pass,
// judged against ffmpeg's ebur128 filter and loudgain, and on frames built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "media/AudioSamples.h"
#include "media/BandwidthMeter.h"
#include "media/DecodePass.h"
#include "media/FfmpegHandles.h"
#include "media/GatedLoudness.h"
#include "media/LoudnessMeter.h"
#include "media/TruePeak.h"
#include "tests/media/MediaTools.h"

extern "C" {
#include <ebur128.h>
#include <libavutil/channel_layout.h>
}

namespace tunelark {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using test::RunCommand;

// Amplitude ratio to decibels: 0.1 gives -20, 0.5 about -6.
double Db(double linear) {
    return 20 * std::log10(linear);
}

// A file made once per run: `input` is what ffmpeg reads, a lavfi source or an earlier file.
fs::path Made(const std::string& name, const std::string& input, const std::string& output) {
    // The "meters-" prefix keeps these files apart from Fixture's in the shared run folder, and an
    // existing file is reused, so each is encoded once per run.
    const fs::path file = test::ScratchFolder() / ("meters-" + name);
    if (fs::exists(file)) return file;
    int status = 0;
    const std::string said = RunCommand(
        "ffmpeg -nostdin -v error -y " + input + " " + output + " " + Quoted(file), status, true);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function returning a
    // value; the path comes back even when ffmpeg failed.
    EXPECT_EQ(status, 0) << said;
    return file;
}

// Pink noise with a fixed seed, so every encode starts from the same eight seconds of audio.
const std::string kPink = "-f lavfi -i anoisesrc=color=pink:r=44100:a=0.25:d=8:seed=7";

fs::path Encoded(const std::string& name, const fs::path& from, const std::string& output) {
    return Made(name, "-i " + Quoted(from), output);
}

fs::path PinkFlac() {
    return Made("pink.flac", kPink, "-ac 2 -c:a flac");
}
fs::path Pink128() {
    // Made from the FLAC, not from the lavfi source, so the 128k MP3 and its re-encodes share one
    // origin.
    return Encoded("pink-128.mp3", PinkFlac(), "-c:a libmp3lame -b:a 128k");
}

// `file` opened for the check's own pass over its audio.
struct AudioFile {
    ffmpeg::Input input;
    PassPlan plan;

    [[nodiscard]] const AVCodecParameters& Codec() const {
        // plan.audio is the stream index OpenAudio chose, and these are the demuxer's parameters
        // for it.
        return *input->streams[plan.audio]->codecpar;
    }
    void Decode(std::function<void(const AVFrame&)> take) {
        plan.onAudio = std::move(take);
        // Both budgets are set to the int32 maximum so they do not cut the pass short, and the
        // pass must end as Finished, so a short read fails the test.
        plan.sampleBudget = plan.packetBudget = std::numeric_limits<int32_t>::max();
        EXPECT_EQ(RunPass(plan, {}).end, PassEnd::Finished);
    }
};

AudioFile OpenAudio(const fs::path& file) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + file.string());
    AudioFile audio{ffmpeg::Input(opened), {}};
    audio.plan.format = opened;
    // Stream info is read before av_find_best_stream judges the streams; a negative index means no
    // audio stream, and either failure throws.
    if (avformat_find_stream_info(opened, nullptr) < 0 ||
        (audio.plan.audio = av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)) <
            0)
        throw std::runtime_error("no audio in " + file.string());
    return audio;
}

struct Measured {
    // Empty when the meter measured nothing.
    std::optional<Loudness> loudness;
    double endHz = 0;
    bool transcoded = false;
};

// Both meters over the audio of `file`, as the check runs them.
Measured Measure(const fs::path& file) {
    AudioFile audio = OpenAudio(file);
    const AVCodecParameters& codec = audio.Codec();
    LoudnessMeter loudness(codec.ch_layout.nb_channels, codec.sample_rate);
    BandwidthMeter spectrum(codec.sample_rate);
    // Counts frames the loudness meter refused; frames decoded from the file's own stream should
    // never be refused.
    int refused = 0;
    audio.Decode([&](const AVFrame& frame) {
        refused += loudness.Add(frame) ? 0 : 1;
        spectrum.Add(frame);
    });
    EXPECT_EQ(refused, 0);
    // The verdict gets the stream's stated bitrate and ffmpeg's codec name, as the check would
    // give them.
    return {loudness.Result(), spectrum.EndHz(),
            spectrum.LikelyTranscoded(codec.bit_rate, avcodec_get_name(codec.codec_id))};
}

// What loudgain (which nobody in the project wrote) measures: integrated LUFS, true peak.
std::pair<double, double> LoudgainFigures(const fs::path& file) {
    int status = 0;
    const std::string said = RunCommand("loudgain -q -O -s s " + Quoted(file), status);
    // A header line, then: file, "-19.99 LUFS", range, true peak (linear), ...
    std::istringstream lines(said);
    std::string line;
    // The first read drops the header line, the second keeps the row for the one file.
    std::getline(lines, line);
    std::getline(lines, line);
    std::vector<std::string> fields;
    std::istringstream cells(line);
    // Split on tabs: field 1 is the LUFS figure (stod stops at " LUFS") and field 3 the linear
    // true peak.
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (status != 0 || fields.size() < 4) {
        ADD_FAILURE() << "loudgain said: " << said;
        // Zeros after the recorded failure let the caller's comparisons run rather than fail
        // inside stod.
        return {0, 0};
    }
    return {std::stod(fields[1]), std::stod(fields[3])};
}

TEST(LoudnessMeterTest, AgreesWithFfmpegAndLoudgain) {
    // A 1 kHz sine at amplitude 0.1 on both channels and a 320k MP3 of pink noise: one exact
    // reference and one lossy file.
    const std::vector<fs::path> files = {
        Made("sine.flac",
             "-f lavfi -i 'aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t):s=48000:d=10'",
             "-c:a flac"),
        Encoded("pink-320.mp3", PinkFlac(), "-c:a libmp3lame -b:a 320k"),
    };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Measured ours = Measure(file);
        ASSERT_TRUE(ours.loudness);
        const auto [lufs, peak] = LoudgainFigures(file);
        EXPECT_NEAR(ours.loudness->integratedLufs, test::FfmpegLoudness(file), 0.1);
        EXPECT_NEAR(ours.loudness->integratedLufs, lufs, 0.1);
        EXPECT_NEAR(Db(ours.loudness->truePeak), Db(peak), 0.1);
        // The gain aims at -18 LUFS: a track measured at -23 LUFS gets +5 dB.
        EXPECT_DOUBLE_EQ(ours.loudness->trackGainDb, -18 - ours.loudness->integratedLufs);
    }
    // -20 dBFS at 1 kHz, on both channels, is -20 LUFS with a true peak of 0.1.
    const Measured sine = Measure(files[0]);
    ASSERT_TRUE(sine.loudness);
    EXPECT_NEAR(sine.loudness->integratedLufs, -20, 0.05);
    EXPECT_NEAR(sine.loudness->truePeak, 0.1, 0.001);
}

// Hands interleaved `samples` of `channels` channels to `take` in blocks of uneven length (1 to
// 4093 frames), as a decoder's frames and their remainders would come.
void InUnevenBlocks(const std::vector<float>& samples, size_t channels,
                    const std::function<void(const float*, size_t)>& take) {
    // Samples that do not fill a whole frame at the end are dropped by the division.
    const size_t frames = samples.size() / channels;
    // Block lengths follow block*7 mod 4093 + 1: 1, 8, 57, 400, 2801, 3236..., so boundaries fall
    // at odd places, and the last block is cut to what remains.
    for (size_t at = 0, block = 1; at < frames; at += block, block = block * 7 % 4093 + 1)
        take(&samples[at * channels], std::min(block, frames - at));
}

// Our true peak against libebur128's own at each oversampling (4x, 2x, none), on a tone a
// quarter of the rate whose samples all fall 3 dB below its crests, under noise, in blocks
// of uneven length.
TEST(TruePeakTest, AgreesWithLibebur128) {
    for (const int32_t rate : {44100, 48000, 96000, 192000}) {
        constexpr int32_t kChannels = 2;
        const size_t frames = static_cast<size_t>(rate) * 2;
        std::vector<float> samples(frames * kChannels);
        uint32_t noise = 1;
        for (size_t n = 0; n < frames; ++n) {
            for (size_t c = 0; c < kChannels; ++c) {
                // A fixed linear congruential sequence gives the same noise on every run without a
                // library generator.
                noise = noise * 1664525u + 1013904223u;
                const double tone = 0.5 * std::sin(std::numbers::pi / 2 * static_cast<double>(n) +
                                                   std::numbers::pi / 4 * (1 + c));
                // The noise spans ±0.025 around the tone.
                samples[n * kChannels + c] =
                    static_cast<float>(tone + 0.05 * (noise / 4294967296.0 - 0.5));
            }
        }
        TruePeak ours(kChannels, rate);
        // libebur128 in true-peak mode is the reference; each block goes to both meters alike.
        ebur128_state* theirs =
            ebur128_init(kChannels, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
        ASSERT_NE(theirs, nullptr);
        InUnevenBlocks(samples, kChannels, [&](const float* block, size_t count) {
            ours.Add(block, count);
            ebur128_add_frames_float(theirs, block, count);
        });
        double peak = 0;
        // libebur128 reports each channel apart; their maximum is compared with our single peak.
        for (unsigned c = 0; c < kChannels; ++c) {
            double channel = 0;
            ebur128_true_peak(theirs, c, &channel);
            peak = std::max(peak, channel);
        }
        ebur128_destroy(&theirs);
        EXPECT_NEAR(Db(ours.Peak()), Db(peak), 0.01) << rate;
        // The crests are at -6 dB, every sample at -9 dB or below: oversampling finds them.
        if (rate < 192000) {
            EXPECT_GT(Db(ours.Peak()), -7) << rate;
        }
    }
}

// Our gated loudness against libebur128's at the rates and channel counts that weight channels
// differently (mono, stereo, quad, 5.0, 5.1 with its LFE left out, 7.1 with its sides left out),
// on noise whose channels differ in level, with a quiet stretch the relative gate drops and a
// silence the absolute gate drops, fed in blocks of uneven length.
TEST(GatedLoudnessTest, AgreesWithLibebur128) {
    for (const int32_t rate : {8000, 44100, 48000, 96000}) {
        for (const int32_t channels : {1, 2, 4, 5, 6, 8}) {
            const auto width = static_cast<size_t>(channels);
            const size_t frames = static_cast<size_t>(rate) * 6;
            std::vector<float> samples(frames * width);
            uint32_t noise = 7;
            for (size_t n = 0; n < frames; ++n) {
                const size_t second = n / static_cast<size_t>(rate);
                // Second 2 sits at 0.005, far below the rest, for the relative gate to drop;
                // second 4 is silent, for the absolute gate; the other four seconds carry the
                // measured loudness.
                const double level = second == 2 ? 0.005 : second == 4 ? 0.0 : 0.3;
                for (size_t c = 0; c < width; ++c) {
                    noise = noise * 1664525u + 1013904223u;
                    // Each channel has its own tone (60 Hz times its position) and a level falling
                    // as 1/(1+c), so a channel weighted wrongly changes the result.
                    const double tone = std::sin(2 * std::numbers::pi * 60 * (1 + c) *
                                                 static_cast<double>(n) / rate);
                    samples[n * width + c] = static_cast<float>(
                        level / (1 + c) * (0.5 * tone + (noise / 4294967296.0 - 0.5)));
                }
            }
            GatedLoudness ours(channels, rate);
            ebur128_state* theirs = ebur128_init(static_cast<unsigned>(channels),
                                                 static_cast<unsigned long>(rate), EBUR128_MODE_I);
            ASSERT_NE(theirs, nullptr);
            InUnevenBlocks(samples, width, [&](const float* block, size_t count) {
                ours.Add(block, count);
                ebur128_add_frames_float(theirs, block, count);
            });
            double lufs = 0;
            // The gated integrated loudness ours must match within 0.01 LU.
            ASSERT_EQ(ebur128_loudness_global(theirs, &lufs), EBUR128_SUCCESS);
            ebur128_destroy(&theirs);
            const std::optional<double> measured = ours.IntegratedLufs();
            // ASSERT before dereferencing: an empty result would mean nothing passed our gates
            // where libebur128 measured something.
            ASSERT_TRUE(measured) << rate << " Hz, " << channels << " channels";
            EXPECT_NEAR(*measured, lufs, 0.01) << rate << " Hz, " << channels << " channels";
        }
    }
    // Under 0.4 s, or only silence, nothing passes the gates.
    GatedLoudness shortOne(2, 48000);
    // 19000 frames at 48 kHz is about 0.396 s, just short of one 400 ms block, so even loud audio
    // gives no result.
    const std::vector<float> loud(2 * 19000, 0.5F);
    shortOne.Add(loud.data(), 19000);
    EXPECT_FALSE(shortOne.IntegratedLufs());
    GatedLoudness silent(2, 48000);
    // A second of zeros gives only blocks below the absolute gate.
    const std::vector<float> zeros(2 * 48000, 0.0F);
    silent.Add(zeros.data(), 48000);
    EXPECT_FALSE(silent.IntegratedLufs());
}

TEST(LoudnessMeterTest, GainsFollowTheLevel) {
    const Measured loud = Measure(PinkFlac());
    // The same pink noise 10 dB quieter: the gain must rise by 10 dB and the true peak fall by 10
    // dB, each within 0.05.
    const Measured quiet =
        Measure(Made("pink-quiet.flac", kPink, "-ac 2 -af volume=-10dB -c:a flac"));
    ASSERT_TRUE(loud.loudness && quiet.loudness);
    EXPECT_NEAR(quiet.loudness->trackGainDb - loud.loudness->trackGainDb, 10, 0.05);
    EXPECT_NEAR(Db(loud.loudness->truePeak) - Db(quiet.loudness->truePeak), 10, 0.05);
}

TEST(LoudnessMeterTest, DigitalSilenceHasNoLoudness) {
    const Measured silence =
        Measure(Made("silence.flac", "-f lavfi -i anullsrc=r=44100:cl=stereo -t 5", "-c:a flac"));
    EXPECT_FALSE(silence.loudness);
    EXPECT_EQ(silence.endHz, 0);
    EXPECT_FALSE(silence.transcoded);
}

// A decoded frame built by hand: `value(channel, index)` in full scale, written in `format`.
ffmpeg::Frame MakeFrame(AVSampleFormat format, int channels, int samples, int64_t first,
                        const std::function<double(int, int64_t)>& value) {
    // av_frame_get_buffer sizes the buffer from the format, sample count and channel layout, so
    // these are set before it.
    ffmpeg::Frame frame(av_frame_alloc());
    frame->format = format;
    frame->nb_samples = samples;
    frame->sample_rate = 48000;
    av_channel_layout_default(&frame->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    // Planar formats keep channel c in extended_data[c]; packed ones interleave in plane 0, so
    // sample i of channel c sits at (i*channels + c)*size.
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int size = av_get_bytes_per_sample(format);
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < samples; ++i) {
            const double v = value(c, first + i);
            uint8_t* at = planar ? frame->extended_data[c] + int64_t{i} * size
                                 : frame->extended_data[0] + (int64_t{i} * channels + c) * size;
            const auto put = [at](auto sample) { std::memcpy(at, &sample, sizeof sample); };
            // Planar and packed variants share one writer through the packed format; the rest, the
            // double formats, are written as double.
            switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_U8:
                    // Unsigned 8-bit centres on 128: 0.1 becomes 141 and -0.1 becomes 115.
                    put(static_cast<uint8_t>(std::lround(v * 127 + 128)));
                    break;
                case AV_SAMPLE_FMT_S16:
                    put(static_cast<int16_t>(std::lround(v * 32767)));
                    break;
                case AV_SAMPLE_FMT_S32:
                    put(static_cast<int32_t>(std::llround(v * 2147483647)));
                    break;
                case AV_SAMPLE_FMT_S64:
                    // 2^63 itself overflows int64, so the scale is shrunk by 1e-12, keeping a
                    // full-scale 1.0 inside the cast.
                    put(static_cast<int64_t>(std::ldexp(v, 63) * (1 - 1e-12)));
                    break;
                case AV_SAMPLE_FMT_FLT:
                    put(static_cast<float>(v));
                    break;
                default:
                    put(v);
                    break;
            }
        }
    }
    return frame;
}

// Left: 1 kHz at -20 dBFS; right: 100 Hz at -26 dBFS, so that mixed-up channels or samples
// change the figures.
double TwoTones(int channel, int64_t i) {
    // The index counts from the start of the whole signal, so frames built at successive `first`
    // continue the tones without a break.
    const double t = static_cast<double>(i) / 48000;
    return channel == 0 ? 0.1 * std::sin(2 * std::numbers::pi * 1000 * t)
                        : 0.05 * std::sin(2 * std::numbers::pi * 100 * t);
}

Loudness MeasureFrames(AVSampleFormat format) {
    LoudnessMeter meter(2, 48000);
    // Five seconds in 1000-sample frames, each of which must be accepted.
    for (int64_t first = 0; first < 48000 * 5; first += 1000)
        EXPECT_TRUE(meter.Add(*MakeFrame(format, 2, 1000, first, TwoTones)));
    // value_or gives a default Loudness when nothing was measured, which the caller's checks on a
    // real level then catch.
    return meter.Result().value_or(Loudness{});
}

TEST(LoudnessMeterTest, EverySampleFormatGivesTheSameFigures) {
    const Loudness reference = MeasureFrames(AV_SAMPLE_FMT_FLT);
    ASSERT_NEAR(reference.integratedLufs, -22.5, 1.5);  // measured, not a default
    // 8-bit samples round a 0.1 peak by up to half a step of 1/128: 0.34 dB.
    const std::vector<std::tuple<AVSampleFormat, double, double>> cases = {
        {AV_SAMPLE_FMT_FLTP, 0.001, 0.001}, {AV_SAMPLE_FMT_S16, 0.01, 0.01},
        {AV_SAMPLE_FMT_S16P, 0.01, 0.01},   {AV_SAMPLE_FMT_S32, 0.001, 0.001},
        {AV_SAMPLE_FMT_S32P, 0.001, 0.001}, {AV_SAMPLE_FMT_S64, 0.001, 0.001},
        {AV_SAMPLE_FMT_S64P, 0.001, 0.001}, {AV_SAMPLE_FMT_DBL, 0.001, 0.001},
        {AV_SAMPLE_FMT_DBLP, 0.001, 0.001}, {AV_SAMPLE_FMT_U8, 0.05, 0.35},
        {AV_SAMPLE_FMT_U8P, 0.05, 0.35},
    };
    // Each format against the float reference: integer formats lose a little to rounding, hence
    // the looser 16-bit and 8-bit tolerances.
    for (const auto& [format, lufsTolerance, peakTolerance] : cases) {
        SCOPED_TRACE(av_get_sample_fmt_name(format));
        const Loudness measured = MeasureFrames(format);
        EXPECT_NEAR(measured.integratedLufs, reference.integratedLufs, lufsTolerance);
        EXPECT_NEAR(Db(measured.truePeak), Db(reference.truePeak), peakTolerance);
    }
}

TEST(LoudnessMeterTest, RefusesWhatItCannotMeasure) {
    const ffmpeg::Frame stereo = MakeFrame(AV_SAMPLE_FMT_FLT, 2, 1000, 0, TwoTones);
    for (const auto& [channels, rate] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 48000}, {-2, 48000}, {65, 48000}, {2, 0}, {2, -48000}, {2, 1'000'000'000}}) {
        LoudnessMeter meter(channels, rate);
        EXPECT_FALSE(meter.Add(*stereo)) << channels << " channels at " << rate << " Hz";
        EXPECT_FALSE(meter.Result());
    }
    struct Case {
        const char* what;
        std::function<void(AVFrame&)> spoil;
        bool readable;  // a sound frame, only not the meter's
    };
    // Each spoil changes a good frame: the first two only mismatch this meter, while the rest make
    // it unreadable, from bad counts and formats to planar layouts whose extra planes were never
    // allocated.
    const std::vector<Case> cases = {
        {"another channel count", [](AVFrame& f) { f.ch_layout.nb_channels = 1; }, true},
        {"another rate", [](AVFrame& f) { f.sample_rate = 44100; }, true},
        {"no channels", [](AVFrame& f) { f.ch_layout.nb_channels = 0; }, false},
        {"absurd channels", [](AVFrame& f) { f.ch_layout.nb_channels = 1 << 30; }, false},
        {"no sample format", [](AVFrame& f) { f.format = AV_SAMPLE_FMT_NONE; }, false},
        {"unknown sample format", [](AVFrame& f) { f.format = AV_SAMPLE_FMT_NB + 3; }, false},
        {"more samples than its buffer", [](AVFrame& f) { f.nb_samples = 1 << 20; }, false},
        {"absurd samples", [](AVFrame& f) { f.nb_samples = std::numeric_limits<int>::max(); },
         false},
        {"negative samples", [](AVFrame& f) { f.nb_samples = -5; }, false},
        {"a missing plane", [](AVFrame& f) { f.format = AV_SAMPLE_FMT_FLTP; }, false},
        {"more planes than data[] without extended_data",
         [](AVFrame& f) {
             f.format = AV_SAMPLE_FMT_FLTP;
             f.ch_layout.nb_channels = 20;
             // Twenty channels exceed data[]'s eight slots, and every slot points at plane 0.
             for (uint8_t*& plane : f.data) plane = f.data[0];
         },
         false},
    };
    LoudnessMeter meter(2, 48000);
    BandwidthMeter spectrum(48000);
    // Two seconds of good frames first, so there is a result for the spoiled frames to disturb.
    for (int64_t first = 0; first < 48000 * 2; first += 1000)
        ASSERT_TRUE(meter.Add(*MakeFrame(AV_SAMPLE_FMT_FLT, 2, 1000, first, TwoTones)));
    const Loudness before = meter.Result().value_or(Loudness{});
    std::vector<float> samples;
    for (const Case& c : cases) {
        ffmpeg::Frame frame = MakeFrame(AV_SAMPLE_FMT_FLT, 2, 1000, 0, TwoTones);
        c.spoil(*frame);
        EXPECT_FALSE(meter.Add(*frame)) << c.what;
        // One buffer is reused across cases; the answer must match the readable flag.
        EXPECT_EQ(InterleavedSamples(*frame, samples), c.readable) << c.what;
        spectrum.Add(*frame);  // skipped, without harm
    }
    const auto after = meter.Result();
    ASSERT_TRUE(after);
    // Exact equality: refused frames leave the measurement untouched.
    EXPECT_EQ(after->integratedLufs, before.integratedLufs);
    // The spectrum meter saw only spoiled frames, so it reports no edge.
    EXPECT_EQ(spectrum.EndHz(), 0);
}

TEST(LoudnessMeterTest, NonFiniteSamplesDoNotPoisonTheResult) {
    const auto spoiled = [](int channel, int64_t i) {
        // One sample in every 4801 is NaN or infinity, alternately (i = 7 gives NaN, 4808
        // infinity); the result must stay within 0.05 LU of the clean signal, with a finite true
        // peak.
        if (i % 4801 == 7) return i % 2 ? std::nan("") : std::numeric_limits<double>::infinity();
        return TwoTones(channel, i);
    };
    LoudnessMeter meter(2, 48000);
    for (int64_t first = 0; first < 48000 * 5; first += 1000)
        ASSERT_TRUE(meter.Add(*MakeFrame(AV_SAMPLE_FMT_FLTP, 2, 1000, first, spoiled)));
    const auto result = meter.Result();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->integratedLufs, MeasureFrames(AV_SAMPLE_FMT_FLT).integratedLufs, 0.05);
    EXPECT_TRUE(std::isfinite(result->truePeak));
}

// Encodes measured with libmp3lame and FFmpeg's AAC encoder (see BandwidthMeter.cpp).
TEST(BandwidthMeterTest, TellsTranscodesFromGenuineWideBandFiles) {
    struct Case {
        fs::path file;
        double lowestHz;
        double highestHz;
        bool transcoded;
    };
    // Ranges for the measured band edge: the FLAC reaches almost half its rate, lower MP3 bitrates
    // cut lower, and re-encodes of the 128k MP3 keep its 16 to 17.5 kHz edge while claiming a
    // wide-band bitrate, which marks them as transcodes.
    const std::vector<Case> cases = {
        {PinkFlac(), 21500, 22100, false},
        {Encoded("pink-320.mp3", PinkFlac(), "-c:a libmp3lame -b:a 320k"), 19500, 21000, false},
        {Encoded("pink-192.mp3", PinkFlac(), "-c:a libmp3lame -b:a 192k"), 18500, 19500, false},
        {Pink128(), 16000, 17500, false},  // lowpassed, but it promises no more
        {Encoded("pink-128-320.mp3", Pink128(), "-c:a libmp3lame -b:a 320k"), 16000, 17500, true},
        {Encoded("pink-128-aac.m4a", Pink128(), "-c:a aac -b:a 256k"), 16000, 17500, true},
        // No highs to judge: a low tone, and dark music that fades out long before its lowpass.
        {Made("low-320.mp3", "-f lavfi -i sine=f=100:r=44100:d=8",
              "-ac 2 -c:a libmp3lame -b:a 320k"),
         0, 0, false},
        {Made("dark-320.mp3", kPink,
              "-ac 2 -af lowpass=f=3000,lowpass=f=3000 -c:a libmp3lame -b:a 320k"),
         0, 12000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const Measured measured = Measure(c.file);
        EXPECT_GE(measured.endHz, c.lowestHz);
        EXPECT_LE(measured.endHz, c.highestHz);
        EXPECT_EQ(measured.transcoded, c.transcoded);
    }
}

TEST(BandwidthMeterTest, JudgesOnlyLossyWideBandBitRates) {
    AudioFile audio =
        OpenAudio(Encoded("pink-128-320.mp3", Pink128(), "-c:a libmp3lame -b:a 320k"));
    // The meter is fed once from a known transcode, then asked about that same spectrum under
    // other claimed bitrates and codecs.
    BandwidthMeter meter(audio.Codec().sample_rate);
    audio.Decode([&meter](const AVFrame& frame) { meter.Add(frame); });
    struct Case {
        int64_t bitRate;
        const char* codec;
        bool transcoded;
    };
    // Only lossy codecs at wide-band bitrates are judged: a 160k MP3, lossless or PCM audio, and
    // empty or unknown codec names are never called transcodes.
    for (const Case& c : std::vector<Case>{{320000, "MP3", true},
                                           {256000, "AAC", true},
                                           {256000, "Vorbis", true},
                                           {160000, "MP3", false},
                                           {900000, "FLAC", false},
                                           {900000, "pcm_s16le", false},
                                           {320000, "", false},
                                           {320000, "no such codec", false}}) {
        EXPECT_EQ(meter.LikelyTranscoded(c.bitRate, c.codec), c.transcoded)
            << c.codec << " at " << c.bitRate;
    }
}

}  // namespace
}  // namespace tunelark
