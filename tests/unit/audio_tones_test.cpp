/*
 * Tests SynthesizeSpeakerTones. The duration is rounded up to whole 125 ms rounds of mono samples
 * at the requested rate, and each round steps through five 25 ms tones from 500 to 900 Hz. Slice
 * frequencies are detected with a Goertzel filter that measures power at each candidate frequency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/audio/SpeakerTones.h"

namespace {

// Power of one frequency in a stretch of samples (Goertzel).
double PowerAt(const int16_t* samples, std::size_t count, double hz, int rate) {
    // Goertzel coefficient 2·cos(2π·f/rate). For example, 500 Hz at 8000 Hz gives 2·cos(π/8) ≈
    // 1.848.
    const double coeff = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude of the frequency bin after all samples; only comparisons between
    // candidates matter.
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Durations round up to whole rounds: 0.125 s is one round and 0.126 s is two. Zero and negative
// give none. Expected length is rounds × 0.125 × rate, rounded, so one round at 22050 Hz is 2756
// samples.
TEST(SpeakerTones, WholeRoundsOf125msUntilTheDurationHasPassed) {
    struct {
        double seconds;
        long long rounds;
    } cases[] = {
        {0, 0}, {-3, 0}, {0.1, 1}, {0.125, 1}, {0.126, 2}, {1, 8}, {15, 120},
    };
    for (int rate : {8000, 22050, 44100}) {
        for (const auto& c : cases) {
            PcmBuffer pcm = SynthesizeSpeakerTones(c.seconds, rate);
            EXPECT_EQ(pcm.rate, rate);
            EXPECT_EQ(pcm.channels, 1);
            EXPECT_EQ(pcm.samples.size(), std::llround(c.rounds * 0.125 * rate))
                << c.seconds << " s at " << rate << " Hz";
        }
    }
}

// Slice k should be 500 + 100·(k mod 5) Hz, so slice 7 is 700 Hz. Candidates include 400 and 1000
// Hz, so a tone one step outside the range would be caught.
TEST(SpeakerTones, EachSliceOf25msIsTheNextToneFrom500To900Hz) {
    const double candidates[] = {400, 500, 600, 700, 800, 900, 1000};
    for (int rate : {8000, 22050}) {
        PcmBuffer pcm = SynthesizeSpeakerTones(0.25, rate);  // two rounds
        for (int slice = 0; slice < 10; ++slice) {
            // Slice bounds use the same rounding as the lengths above, so no slice runs past the
            // buffer.
            const auto begin = static_cast<std::size_t>(std::llround(slice * 0.025 * rate));
            const auto end = static_cast<std::size_t>(std::llround((slice + 1) * 0.025 * rate));
            ASSERT_LE(end, pcm.samples.size());
            double best = 0, bestPower = -1;
            for (double hz : candidates) {
                const double power = PowerAt(pcm.samples.data() + begin, end - begin, hz, rate);
                if (power > bestPower) bestPower = power, best = hz;
            }
            EXPECT_EQ(best, 500 + 100 * (slice % 5)) << "slice " << slice << " at " << rate;
        }
    }
}

}  // namespace
