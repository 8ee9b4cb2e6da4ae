// The SDL2_mixer backend on SDL's dummy and disk audio drivers: no sound
// card needed, the whole path from AudioSource to the mixer runs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/audio/sdl_mixer_audio.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AudioSource;
using platform::SdlMixerAudio;

// Makes a sine tone in memory, so no sound files are needed. Samples are interleaved with the same
// value for each channel: 0.5 s at 22050 Hz gives 11025 frames, and twice as many samples in
// stereo. The peak of 12000 is well inside the 16-bit range and well above the level that the mix
// test counts as loud.
std::shared_ptr<platform::AudioClip> Tone(float seconds, int rate = 44100, int channels = 1, float hz = 440) {
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = "tone";
    clip->sampleRate = rate;
    clip->channels = channels;
    const int frames = static_cast<int>(seconds * rate);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            clip->samples.push_back(static_cast<int16_t>(12000 * std::sin(2 * 3.14159265 * hz * i / rate)));
    return clip;
}

// Sets an environment variable for the scope (SDL reads them when audio starts).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied into a string, because the pointer from getenv may no longer hold the old value
        // after setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_.empty()) unsetenv(name_);
        else setenv(name_, old_.c_str(), 1);
    }

private:
    // Kept as a bare pointer, so the name must outlive the object; string literals do.
    const char* name_;
    std::string old_;
};

class MixerAudio : public ::testing::Test {
protected:
    // Called by each test rather than by SetUp, so that a test can first choose another driver
    // through the environment. The mixer is made the current backend for the sources and also a
    // system of the engine, which lets a tick pass on changed fields.
    void Open() {
        std::string error;
        audio = SdlMixerAudio::Create({}, &error);
        ASSERT_TRUE(audio) << error;
        platform::AudioBackend::SetCurrent(audio.get());
        engine.AddSystem(audio.get());
    }
    // The order matters: the global pause is lifted while the backend still exists, and the
    // sources go before the mixer they play on. The mix test also calls this by hand, so a second
    // run with no mixer left has to work, hence the check on audio.
    void TearDown() override {
        if (platform::AudioListener::pause()) platform::AudioListener::SetPause(false);
        if (audio) engine.RemoveSystem(audio.get());
        engine.BuildScene("Empty", [](platform::Scene&) {});  // sources go before the mixer
        audio.reset();
    }
    // Builds a new scene on each call, so a source from an earlier call should not be used
    // afterwards.
    AudioSource* MakeSource(std::shared_ptr<platform::AudioClip> clip, bool loop) {
        AudioSource* s = nullptr;
        engine.BuildScene("Audio", [&](platform::Scene&) {
            s = platform::GameObject::Create("Speaker")->AddComponent<AudioSource>();
        });
        s->clip = std::move(clip);
        s->loop = loop;
        return s;
    }

    // Members are destroyed in reverse order, so the mixer goes first, then the engine, and the
    // environment is restored last.
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    platform::ScopedLogCapture log;
    platform::Engine engine;
    std::unique_ptr<SdlMixerAudio> audio;
};

TEST_F(MixerAudio, SourcesPlayPauseAndStopOnMixerChannels) {
    Open();
    EXPECT_EQ(audio->driver(), "dummy");
    AudioSource* music = MakeSource(Tone(0.5f), true);
    music->Play();
    ASSERT_GE(music->channel, 0);
    EXPECT_EQ(audio->SoundingChannels(*music), 1);
    EXPECT_EQ(Mix_Playing(music->channel), 1);

    // The global pause silences everything and leaves a source's own pause alone.
    platform::AudioListener::SetPause(true);
    EXPECT_EQ(audio->SoundingChannels(*music), 0);
    EXPECT_EQ(Mix_Paused(music->channel), 1);
    platform::AudioListener::SetPause(false);
    EXPECT_EQ(audio->SoundingChannels(*music), 1);

    // The source is paused on its own before the global pause comes and goes. Lifting the global
    // one must not start it again; only UnPause does.
    music->Pause();
    platform::AudioListener::SetPause(true);
    platform::AudioListener::SetPause(false);
    EXPECT_EQ(audio->SoundingChannels(*music), 0);
    music->UnPause();
    EXPECT_EQ(audio->SoundingChannels(*music), 1);

    // Saved before Stop resets the field to -1, since Mix_Playing(-1) would count all playing
    // channels instead of asking about this one.
    const int channel = music->channel;
    music->Stop();
    EXPECT_EQ(music->channel, -1);
    EXPECT_EQ(Mix_Playing(channel), 0);
}

