#pragma once

#include "platform/audio/PcmBuffer.h"

// Plays sound through the PulseAudio server of the session.
//
// When the environment variable ORVANE_AUDIO_FILE names a path, nothing is played: each sound
// is written as a WAV file to the first of path, path.1, path.2, ... that does not exist yet,
// so tests and headless runs can inspect exactly what would have been heard.
//
// Play blocks the calling thread until the sound has been heard (or written); call it from a
// notification thread, never from the UI. Without a sound server it returns an error at once
// ("no sound output: no sound server is running ... Start PipeWire ... or PulseAudio.")
// instead of waiting. Instances hold no state, so any
// thread may use its own or a shared one.
class AudioOutput {
public:
    static constexpr const char* kFileVariable = "ORVANE_AUDIO_FILE";

    AudioResult Play(const PcmBuffer& pcm) const;
};
