#include "platform/audio/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/core/debug.h"

namespace platform {
namespace {

// Cheap identity of a clip's samples: a clip freed and another allocated at
// the same address must not play the old sound.
uint64_t SampleHash(const AudioClip& clip) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = clip.samples.size();
    // Visits at most 127 samples however long the clip: 44100 samples give a step of 689 and 65
    // visits, while 100 give a step of 1 and 100 visits.
    const size_t step = std::max<size_t>(1, n / 64);
    for (size_t i = 0; i < n; i += step) {
        h ^= static_cast<uint16_t>(clip.samples[i]);
        h *= 1099511628211ull;
    }
    return h ^ n;
}

// ALSA writes its own messages to standard error ("ALSA lib
// pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default"), eight of them on
// a machine without a sound card, before SDL falls back. SDL loads
// libasound itself when it tries its ALSA driver; a handler set on the same
// library sends them to the log as info lines (--verbose shows them).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaLocalHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  va_list args);
using AlsaSetLocalHandler = AlsaLocalHandler (*)(AlsaLocalHandler);
AlsaSetLocalHandler g_alsaSetLocal = nullptr;

void AlsaMessageToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // While ALSA looks for devices it quiets itself with a handler of the
    // thread's own, which its default handler defers to: so do we.
    const AlsaLocalHandler local = g_alsaSetLocal ? g_alsaSetLocal(nullptr) : nullptr;
    if (local) {
        g_alsaSetLocal(local);
        local(file, line, function, err, fmt, args);
        va_end(args);
        return;
    }
    char text[1024] = {};
    if (fmt) std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string message = std::string("ALSA lib ") + (file ? file : "?") + ":" + std::to_string(line) + ":(" +
                          (function ? function : "?") + ") " + text;
    if (err != 0) message += std::string(": ") + std::strerror(err < 0 ? -err : err);
    Debug::Log(message);
}

void RouteAlsaMessagesToTheLog() {
    static const bool routed = [] {
        // Kept loaded for the process, so that SDL's own dlopen finds this
        // copy with the handler set. No libasound: SDL has no ALSA driver
        // either, and there is nothing to route.
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        using SetHandler = int (*)(AlsaErrorHandler);
        const auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
        g_alsaSetLocal = reinterpret_cast<AlsaSetLocalHandler>(::dlsym(alsa, "snd_lib_error_set_local"));
        return set && set(&AlsaMessageToLog) == 0;
    }();
    (void)routed;
}