TEST_F(MixerAudio, OneShotsTakeTheirOwnChannelsAndStopWithTheirSource) {
    Open();
    AudioSource* effects = MakeSource(Tone(2), false);
    auto hit = Tone(2, 22050);
    effects->Play();
    effects->PlayOneShot(hit);
    effects->PlayOneShot(hit, 0.5f);
    // One channel for Play and one for each of the two one-shots, although both share a clip. The
    // tones last 2 s so that none runs out before the count.
    EXPECT_EQ(audio->SoundingChannels(*effects), 3);
    effects->Stop();
    EXPECT_EQ(audio->SoundingChannels(*effects), 0);
}

TEST_F(MixerAudio, SoundsStartedDuringTheGlobalPauseWaitForItsEnd) {
    Open();
    AudioSource* s = MakeSource(Tone(1), true);
    platform::AudioListener::SetPause(true);
    s->Play();
    EXPECT_EQ(audio->SoundingChannels(*s), 0);
    platform::AudioListener::SetPause(false);
    EXPECT_EQ(audio->SoundingChannels(*s), 1);
}

TEST_F(MixerAudio, VolumeAndMuteAssignedDirectlyReachTheChannel) {
    Open();
    AudioSource* s = MakeSource(Tone(1), true);
    s->Play();
    // Writing the field makes no call to the mixer, so the value arrives with the next tick.
    // SetVolume below needs no tick.
    s->volume = 0.25f;
    engine.Tick(1.0 / 60);
    // A volume of -1 only asks for the current value. MIX_MAX_VOLUME is 128, so a quarter is 32.
    EXPECT_EQ(Mix_Volume(s->channel, -1), MIX_MAX_VOLUME / 4);
    s->mute = true;
    engine.Tick(1.0 / 60);
    EXPECT_EQ(Mix_Volume(s->channel, -1), 0);
    s->mute = false;
    s->SetVolume(1);
    EXPECT_EQ(Mix_Volume(s->channel, -1), MIX_MAX_VOLUME);
}

TEST_F(MixerAudio, MoreSourcesThanChannelsGrowTheMixer) {
    Open();
    std::vector<AudioSource*> sources;
    engine.BuildScene("Crowd", [&](platform::Scene&) {
        for (int i = 0; i < 100; ++i) sources.push_back(platform::GameObject::Create("S")->AddComponent<AudioSource>());
    });
    auto clip = Tone(1);
    for (AudioSource* s : sources) {
        s->clip = clip;
        s->loop = true;
        s->Play();
    }
    // Counted after all the sources have started, so a channel lost while the mixer grew would
    // show up here.
    for (AudioSource* s : sources) EXPECT_EQ(audio->SoundingChannels(*s), 1);
    // An argument of -1 returns the number of channels without changing it.
    EXPECT_GE(Mix_AllocateChannels(-1), 100);
}

struct FormatCase {
    int rate, channels;
};

