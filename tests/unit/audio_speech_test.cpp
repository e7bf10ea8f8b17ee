/*
 * Tests SpeakText, which turns text into mono 22050 Hz PCM. They check that output is audible and
 * grows with longer text, that empty text gives an empty buffer without error, that text over
 * kMaxSpeechTextBytes is refused, and that two simultaneous callers each get their own complete
 * result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/audio/Speech.h"

namespace {

// Largest absolute sample. Casting to int first makes -32768 come out as 32768.
int Peak(const PcmBuffer& pcm) {
    int peak = 0;
    for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST(Speech, SpeaksAudiblyAt22050HzAndLongerTextsLastLonger) {
    const std::string text = "Attention, CPU triggered on host one";
    PcmResult shortText = SpeakText(text);
    ASSERT_TRUE(shortText.Ok()) << shortText.error;
    EXPECT_EQ(shortText.pcm.rate, 22050);
    EXPECT_EQ(shortText.pcm.channels, 1);
    EXPECT_GT(shortText.pcm.Seconds(), 1.0);
    // A peak above 2000 out of 32767 counts as audible rather than near-silence.
    EXPECT_GT(Peak(shortText.pcm), 2000);

    PcmResult longText = SpeakText(text + ". Current value is 97 percent. Rule is above 90.");
    ASSERT_TRUE(longText.Ok()) << longText.error;
    EXPECT_GT(longText.pcm.Seconds(), shortText.pcm.Seconds() + 1.0);
}

TEST(Speech, EmptyTextIsSilenceAndAHugeTextIsRefused) {
    PcmResult empty = SpeakText("");
    ASSERT_TRUE(empty.Ok()) << empty.error;
    EXPECT_TRUE(empty.pcm.samples.empty());

    // One byte over the limit is refused, and no samples are returned.
    PcmResult huge = SpeakText(std::string(kMaxSpeechTextBytes + 1, 'a'));
    EXPECT_FALSE(huge.Ok());
    EXPECT_TRUE(huge.pcm.samples.empty());
}

// Each text is synthesized alone first, then both at once on two threads. Matching durations
// within 0.1 s show neither caller got a cut-off or mixed result.
TEST(Speech, ConcurrentCallersEachGetTheWholeText) {
    const std::string texts[] = {"Disk drive triggered on host two", "Memory is low"};
    PcmResult alone[2], together[2];
    for (int i = 0; i < 2; ++i) alone[i] = SpeakText(texts[i]);
    std::thread other([&] { together[1] = SpeakText(texts[1]); });
    together[0] = SpeakText(texts[0]);
    other.join();
    for (int i = 0; i < 2; ++i) {
        // Synthesis varies slightly between runs, so compare lengths, not samples.
        ASSERT_TRUE(together[i].Ok()) << together[i].error;
        EXPECT_NEAR(together[i].pcm.Seconds(), alone[i].pcm.Seconds(), 0.1) << texts[i];
        EXPECT_GT(Peak(together[i].pcm), 2000) << texts[i];
    }
}

}  // namespace
