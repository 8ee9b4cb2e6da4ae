/*
 * Keeps the playback time of sources itself and only then passes each change to the backend, if
 * one is set, so that sources start, pause and end without a sound device too. Everything is
 * measured on one audio clock, the unscaled time minus the global pauses. A source stores when it
 * started and how long it was paused, and works out its position from these when asked.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

AudioBackend* g_backend = nullptr;

struct ListenerState {
    uint64_t engine = 0;
    bool paused = false;
    double pausedSince = 0;
    double pausedTotal = 0;
};
// The pause bookkeeping is in the current engine's time, so a new engine
// starts it afresh.
ListenerState& Listener() {
    static ListenerState s;
    // Serial 0 stands for no engine. Any change of serial drops the pause flag together with the
    // totals.
    const uint64_t current = Engine::Current() ? Engine::Current()->serial() : 0;
    if (s.engine != current) s = ListenerState{current};
    return s;
}

// Audio time: unscaled frame time that stands still during the global pause.
double AudioClock() { return Time::unscaledTime() - AudioListener::PausedSeconds(); }

}  // namespace

AudioBackend* AudioBackend::Current() { return g_backend; }
void AudioBackend::SetCurrent(AudioBackend* backend) { g_backend = backend; }

void AudioListener::SetPause(bool paused) {
    ListenerState& s = Listener();
    // A second pause in a row must not move pausedSince, or the time since the first would be
    // lost.
    if (s.paused == paused) return;
    if (paused) {
        s.pausedSince = Time::unscaledTime();
    } else {
        s.pausedTotal += Time::unscaledTime() - s.pausedSince;
    }
    s.paused = paused;
    if (g_backend) g_backend->SetGlobalPause(paused);
}
bool AudioListener::pause() { return Listener().paused; }
double AudioListener::PausedSeconds() {
    const ListenerState& s = Listener();
    // Paused at 10 and asked at 12, this adds 2, so the audio clock stays at 10.
    return s.pausedTotal + (s.paused ? Time::unscaledTime() - s.pausedSince : 0.0);
}

namespace {
float g_masterVolume = 1;
}  // namespace

void AudioListener::SetVolume(float volume) { g_masterVolume = std::clamp(volume, 0.0f, 1.0f); }
float AudioListener::volume() { return g_masterVolume; }

AudioSource::~AudioSource() {
    if (g_backend) g_backend->Forget(*this);
}

double AudioSource::StreamTime() const {
    const double until = paused_ ? pausedAt_ : AudioClock();
    // Started at 5 and paused from 7 to 9, a source asked at 12 is 12 - 5 - 2 = 5 seconds in.
    return until - startedAt_ - pausedTotal_;
}

void AudioSource::Start() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
    paused_ = false;
    startedAt_ = AudioClock();
    pausedTotal_ = 0;
    ++playCount_;
    if (g_backend) g_backend->Play(*this);
}

void AudioSource::Stop() {
    // Lets a source that was never started be disabled without a call to the backend.
    const bool wasPlaying = playing_ || oneShotUntil_ >= 0;
    playing_ = false;
    paused_ = false;
    oneShotUntil_ = -1;
    if (wasPlaying && g_backend) g_backend->Stop(*this);
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    pausedAt_ = AudioClock();
    if (g_backend) g_backend->SetPaused(*this, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    pausedTotal_ += AudioClock() - pausedAt_;
    if (g_backend) g_backend->SetPaused(*this, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    const double until = AudioClock() + oneShot->length();
    // With overlapping one-shots the latest end counts; -1 means none.
    oneShotUntil_ = oneShotUntil_ < 0 ? until : std::max(oneShotUntil_, until);
    if (g_backend) g_backend->PlayOneShot(*this, *oneShot, volume * volumeScale);
}

void AudioSource::SetVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (g_backend) g_backend->SetVolume(*this, volume);
}

bool AudioSource::isPlaying() const {
    // One-shots count even while the main clip is paused or stopped.
    if (oneShotUntil_ >= 0 && AudioClock() < oneShotUntil_) return true;
    if (!playing_ || paused_ || !clip) return false;
    return loop || StreamTime() < clip->length();
}

float AudioSource::time() const {
    if (!playing_ || !clip) return 0;
    const double t = StreamTime();
    const double len = clip->length();
    // Guards fmod, which gives NaN for a zero length.
    if (len <= 0) return 0;
    return static_cast<float>(loop ? std::fmod(t, len) : std::min(t, len));
}

}  // namespace platform
