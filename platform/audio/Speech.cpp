#include "platform/audio/Speech.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace {

std::mutex g_engineMutex;  // guards every espeak-ng call and the two values below
bool g_triedInit = false;
int g_rate = 0;  // the engine's sample rate, 0 when it could not be initialised

int CollectSamples(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;  // go on synthesizing
}

// Called with the mutex held.
bool EnsureEngine(std::string& error) {
    if (!g_triedInit) {
        g_triedInit = true;
        // DONT_EXIT: a missing voice data folder must be an error, not the end of the process.
        const int rate =
            espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate > 0 && espeak_SetVoiceByName("en") == EE_OK) {
            espeak_SetSynthCallback(CollectSamples);
            g_rate = rate;
        }
    }
    if (g_rate <= 0) error = "text to speech is not available (espeak-ng could not start)";
    return g_rate > 0;
}

}  // namespace

PcmResult SpeakText(const std::string& text) {
    PcmResult result;
    if (text.size() > kMaxSpeechTextBytes) {
        result.error = "text to speak is too long";
        return result;
    }
    std::lock_guard lock(g_engineMutex);
    if (!EnsureEngine(result.error)) return result;
    result.pcm.rate = g_rate;
    result.pcm.channels = 1;
    if (text.empty()) return result;
    const espeak_ERROR status = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &result.pcm.samples);
    if (status != EE_OK) {
        result.pcm.samples.clear();
        result.error = "text to speech failed (espeak-ng error " + std::to_string(status) + ")";
    }
    return result;
}
