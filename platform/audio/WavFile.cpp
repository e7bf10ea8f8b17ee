/*
 * Reads and writes sound files through libsndfile. ReadWavFile opens a path, rejects files with no
 * channels, rate or frames and those longer than kMaxSoundFileSeconds, reads every frame as 16-bit
 * samples and keeps only the first two channels of wider files. The path writer creates or
 * truncates the file and passes the descriptor to the descriptor writer. That writer opens it with
 * libsndfile, writes through WriteAndClose and then closes the descriptor itself, so each
 * descriptor is closed once whether the write succeeds or fails.
 */
#include "platform/audio/WavFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// The SNDFILE is closed even after a short write, and a write error takes precedence over a close
// error because the close message is set only while error is still empty.
AudioResult WriteAndClose(SNDFILE* file, const std::string& path, const PcmBuffer& pcm) {
    const auto frames = static_cast<sf_count_t>(pcm.Frames());
    const sf_count_t written = sf_writef_short(file, pcm.samples.data(), frames);
    std::string error;
    if (written != frames)
        error = "cannot write WAV file " + Quoted(path) + ": " + sf_strerror(file);
    if (sf_close(file) != 0 && error.empty()) error = "cannot close WAV file " + Quoted(path);
    return {error};
}

SF_INFO WavInfo(const PcmBuffer& pcm) {
    SF_INFO info{};
    info.samplerate = pcm.rate;
    info.channels = pcm.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    return info;
}

}  // namespace

PcmResult ReadWavFile(const std::string& path) {
    PcmResult result;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        result.error = "cannot read sound file " + Quoted(path) + ": " + sf_strerror(nullptr);
        return result;
    }
    // Rejecting a zero sample rate here keeps the duration test below from dividing by zero.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) {
        sf_close(file);
        result.error = "sound file " + Quoted(path) + " holds no sound";
        return result;
    }
    if (static_cast<double>(info.frames) / info.samplerate > kMaxSoundFileSeconds) {
        sf_close(file);
        result.error = "sound file " + Quoted(path) + " is too long";
        return result;
    }
    // One sample per channel per frame: 44100 frames in 6 channels give 264600 samples.
    std::vector<int16_t> all(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_short(file, all.data(), info.frames);
    sf_close(file);
    // The read may return fewer frames than announced, so the buffer is cut to what arrived.
    if (got < 1) {
        result.error = "cannot read sound file " + Quoted(path);
        return result;
    }
    all.resize(static_cast<std::size_t>(got) * info.channels);
    result.pcm.rate = info.samplerate;
    result.pcm.channels = info.channels > 2 ? 2 : info.channels;
    if (info.channels <= 2) {
        result.pcm.samples = std::move(all);
        return result;
    }
    // Each frame keeps its first two samples: with 6 channels, frame f takes all[6f] and
    // all[6f+1].
    result.pcm.samples.reserve(static_cast<std::size_t>(got) * 2);
    for (sf_count_t f = 0; f < got; ++f) {
        result.pcm.samples.push_back(all[f * info.channels]);
        result.pcm.samples.push_back(all[f * info.channels + 1]);
    }
    return result;
}

AudioResult WriteWavFile(const std::string& path, const PcmBuffer& pcm) {
    // O_TRUNC replaces the content of an existing file, and new files get mode 0644 before the
    // umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {"cannot create WAV file " + Quoted(path) + ": " + std::strerror(errno)};
    return WriteWavFile(fd, path, pcm);
}

AudioResult WriteWavFile(int fd, const std::string& path, const PcmBuffer& pcm) {
    SF_INFO info = WavInfo(pcm);
    // libsndfile leaves the descriptor open so it is closed here exactly once on every path.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        ::close(fd);
        return {"cannot write WAV file " + Quoted(path) + ": " + sf_strerror(nullptr)};
    }
    AudioResult result = WriteAndClose(file, path, pcm);
    // WriteAndClose closed only the SNDFILE, so the descriptor is closed here; its error is
    // reported only when writing succeeded.
    if (::close(fd) != 0 && result.Ok()) result.error = "cannot close WAV file " + Quoted(path);
    return result;
}