// Success leaves one audio subsystem reference and one open mixer, which the destructor gives
// back. A failure after the init undoes it, because SDL picks its driver at init and a second
// attempt has to pick again.
bool TryOpen(const AudioDeviceOptions& o, std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(o.frequency, AUDIO_S16SYS, o.channels, o.bufferFrames) != 0) {
        reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Create(const AudioDeviceOptions& options, std::string* error) {
    std::string reason;
    bool forcedDummy = false;
    RouteAlsaMessagesToTheLog();
    if (!TryOpen(options, reason)) {
        // No sound card (CI machines, containers): keep the whole sound path
        // running on a device that discards the mix.
        Debug::LogWarning("Audio device could not be opened (" + reason + "); using the dummy audio driver");
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        forcedDummy = true;
        if (!TryOpen(options, reason)) {
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            if (error) *error = "audio could not be opened on the dummy driver either: " + reason;
            return nullptr;
        }
    }
    // SDL_mixer 2.6 stores a pause as the tick count it happened at, so a
    // pause in SDL's first millisecond reads as "not paused".
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    std::unique_ptr<SdlMixerAudio> a(new SdlMixerAudio());
    a->options_ = options;
    a->forcedDummy_ = forcedDummy;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    a->frequency_ = freq;
    a->channels_ = channels;
    a->format_ = format;
    const int mix = std::max(1, options.mixChannels);
    Mix_AllocateChannels(mix);
    a->uses_.assign(static_cast<size_t>(mix), {});
    Debug::Log("Audio on " + a->driver() + ": " + std::to_string(freq) + " Hz, " + std::to_string(channels) +
               " channels");
    return a;
}

SdlMixerAudio::~SdlMixerAudio() {
    if (AudioBackend::Current() == this) AudioBackend::SetCurrent(nullptr);
    // Silence first: the mixer reads the chunks' memory until its channels are halted.
    Mix_HaltChannel(-1);
    for (size_t ch = 0; ch < uses_.size(); ++ch)
        if (AudioSource* s = uses_[ch].source; s && s->channel == static_cast<int>(ch)) s->channel = -1;
    // This frees the Mix_Chunk structs; the samples belong to each entry's pcm and go with
    // clear().
    for (auto& [key, e] : clips_) Mix_FreeChunk(e.chunk);
    clips_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The next device may find the sound card that was missing.
    if (forcedDummy_) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

std::string SdlMixerAudio::driver() const {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "none";
}

// Rounds to the nearest of SDL_mixer's 0 to 128 steps: 0.7 gives 89.6 + 0.5, cut to 90, and values
// above 1 give 128.
int SdlMixerAudio::MixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

// Finds the clip by address, then compares buffer, size, rate, channels and hash, so a clip seen
// to have changed is converted again. Failures return null and are not cached, so an unplayable
// clip is tried and logged at each play.
Mix_Chunk* SdlMixerAudio::ChunkFor(const AudioClip& clip) {
    auto it = clips_.find(&clip);
    const uint64_t hash = SampleHash(clip);
    if (it != clips_.end()) {
        const ClipEntry& e = it->second;
        if (e.data == clip.samples.data() && e.samples == clip.samples.size() && e.rate == clip.sampleRate &&
            e.channels == clip.channels && e.hash == hash)
            return e.chunk;
        // Another clip now lives at this address: silence the old one first,
        // its samples are about to go.
        for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch)
            if (Mix_GetChunk(ch) == e.chunk) {
                Mix_HaltChannel(ch);
                Release(ch);
            }
        Mix_FreeChunk(e.chunk);
        clips_.erase(it);
    }
    if (clip.samples.empty() || clip.sampleRate <= 0 || clip.channels < 1 || clip.channels > 8) {
        Debug::LogWarning("Audio clip '" + clip.name + "' has no playable samples (" +
                          std::to_string(clip.samples.size()) + " samples, " + std::to_string(clip.sampleRate) +
                          " Hz, " + std::to_string(clip.channels) + " channels); not played");
        return nullptr;
    }
    ClipEntry e;
    e.data = clip.samples.data();
    e.samples = clip.samples.size();
    e.rate = clip.sampleRate;
    e.channels = clip.channels;
    e.hash = hash;
    // Whole frames only: a trailing partial frame would shift the channels.
    const size_t frames = clip.samples.size() / static_cast<size_t>(clip.channels);
    // A stereo clip of 7 samples keeps 3 frames, 12 bytes.
    const size_t bytes = frames * static_cast<size_t>(clip.channels) * sizeof(int16_t);
    SDL_AudioCVT cvt;
    const int needed = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels), clip.sampleRate,
                                         format_, static_cast<Uint8>(channels_), frequency_);
    if (needed < 0) {
        Debug::LogWarning("Audio clip '" + clip.name + "' cannot be converted for the device: " + SDL_GetError());
        return nullptr;
    }
    if (needed == 0) {
        e.pcm.resize(bytes);
        std::memcpy(e.pcm.data(), clip.samples.data(), bytes);
    } else {
        // SDL converts in place and the data may grow on the way, so the buffer needs len_mult
        // times the input; len_cvt is the final size.
        e.pcm.resize(bytes * static_cast<size_t>(cvt.len_mult));
        std::memcpy(e.pcm.data(), clip.samples.data(), bytes);
        cvt.buf = e.pcm.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            Debug::LogWarning("Audio clip '" + clip.name + "' could not be converted: " + SDL_GetError());
            return nullptr;
        }
        e.pcm.resize(static_cast<size_t>(cvt.len_cvt));
    }
    // The chunk borrows pcm's buffer without copying, so pcm must not be resized from here on.
    e.chunk = Mix_QuickLoad_RAW(e.pcm.data(), static_cast<Uint32>(e.pcm.size()));
    if (!e.chunk) {
        Debug::LogWarning("Audio clip '" + clip.name + "' could not be loaded: " + Mix_GetError());
        return nullptr;
    }
    Mix_Chunk* chunk = e.chunk;
    clips_.emplace(&clip, std::move(e));  // the vector's buffer moves with it
    return chunk;
}

size_t SdlMixerAudio::ConvertedBytes(const AudioClip& clip) const {
    auto it = clips_.find(&clip);
    return it == clips_.end() ? 0 : it->second.pcm.size();
}

// Takes the lowest channel that is not playing; a paused one still counts as playing and is kept.
// When all are busy the table doubles and the search repeats: with the default options 64, 128,
// 256, 512, then the sound is dropped.
int SdlMixerAudio::FreeChannel() {
    for (;;) {
        for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch)
            if (!Mix_Playing(ch)) {
                Release(ch);
                return ch;
            }
        const int more = static_cast<int>(uses_.size()) * 2;
        if (more > options_.maxMixChannels) {
            Debug::LogWarning("All " + std::to_string(uses_.size()) + " mixer channels are busy; sound dropped");
            return -1;
        }
        Mix_AllocateChannels(more);
        uses_.resize(static_cast<size_t>(more));
    }
}

void SdlMixerAudio::StartOn(int channel, Mix_Chunk* chunk, int loops, float volume) {
    // Volume first: the channel starts mixing as soon as it plays.
    Mix_Volume(channel, MixVolume(volume));
    Mix_PlayChannel(channel, chunk, loops);
    // A sound started during the global pause waits, and SetGlobalPause(false) sets it going.
    if (globalPause_) Mix_Pause(channel);
}

