#pragma once
// AudioBackend on SDL2_mixer. Each playing source holds one mixer channel
// (looping or not); one-shots take channels of their own, owned by their
// source so that Stop and Pause reach them. Clips are converted once to the
// device's format and kept for the backend's life. Without a sound card the
// device opens on SDL's dummy driver: everything plays, nothing is heard.
// What the sound libraries say on the way (ALSA's own error messages) goes
// to the log as info lines, not to the terminal.
// Registered as an engine system, it follows volume and mute changes made
// by assigning the fields directly, applies AudioListener::volume() as the
// mixer's master volume and frees finished channels.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

struct Mix_Chunk;

namespace platform {

struct AudioDeviceOptions {
    /// Samples per second the device is asked for (it may pick another).
    int frequency = 44100;
    int channels = 2;
    /// Sample frames per device buffer: latency against underruns.
    int bufferFrames = 1024;
    /// Mixer channels at start; doubled on demand up to maxMixChannels.
    int mixChannels = 64;
    int maxMixChannels = 512;
};

class SdlMixerAudio final : public AudioBackend, public EngineSystem {
public:
    /// Opens the device (falling back to the dummy driver when the real one
    /// cannot open); null with the reason in `error` when neither opens.
    static std::unique_ptr<SdlMixerAudio> Create(const AudioDeviceOptions& options = {}, std::string* error = nullptr);
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    void Play(AudioSource& source) override;
    void Stop(AudioSource& source) override;
    void SetPaused(AudioSource& source, bool paused) override;
    void SetVolume(AudioSource& source, float volume) override;
    void PlayOneShot(AudioSource& source, AudioClip& clip, float volume) override;
    void SetGlobalPause(bool paused) override;
    void Forget(AudioSource& source) override;
    bool IsHeadless() const override { return false; }

    void OnLateFrame(Engine& engine) override;

    /// SDL's audio driver in use ("pulseaudio", "alsa", "dummy", "disk", ...).
    std::string driver() const;
    int deviceFrequency() const { return frequency_; }
    int deviceChannels() const { return channels_; }

    // What the mixer is doing, for tests.
    /// Channels of `source` (its clip and its one-shots) that are sounding:
    /// started, not finished, not paused by it or globally.
    int SoundingChannels(const AudioSource& source) const;
    /// Mixer volume (0..128) of the channel playing `source`'s clip; -1 when
    /// none plays it.
    int ChannelVolume(const AudioSource& source) const;
    /// The mixer's master volume, 0..128, from AudioListener::volume().
    int MasterVolume() const;
    /// Device-format bytes of the converted clip; 0 when not loaded.
    size_t ConvertedBytes(const AudioClip& clip) const;

private:
    struct ClipEntry {
        const int16_t* data = nullptr;
        size_t samples = 0;
        int rate = 0, channels = 0;
        uint64_t hash = 0;
        std::vector<uint8_t> pcm;  // the chunk points into this
        Mix_Chunk* chunk = nullptr;
    };
    struct ChannelUse {
        AudioSource* source = nullptr;
        bool oneShot = false;
        bool paused = false;
        float volume = 1;  // one-shots: fixed at their start
    };

    SdlMixerAudio() = default;
    Mix_Chunk* ChunkFor(const AudioClip& clip);
    int FreeChannel();
    void StartOn(int channel, Mix_Chunk* chunk, int loops, float volume);
    void Release(int channel);
    static int MixVolume(float v);

    AudioDeviceOptions options_;
    int frequency_ = 0, channels_ = 0;
    uint16_t format_ = 0;
    bool globalPause_ = false;
    bool forcedDummy_ = false;
    std::unordered_map<const AudioClip*, ClipEntry> clips_;
    std::vector<ChannelUse> uses_;  // by mixer channel
};

}  // namespace platform
