#pragma once
// Audio clips and sources. Clips are PCM in memory (made by the project);
// sources play them through an AudioBackend: SDL2_mixer in a window, or a
// null device headless that still keeps time, so a started clip reports
// playing for its length.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace platform {

/// 16-bit PCM, interleaved channels.
class AudioClip {
public:
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;
    /// Backend's handle (a Mix_Chunk); owned by the backend.
    void* backendData = nullptr;

    /// Seconds.
    float length() const {
        return channels > 0 && sampleRate > 0 ? static_cast<float>(samples.size()) / channels / sampleRate : 0.0f;
    }
};

class AudioSource;

/// What plays sources. One is current; with none, sources still keep time.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(AudioSource& source) = 0;
    virtual void Stop(AudioSource& source) = 0;
    virtual void SetPaused(AudioSource& source, bool paused) = 0;
    virtual void SetVolume(AudioSource& source, float volume) = 0;
    virtual void PlayOneShot(AudioSource& source, AudioClip& clip, float volume) = 0;
    /// The global pause of every source.
    virtual void SetGlobalPause(bool paused) = 0;
    virtual void Forget(AudioSource& source) = 0;
    virtual bool IsHeadless() const = 0;

    static AudioBackend* Current();
    static void SetCurrent(AudioBackend* backend);
};

class AudioSource : public Behaviour {
public:
    ~AudioSource() override;
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    float volume = 1;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    void SetVolume(float v);
    /// Playing (and not paused): a looping clip until stopped, otherwise for
    /// the clip's length in unscaled time, globally paused time excluded; a
    /// one-shot counts as playing too.
    bool isPlaying() const;
    /// Seconds into the clip.
    float time() const;
    /// Times Play was called; for tests of "restarted or not".
    int playCount() const { return playCount_; }

    void Start() override;
    void OnDisable() override;

    /// Backend slot (a mixer channel), -1 when none.
    int channel = -1;

private:
    double StreamTime() const;
    bool playing_ = false;
    double oneShotUntil_ = -1;
    bool paused_ = false;
    double startedAt_ = 0;
    double pausedAt_ = 0;
    double pausedTotal_ = 0;
    int playCount_ = 0;
};

/// Process-wide listener settings.
class AudioListener {
public:
    /// The global pause: every source stops advancing and is silent.
    static void SetPause(bool paused);
    static bool pause();
    /// Seconds of unscaled time spent globally paused; sources exclude it.
    static double PausedSeconds();
    /// Loudness of everything, 0..1 (1 at start): the master volume a
    /// backend applies on top of each source's own volume.
    static void SetVolume(float volume);
    static float volume();
};

}  // namespace platform