void SdlMixerAudio::Release(int channel) {
    ChannelUse& u = uses_[static_cast<size_t>(channel)];
    // One-shots are not named by source.channel, and the source may have moved to a newer channel,
    // so the back pointer is cleared only when it still means this one.
    if (u.source && !u.oneShot && u.source->channel == channel) u.source->channel = -1;
    u = {};
}

void SdlMixerAudio::Play(AudioSource& source) {
    if (!source.clip) return;
    Mix_Chunk* chunk = ChunkFor(*source.clip);
    if (!chunk) return;
    // Playing again restarts the source's own clip and leaves its one-shots sounding. The table
    // must agree, as source.channel alone may be out of date.
    if (source.channel >= 0 && source.channel < static_cast<int>(uses_.size()) &&
        uses_[static_cast<size_t>(source.channel)].source == &source) {
        Mix_HaltChannel(source.channel);
        Release(source.channel);
    }
    const int ch = FreeChannel();
    if (ch < 0) return;
    uses_[static_cast<size_t>(ch)] = {&source, false, false, 1};
    source.channel = ch;
    StartOn(ch, chunk, source.loop ? -1 : 0, source.mute ? 0.0f : source.volume);
}

// source.channel stays untouched, so one source can have several one-shots over its clip, and a
// later Play does not cut them.
void SdlMixerAudio::PlayOneShot(AudioSource& source, AudioClip& clip, float volume) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    const int ch = FreeChannel();
    if (ch < 0) return;
    uses_[static_cast<size_t>(ch)] = {&source, true, false, volume};
    StartOn(ch, chunk, 0, source.mute ? 0.0f : volume);
}

void SdlMixerAudio::Stop(AudioSource& source) {
    for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch)
        if (uses_[static_cast<size_t>(ch)].source == &source) {
            Mix_HaltChannel(ch);
            Release(ch);
        }
    source.channel = -1;
}

// uses_ holds raw pointers that OnLateFrame follows, so a source has to be dropped here before it
// dies.
void SdlMixerAudio::Forget(AudioSource& source) { Stop(source); }

void SdlMixerAudio::SetPaused(AudioSource& source, bool paused) {
    for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch) {
        ChannelUse& u = uses_[static_cast<size_t>(ch)];
        if (u.source != &source) continue;
        // Recorded even under the global pause, so that SetGlobalPause knows which channels to
        // keep paused afterwards.
        u.paused = paused;
        if (paused) Mix_Pause(ch);
        else if (!globalPause_) Mix_Resume(ch);
    }
}

void SdlMixerAudio::SetVolume(AudioSource& source, float volume) {
    if (source.channel >= 0 && source.channel < static_cast<int>(uses_.size()) &&
        uses_[static_cast<size_t>(source.channel)].source == &source)
        Mix_Volume(source.channel, MixVolume(source.mute ? 0.0f : volume));
}

void SdlMixerAudio::SetGlobalPause(bool paused) {
    globalPause_ = paused;
    if (paused) {
        Mix_Pause(-1);
        return;
    }
    Mix_Resume(-1);
    // Sources paused on their own stay paused.
    for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch)
        if (uses_[static_cast<size_t>(ch)].paused) Mix_Pause(ch);
}

void SdlMixerAudio::OnLateFrame(Engine&) {
    const int master = MixVolume(AudioListener::volume());
    if (Mix_MasterVolume(-1) != master) Mix_MasterVolume(master);
    for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch) {
        ChannelUse& u = uses_[static_cast<size_t>(ch)];
        if (!u.source) continue;
        // Paused channels still count as playing, so they keep their source.
        if (!Mix_Playing(ch)) {
            Release(ch);
            continue;
        }
        // Game code may assign volume or mute without telling anyone.
        const float v = u.source->mute ? 0.0f : (u.oneShot ? u.volume : u.source->volume);
        if (Mix_Volume(ch, -1) != MixVolume(v)) Mix_Volume(ch, MixVolume(v));
    }
}

int SdlMixerAudio::ChannelVolume(const AudioSource& source) const {
    if (source.channel < 0 || source.channel >= static_cast<int>(uses_.size()) ||
        uses_[static_cast<size_t>(source.channel)].source != &source)
        return -1;
    return Mix_Volume(source.channel, -1);
}

int SdlMixerAudio::MasterVolume() const { return Mix_MasterVolume(-1); }

// Mix_Playing is true for a paused channel too, hence the second test.
int SdlMixerAudio::SoundingChannels(const AudioSource& source) const {
    int n = 0;
    for (int ch = 0; ch < static_cast<int>(uses_.size()); ++ch)
        if (uses_[static_cast<size_t>(ch)].source == &source && Mix_Playing(ch) && !Mix_Paused(ch)) ++n;
    return n;
}

}  // namespace platform
