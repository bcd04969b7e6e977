#include "media/AudioSamples.h"

#include <cmath>
#include <cstring>
#include <type_traits>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace tunelark {
namespace {

// One sample of type T at `at`, scaled to full scale ±1.0.
template <typename T>
float SampleAt(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);  // planes are aligned, but memcpy needs no promise
    if constexpr (std::is_same_v<T, uint8_t>) {
        return static_cast<float>((static_cast<int>(value) - 128) / 128.0);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        return static_cast<float>(value / 32768.0);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return static_cast<float>(value / 2147483648.0);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return static_cast<float>(static_cast<double>(value) / 9223372036854775808.0);
    } else {
        const auto scaled = static_cast<float>(value);
        return std::isfinite(scaled) ? scaled : 0.0F;
    }
}

// Planar frames hold one plane per channel, packed ones every channel in the first plane.
template <typename T>
void Interleave(const AVFrame& frame, bool planar, int32_t channels, float* out) {
    const uint8_t* const* planes = frame.extended_data ? frame.extended_data : frame.data;
    const int32_t samples = frame.nb_samples;
    if (planar) {
        for (int32_t c = 0; c < channels; ++c) {
            const uint8_t* plane = planes[c];
            for (int32_t i = 0; i < samples; ++i)
                out[int64_t{i} * channels + c] = SampleAt<T>(plane + int64_t{i} * sizeof(T));
        }
        return;
    }
    const int64_t count = int64_t{samples} * channels;
    for (int64_t i = 0; i < count; ++i) out[i] = SampleAt<T>(planes[0] + i * int64_t{sizeof(T)});
}

// Whether every plane the frame needs is there and as long as its sample count says.
bool PlanesHold(const AVFrame& frame, bool planar, int32_t channels, int32_t bytesPerSample) {
    const uint8_t* const* planes = frame.extended_data ? frame.extended_data : frame.data;
    if (!planes) return false;
    const int32_t planeCount = planar ? channels : 1;
    // Past the fixed data[] array the planes live only in extended_data.
    if (planeCount > AV_NUM_DATA_POINTERS && planes == frame.data) return false;
    const int64_t planeBytes = int64_t{frame.nb_samples} * bytesPerSample * (planar ? 1 : channels);
    // For audio only linesize[0] is set, and it is the size of every plane.
    if (frame.linesize[0] < planeBytes) return false;
    for (int32_t p = 0; p < planeCount; ++p) {
        if (!planes[p]) return false;
    }
    return true;
}

}  // namespace

int32_t FrameChannels(const AVFrame& frame) {
    return frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : 0;
}

bool InterleavedSamples(const AVFrame& frame, std::vector<float>& out) {
    out.clear();
    const int32_t channels = FrameChannels(frame);
    if (channels == 0 || channels > kMaxAudioChannels || frame.nb_samples < 0 ||
        int64_t{frame.nb_samples} * channels > kMaxFrameSamples) {
        return false;
    }
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int32_t bytes = av_get_bytes_per_sample(format);  // 0 for no or an unknown format
    if (bytes == 0) return false;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    if (!PlanesHold(frame, planar, channels, bytes)) return false;
    out.resize(static_cast<size_t>(frame.nb_samples) * static_cast<size_t>(channels));
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            Interleave<uint8_t>(frame, planar, channels, out.data());
            break;
        case AV_SAMPLE_FMT_S16:
            Interleave<int16_t>(frame, planar, channels, out.data());
            break;
        case AV_SAMPLE_FMT_S32:
            Interleave<int32_t>(frame, planar, channels, out.data());
            break;
        case AV_SAMPLE_FMT_S64:
            Interleave<int64_t>(frame, planar, channels, out.data());
            break;
        case AV_SAMPLE_FMT_FLT:
            Interleave<float>(frame, planar, channels, out.data());
            break;
        case AV_SAMPLE_FMT_DBL:
            Interleave<double>(frame, planar, channels, out.data());
            break;
        default:
            out.clear();
            return false;
    }
    return true;
}

}  // namespace tunelark
