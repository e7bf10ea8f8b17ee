/*
 * Plays a PCM buffer through a PulseAudio simple stream or, when the environment variable named by
 * kFileVariable is set, writes it instead as a WAV file under the next free numbered name. Play
 * checks the buffer before either path.
 */
#include "platform/audio/AudioOutput.h"

#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/audio/WavFile.h"

namespace {

constexpr int kMaxNumberedFiles = 10000;

AudioResult WriteToNextFreeFile(const std::string& base, const PcmBuffer& pcm) {
    for (int i = 0; i < kMaxNumberedFiles; ++i) {
        // Names run base, base.1, base.2 and so on up to base.9999.
        const std::string path = i == 0 ? base : base + "." + std::to_string(i);
        // O_EXCL claims the name atomically, so concurrent sounds never share a file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return WriteWavFile(fd, path, pcm);
        if (errno != EEXIST) {
            return {"cannot create WAV file '" + path + "': " + std::strerror(errno)};
        }
    }
    return {"no free file name after '" + base + "'"};
}

// Why no stream opened. A refused connection means no sound server runs for this session,
// which the user can fix, so it says that rather than the socket's word.
std::string NoOutputText(int error) {
    if (error != PA_ERR_CONNECTIONREFUSED) {
        return std::string("no sound output: ") + pa_strerror(error);
    }
    const char* server = ::getenv("PULSE_SERVER");
    std::string text = "no sound output: no sound server is running for this session";
    if (server && *server) text += std::string(" at '") + server + "' (PULSE_SERVER)";
    return text + " (" + pa_strerror(error) +
           "). Start PipeWire (with pipewire-pulse) or PulseAudio.";
}

AudioResult PlayThroughPulse(const PcmBuffer& pcm) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = static_cast<uint32_t>(pcm.rate);
    spec.channels = static_cast<uint8_t>(pcm.channels);
    int error = 0;
    // The unique_ptr frees the stream on every return path.
    std::unique_ptr<pa_simple, void (*)(pa_simple*)> stream(
        pa_simple_new(nullptr, "Orvane", PA_STREAM_PLAYBACK, nullptr, "Notification", &spec,
                      nullptr, nullptr, &error),
        pa_simple_free);
    if (!stream) return {NoOutputText(error)};
    // The stream format is native-endian 16-bit, matching the int16_t samples, which are written
    // as they are.
    const std::size_t bytes = pcm.samples.size() * sizeof(int16_t);
    if (pa_simple_write(stream.get(), pcm.samples.data(), bytes, &error) < 0 ||
        pa_simple_drain(stream.get(), &error) < 0) {
        return {std::string("sound output failed: ") + pa_strerror(error)};
    }
    return {};
}

}  // namespace

AudioResult AudioOutput::Play(const PcmBuffer& pcm) const {
    if (pcm.rate <= 0 || pcm.channels < 1 || pcm.channels > 2 ||
        pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) {
        return {"invalid sound buffer"};
    }
    const char* file = ::getenv(kFileVariable);
    // File output happens even for an empty buffer, so a silent sound still leaves a file.
    if (file && *file) return WriteToNextFreeFile(file, pcm);
    // Without file output, an empty buffer succeeds without opening a stream.
    if (pcm.samples.empty()) return {};
    return PlayThroughPulse(pcm);
}
