// beep.cpp - the tone through ALSA's default playback device.
#include "console/kit/beep.h"

#include <cmath>
#include <mutex>
#include <vector>

#ifdef PELLIMOR_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace pellimor::kit {

namespace {

// Plain globals with no locking: the mute flag and the call count.
bool g_muted = false;
int g_count = 0;

#ifdef PELLIMOR_HAVE_ALSA
constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 100000;
// The tone is 40% of full scale for signed 16-bit samples.
constexpr double kAmplitude = 0.4 * 32767;
constexpr double kTwoPi = 6.283185307179586;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

bool playTone(unsigned frequencyHz, unsigned durationMs) {
    static std::once_flag quiet;
    // The ALSA error handler is installed only once per process, so a missing device prints
    // nothing.
    std::call_once(quiet, [] { snd_lib_error_set_handler(&ignoreAlsaError); });

    snd_pcm_t* pcm = nullptr;
    // Opening without blocking makes a busy device fail at once. Blocking mode is turned back on
    // next, so writes wait for room.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    bool played = snd_pcm_nonblock(pcm, 0) == 0 &&
                  snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                                     kLatencyUs) == 0;
    // Multiplying before dividing keeps short tones. For example, 48000 × 200 / 1000 gives 9600
    // frames for 200 ms.
    const size_t frames = static_cast<size_t>(kRate) * durationMs / 1000;
    std::vector<int16_t> samples(frames);
    // This is the phase step per sample. For 1000 Hz it is 2π·1000/48000, about 0.131 radians.
    const double step = kTwoPi * frequencyHz / kRate;
    for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(kAmplitude * std::sin(step * i));

    size_t done = 0;
    // Partial writes move done forward. An error goes to a silent recover, which may return 0 and
    // so retry; if recovery fails, the loop ends with false.
    while (played && done < frames) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, frames - done);
        if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        if (n < 0)
            played = false;
        else
            done += static_cast<size_t>(n);
    }
    // Drain blocks until the last sample has played, which is why beep returns only after the tone
    // has ended.
    if (played) snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return played;
}
#else
bool playTone(unsigned, unsigned) { return false; }
#endif

} // namespace

bool beep(unsigned frequencyHz, unsigned durationMs) {
    // The call is counted before the mute check, so muted and failed calls are counted too.
    ++g_count;
    if (g_muted) return false;
    return playTone(frequencyHz, durationMs);
}

void setBeepMuted(bool muted) { g_muted = muted; }

int takeBeepCount() {
    // The count is read and reset, so each test sees only its own calls.
    const int n = g_count;
    g_count = 0;
    return n;
}

} // namespace pellimor::kit
