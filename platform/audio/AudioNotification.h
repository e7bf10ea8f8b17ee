#pragma once

#include <string>

#include "platform/audio/PcmBuffer.h"

// Kinds of audio notification, as stored in the settings.
enum AudioType : int { kAudioWavFile = 0, kAudioSpeakerTones = 1, kAudioSpeech = 2 };

// Sample rate of the synthesized alert tones.
inline constexpr int kSpeakerToneRate = 22050;

// Sounds one audio notification and waits until it has been heard: the sound file wavFile
// (type 0), the alert tones for speakerSeconds (type 1) or expandedText spoken (type 2; its
// tags already replaced). Runs on the notification's own thread. The caller logs a returned
// error (a missing file names its path); nothing else happens on failure.
AudioResult PlayAudioNotification(int audioType, const std::string& wavFile, int speakerSeconds,
                                  const std::string& expandedText);
