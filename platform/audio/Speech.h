#pragma once

#include <string>

#include "platform/audio/PcmBuffer.h"

// Longest text spoken, so a runaway setting cannot synthesize for hours.
inline constexpr std::size_t kMaxSpeechTextBytes = 64 * 1024;

// Speaks UTF-8 text with espeak-ng's English voice into a mono buffer (22050 Hz); no sound
// device is used. Any thread may call: calls are serialised because the engine is not
// thread-safe, and it is initialised on the first call. An empty text gives an empty buffer.
PcmResult SpeakText(const std::string& text);
