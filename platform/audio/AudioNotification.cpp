/*
 * Turns a notification setting into PCM samples, from a WAV file, synthesized tones or speech, and
 * plays them through AudioOutput; an error from producing the sound is returned before any output
 * is tried.
 */
#include "platform/audio/AudioNotification.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SpeakerTones.h"
#include "platform/audio/Speech.h"
#include "platform/audio/WavFile.h"

AudioResult PlayAudioNotification(int audioType, const std::string& wavFile, int speakerSeconds,
                                  const std::string& expandedText) {
    PcmResult sound;
    switch (audioType) {
        case kAudioWavFile:
            sound = ReadWavFile(wavFile);
            break;
        case kAudioSpeakerTones:
            sound.pcm = SynthesizeSpeakerTones(speakerSeconds, kSpeakerToneRate);
            break;
        case kAudioSpeech:
            sound = SpeakText(expandedText);
            break;
        default:
            return {"unknown audio notification type " + std::to_string(audioType)};
    }
    if (!sound.Ok()) return {sound.error};
    return AudioOutput().Play(sound.pcm);
}
