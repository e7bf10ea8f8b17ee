#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sound held in memory: 16-bit samples, interleaved when stereo.
struct PcmBuffer {
    int rate = 0;
    int channels = 1;
    std::vector<int16_t> samples;

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
};

// A sound that was read or synthesized, or why it could not be (error empty on success).
struct PcmResult {
    PcmBuffer pcm;
    std::string error;

    bool Ok() const { return error.empty(); }
};

// The outcome of playing a sound: empty error on success.
struct AudioResult {
    std::string error;

    bool Ok() const { return error.empty(); }
};
