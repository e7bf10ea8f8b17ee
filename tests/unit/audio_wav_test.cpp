/*
 * Tests ReadWavFile and WriteWavFile. Reading is checked against files written directly with
 * libsndfile in several containers and channel counts. Files with more than two channels are read
 * as their first two. Every failure must quote the path and return no samples. A written file must
 * read back identical.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/WavFile.h"
#include "support/TempDir.h"

namespace {

// Written with libsndfile directly, so reading is checked against an independent writer.
bool WriteSoundFile(const std::string& path, int format, int rate, int channels,
                    const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // libsndfile counts frames, so the interleaved sample count is divided by the channel count.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    // The file is closed even when the write came up short, and both results must succeed.
    return sf_close(file) == 0 && ok;
}

std::vector<int16_t> Ramp(std::size_t count) {
    std::vector<int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // i·37 mod 60000 minus 30000 stays within -30000..29999, which fits int16. For example, i
        // = 1000 gives 37000 - 30000 = 7000.
        samples[i] = static_cast<int16_t>(static_cast<int>(i * 37 % 60000) - 30000);
    }
    return samples;
}

TEST(WavFile, ReadsWhatLibsndfileWrote) {
    struct {
        const char* name;
        int format, rate, channels;
    } cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"stereo.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 2},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::vector<int16_t> samples = Ramp(static_cast<std::size_t>(c.channels) * 1000);
        ASSERT_TRUE(WriteSoundFile(dir / c.name, c.format, c.rate, c.channels, samples)) << c.name;
        PcmResult read = ReadWavFile(dir / c.name);
        ASSERT_TRUE(read.Ok()) << read.error;
        EXPECT_EQ(read.pcm.rate, c.rate) << c.name;
        EXPECT_EQ(read.pcm.channels, c.channels) << c.name;
        EXPECT_EQ(read.pcm.samples, samples) << c.name;
    }
}

// Two 4-channel frames {1,2,3,4} and {5,6,7,8} are read as {1,2} and {5,6}.
TEST(WavFile, MoreThanTwoChannelsKeepTheFirstTwo) {
    TempDir dir;
    const std::vector<int16_t> quad = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteSoundFile(dir / "quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 4, quad));
    PcmResult read = ReadWavFile(dir / "quad.wav");
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.pcm.channels, 2);
    EXPECT_EQ(read.pcm.samples, (std::vector<int16_t>{1, 2, 5, 6}));
}

TEST(WavFile, ErrorsNameThePath) {
    TempDir dir;
    WriteFileText(dir / "text.wav", "this is not a sound file at all\n");
    ASSERT_TRUE(WriteSoundFile(dir / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, {}));
    // Four kinds of failure: a missing file, a text file, a file with zero frames, and a
    // directory.
    for (const std::string& path :
         {dir / "missing.wav", dir / "text.wav", dir / "empty.wav", dir.Path()}) {
        PcmResult read = ReadWavFile(path);
        EXPECT_FALSE(read.Ok()) << path;
        EXPECT_NE(read.error.find("'" + path + "'"), std::string::npos) << read.error;
        EXPECT_TRUE(read.pcm.samples.empty()) << path;
    }
}

TEST(WavFile, WrittenFileReadsBackEqual) {
    TempDir dir;
    PcmBuffer pcm;
    pcm.rate = 16000;
    pcm.channels = 2;
    pcm.samples = Ramp(2 * 500);
    ASSERT_TRUE(WriteWavFile(dir / "out.wav", pcm).Ok());
    PcmResult read = ReadWavFile(dir / "out.wav");
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.pcm.rate, pcm.rate);
    EXPECT_EQ(read.pcm.channels, pcm.channels);
    EXPECT_EQ(read.pcm.samples, pcm.samples);

    // The target folder does not exist. The error must end the quoted path with the file name.
    AudioResult denied = WriteWavFile(dir / "no-such-folder/out.wav", pcm);
    EXPECT_NE(denied.error.find("no-such-folder/out.wav'"), std::string::npos) << denied.error;
}

}  // namespace
