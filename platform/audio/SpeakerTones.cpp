#include "platform/audio/SpeakerTones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kToneSeconds = 0.025;
constexpr int kTonesPerRound = 5;
constexpr double kRoundSeconds = kToneSeconds * kTonesPerRound;
constexpr double kAmplitude = 0.5 * 32767;
// A short ramp at each tone's edges avoids the click of a jump in the wave.
constexpr double kRampSeconds = 0.001;

}  // namespace

PcmBuffer SynthesizeSpeakerTones(double seconds, int rate) {
    PcmBuffer pcm;
    pcm.rate = rate;
    pcm.channels = 1;
    if (!(seconds > 0) || rate <= 0) return pcm;
    seconds = std::min(seconds, kMaxSpeakerSeconds);
    const long long rounds = static_cast<long long>(std::ceil(seconds / kRoundSeconds));
    const long long tones = rounds * kTonesPerRound;
    // Tone boundaries are rounded from exact times so the total stays rounds x 125 ms at any
    // rate, even when 25 ms is not a whole number of samples.
    auto boundary = [&](long long tone) {
        return static_cast<std::size_t>(std::llround(tone * kToneSeconds * rate));
    };
    pcm.samples.resize(boundary(tones));
    const double ramp = kRampSeconds * rate;
    for (long long t = 0; t < tones; ++t) {
        const double hz = 500.0 + 100.0 * static_cast<double>(t % kTonesPerRound);
        const std::size_t begin = boundary(t), end = boundary(t + 1);
        const double length = static_cast<double>(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            const double n = static_cast<double>(i - begin);
            const double gain = std::min({1.0, (n + 0.5) / ramp, (length - n - 0.5) / ramp});
            const double phase = 2 * std::numbers::pi * hz * n / rate;
            pcm.samples[i] = static_cast<int16_t>(std::lround(kAmplitude * gain * std::sin(phase)));
        }
    }
    return pcm;
}
