/*
 * Tests for AudioOutput and PlayAudioNotification. When the variable named by
 * AudioOutput::kFileVariable is set, each played buffer lands in a WAV file: the first at that
 * path, later ones with ".1", ".2" and so on appended. The tests read those files back with
 * ReadWavFile and compare rate, channels and samples exactly. With the variable cleared, Play must
 * reach a sound server, and its failure text is checked in full. Notifications are dispatched by
 * type to a WAV file, speaker tones or speech, and each ends up in the next numbered file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/AudioNotification.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SpeakerTones.h"
#include "platform/audio/WavFile.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

// Four interleaved stereo frames, including both int16 extremes, so a round trip must keep every
// sample bit for bit.
PcmBuffer Stereo() {
    PcmBuffer pcm;
    pcm.rate = 44100;
    pcm.channels = 2;
    pcm.samples = {0, 100, -100, 32767, -32768, 5, 7, 9};
    return pcm;
}

void ExpectSameSound(const PcmBuffer& a, const PcmBuffer& b) {
    EXPECT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.samples, b.samples);
}

// Three plays give exactly three files: the bare name, then .1 and .2, and no .3.
TEST(AudioOutput, WithTheFileVariableEachSoundIsWrittenToTheNextFile) {
    TempDir dir;
    ScopedEnv file(AudioOutput::kFileVariable, dir / "heard.wav");
    const PcmBuffer sounds[] = {SynthesizeSpeakerTones(0.2, 22050), Stereo(),
                                SynthesizeSpeakerTones(0.1, 8000)};
    for (const PcmBuffer& pcm : sounds) {
        // A new AudioOutput is used for each sound, yet the numbering continues, so the next file
        // number does not depend on the object.
        AudioResult played = AudioOutput().Play(pcm);
        EXPECT_TRUE(played.Ok()) << played.error;
    }
    const std::string names[] = {"heard.wav", "heard.wav.1", "heard.wav.2"};
    for (int i = 0; i < 3; ++i) {
        PcmResult heard = ReadWavFile(dir / names[i]);
        ASSERT_TRUE(heard.Ok()) << heard.error;
        ExpectSameSound(heard.pcm, sounds[i]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "heard.wav.3"));
}

TEST(AudioOutput, WithoutASoundServerFailsWithAReason) {
    TempDir dir;
    // The file variable is cleared to force real output. The server is pointed at a socket path
    // inside the fresh temp directory, where nothing was created to answer.
    ScopedEnv file(AudioOutput::kFileVariable, std::nullopt);
    ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "no-server"));
    AudioResult played = AudioOutput().Play(SynthesizeSpeakerTones(0.1, 22050));
    EXPECT_EQ(played.error,
              "no sound output: no sound server is running for this session at 'unix:" +
                  (dir / "no-server") +
                  "' (PULSE_SERVER) (Connection refused). Start PipeWire (with "
                  "pipewire-pulse) or PulseAudio.");
}

// Each buffer breaks one rule: 7 samples are not a whole number of stereo frames, the rate is 0,
// or there are 6 channels. Play must refuse all three.
TEST(AudioOutput, RefusesABrokenBuffer) {
    PcmBuffer odd = Stereo();
    odd.samples.pop_back();
    PcmBuffer noRate = Stereo();
    noRate.rate = 0;
    PcmBuffer sixChannels = Stereo();
    sixChannels.channels = 6;
    for (const PcmBuffer& pcm : {odd, noRate, sixChannels}) {
        EXPECT_FALSE(AudioOutput().Play(pcm).Ok());
    }
}

// The WAV type plays the file at the path. The tones type uses the number as seconds, giving 1 s
// at kSpeakerToneRate. The speech type speaks the text at 22050 Hz, and a sentence lasts longer
// than a second.
TEST(AudioNotification, EachTypeSoundsItsKindOfAudio) {
    TempDir dir;
    ScopedEnv file(AudioOutput::kFileVariable, dir / "heard.wav");
    PcmBuffer wav = Stereo();
    ASSERT_TRUE(WriteWavFile(dir / "alert.wav", wav).Ok());

    ASSERT_TRUE(PlayAudioNotification(kAudioWavFile, dir / "alert.wav", 0, "").Ok());
    ExpectSameSound(ReadWavFile(dir / "heard.wav").pcm, wav);

    ASSERT_TRUE(PlayAudioNotification(kAudioSpeakerTones, "", 1, "").Ok());
    ExpectSameSound(ReadWavFile(dir / "heard.wav.1").pcm,
                    SynthesizeSpeakerTones(1, kSpeakerToneRate));

    ASSERT_TRUE(PlayAudioNotification(kAudioSpeech, "", 0, "Memory triggered on host one").Ok());
    PcmResult spoken = ReadWavFile(dir / "heard.wav.2");
    ASSERT_TRUE(spoken.Ok()) << spoken.error;
    EXPECT_EQ(spoken.pcm.rate, 22050);
    EXPECT_GT(spoken.pcm.Seconds(), 1.0);
}

// A missing file fails with its path in the message, and type 3 is refused. Because neither call
// played anything, the output file was never created.
TEST(AudioNotification, FailuresAreReportedAndNothingIsPlayed) {
    TempDir dir;
    ScopedEnv file(AudioOutput::kFileVariable, dir / "heard.wav");
    AudioResult missing = PlayAudioNotification(kAudioWavFile, dir / "gone.wav", 15, "text");
    EXPECT_NE(missing.error.find(dir / "gone.wav"), std::string::npos) << missing.error;
    AudioResult unknown = PlayAudioNotification(3, dir / "gone.wav", 15, "text");
    EXPECT_FALSE(unknown.Ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "heard.wav"));
}

}  // namespace
