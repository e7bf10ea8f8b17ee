#pragma once

#include <string>

#include "platform/audio/PcmBuffer.h"

// Sound files through libsndfile: WAV and every other format it reads.

// Longest sound file accepted, so a huge file cannot exhaust memory.
inline constexpr double kMaxSoundFileSeconds = 600.0;

// Reads a sound file as 16-bit samples; files with more than two channels keep the first two.
// The error names the path when the file is missing, unreadable, empty or too long.
PcmResult ReadWavFile(const std::string& path);

// Writes pcm as a 16-bit PCM WAV file, replacing any file at path.
AudioResult WriteWavFile(const std::string& path, const PcmBuffer& pcm);

// Same, into an open descriptor (taken over and closed); path only names it in errors.
AudioResult WriteWavFile(int fd, const std::string& path, const PcmBuffer& pcm);