TEST_F(MixerAudio, ClipsAreConvertedToTheDeviceFormat) {
    Open();
    // Two bytes for each 16-bit sample, times the channels of the device.
    const int deviceFrameBytes = audio->deviceChannels() * 2;
    for (FormatCase c : {FormatCase{44100, 1}, FormatCase{22050, 1}, FormatCase{48000, 2}, FormatCase{11025, 2}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        AudioSource* s = MakeSource(Tone(0.5f, c.rate, c.channels), false);
        s->Play();
        // The size depends on the device and the length, not on the clip's own rate or channels. A
        // device at 44100 Hz in stereo would need 0.5 * 44100 * 4 = 88200 bytes for each of the
        // four clips; the 1 percent margin is for rounding in the rate conversion.
        const double expected = 0.5 * audio->deviceFrequency() * deviceFrameBytes;
        EXPECT_NEAR(static_cast<double>(audio->ConvertedBytes(*s->clip)), expected, expected * 0.01);
    }
}

TEST_F(MixerAudio, ClipsWithoutSamplesAreRefusedWithAWarning) {
    Open();
    auto empty = std::make_shared<platform::AudioClip>();
    empty->name = "silence";
    AudioSource* s = MakeSource(empty, false);
    s->Play();
    EXPECT_EQ(audio->SoundingChannels(*s), 0);
    EXPECT_TRUE(log->Contains("Audio clip 'silence' has no playable samples"));
}

TEST_F(MixerAudio, AMissingDeviceFallsBackToTheDummyDriver) {
    // Overrides the fixture's driver and has to come before Open, as SDL reads the name when audio
    // starts.
    ScopedEnv broken("SDL_AUDIODRIVER", "no-such-driver");
    Open();
    EXPECT_EQ(audio->driver(), "dummy");
    EXPECT_TRUE(log->Contains("using the dummy audio driver"));
    AudioSource* s = MakeSource(Tone(0.2f), false);
    s->Play();
    EXPECT_EQ(audio->SoundingChannels(*s), 1);
}

// A machine without a sound card, as ALSA sees it: a device that does not
// exist. What ALSA says about it is for the log (and --verbose), not for a
// player's terminal.
TEST_F(MixerAudio, WhatAlsaSaysGoesToTheLogNotToTheTerminal) {
    // RTLD_NOLOAD only asks whether the library is already loaded; the second call tries to load
    // it. The test is skipped when both fail.
    if (!::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD) && !::dlopen("libasound.so.2", RTLD_NOW))
        GTEST_SKIP() << "no libasound here, so SDL has no ALSA driver";
    citybus::test::TempDir dir;
    const auto terminal = dir.File("stderr.txt");
    ScopedEnv alsa("SDL_AUDIODRIVER", "alsa");
    ScopedEnv device("AUDIODEV", "citybus_no_such_pcm");
    // Flushed before the switch, so that text still in the buffer does not end up in the file.
    std::fflush(stderr);
    // The switch is made on descriptor 2 itself, because a C library writes there and not through
    // a C++ stream. The copy is what brings the real stderr back.
    const int saved = ::dup(2);
    const int file = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    Open();
    // Flushed again while descriptor 2 still points at the file, so that all that was written
    // during Open is found there.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    EXPECT_EQ(audio->driver(), "dummy");
    std::ifstream in(terminal);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
    // An empty file alone would also pass if ALSA had said nothing, so at least one log line must
    // name the device, and each such line must be at Info level.
    bool named = false;
    for (const auto& line : log->Lines())
        if (line.message.starts_with("ALSA lib ") && line.message.find("citybus_no_such_pcm") != std::string::npos) {
            named = true;
            EXPECT_EQ(line.level, platform::LogLevel::Info) << line.message;
        }
    EXPECT_TRUE(named) << "ALSA's message naming the device is in the log";
}

// The disk driver writes the mix to a file: a played clip must reach it.
TEST_F(MixerAudio, PlayedClipsReachTheMix) {
    citybus::test::TempDir dir;
    const auto file = dir.File("mix.raw");
    ScopedEnv disk("SDL_AUDIODRIVER", "disk");
    ScopedEnv out("SDL_DISKAUDIOFILE", file.string());
    Open();
    ASSERT_EQ(audio->driver(), "disk");
    // Looped, because a clip of 0.25 s could otherwise end before enough of the mix is written.
    AudioSource* s = MakeSource(Tone(0.25f), true);
    s->Play();
    // Wait (generously) for the mixer thread to write a few buffers.
    for (int i = 0; i < 500 && (!std::filesystem::exists(file) || std::filesystem::file_size(file) < 64 * 1024); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Closes the mixer before the file is read, so that nothing is still being written. The
    // fixture runs TearDown once more after the test.
    TearDown();
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 64u * 1024);
    int loud = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Joins two bytes with the low one first: 0x34, 0x12 gives 0x1234. The casts to uint8_t
        // come first because a negative char would be sign-extended and spoil the high byte.
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        if (std::abs(sample) > 4000) ++loud;
    }
    // A sine with a peak of 12000 is above 4000 for over three quarters of its time. 64 KiB hold
    // 32768 samples, so 1000 leaves ample room for silence written before Play.
    EXPECT_GT(loud, 1000);
}

}  // namespace
