#pragma once

#include "platform/audio/PcmBuffer.h"

// Rounds of the five alert tones 500, 600, 700, 800 and 900 Hz, 25 ms each, mono at rate.
// Whole rounds are made until seconds have passed: ceil(seconds / 0.125) rounds, none for
// seconds <= 0. seconds is capped at kMaxSpeakerSeconds so a bad setting cannot eat memory.
inline constexpr double kMaxSpeakerSeconds = 600.0;
PcmBuffer SynthesizeSpeakerTones(double seconds, int rate);
