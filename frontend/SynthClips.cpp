/*
 * Synthesizes the music loops and sound effects in memory and hands them to the two sound
 * components. Each clip function mixes notes, kicks and noise into a Buffer sized for its clip,
 * and ToClip scales the sum to a common peak and converts it to 16-bit mono. The noise seeds are
 * constants, so building a clip again repeats the same noise. Make builds the whole set; the
 * AssignTo overloads then share the clip pointers, without copying samples.
 */
#include "frontend/SynthClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/GTSoundManager.h"
#include "frontend/SoundController.h"

namespace frontend {
namespace {

constexpr int kRate = SynthClips::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;

enum class Wave { Sine, Triangle, Square };

// Twelve notes double the frequency, counted from note 69 at 440 Hz: 81 gives 880 Hz and 57 gives
// 220 Hz.
double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

double Oscillate(Wave wave, double phase) {
    // Phase counts cycles, not radians, and only its fraction matters: 2.25 and 0.25 give the same
    // value.
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * p);
        case Wave::Triangle:
            // Runs from 1 at p = 0 down to -1 at p = 0.5 and back. The wave starts at its peak, so
            // it relies on the attack ramp in Note, which begins at 0, to avoid a jump.
            return 4.0 * std::abs(p - 0.5) - 1.0;
        case Wave::Square:
            // Three odd harmonics: hollow like a square wave without its buzz.
            return (std::sin(kTwoPi * p) + std::sin(3 * kTwoPi * p) / 3 + std::sin(5 * kTwoPi * p) / 5) * 0.8;
    }
    return 0;
}

// Float buffer that notes are mixed into. Loops wrap a note's tail round to
// the start, so the clip repeats without a seam.
struct Buffer {
    std::vector<float> data;
    bool wrap = false;

    explicit Buffer(int samples, bool loop = false) : data(static_cast<size_t>(samples), 0.0f), wrap(loop) {}

    void Add(long index, double value) {
        const long n = static_cast<long>(data.size());
        // The remainder of a negative index is negative in C++, hence the added n: with n = 100,
        // 103 becomes 3 and -3 becomes 97. Without wrap, the check below drops samples beyond
        // either end.
        if (wrap) index = ((index % n) + n) % n;
        if (index >= 0 && index < n) data[static_cast<size_t>(index)] += static_cast<float>(value);
    }

    /// A note from `start` for `length` samples: linear attack, exponential decay.
    void Note(long start, long length, double hz, double amp, Wave wave, double decayPerSecond = 3.0,
              long attack = 60) {
        for (long i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double env = std::exp(-decayPerSecond * t);
            if (i < attack) env *= static_cast<double>(i) / attack;
            const long tail = std::min<long>(200, length / 4);  // no click at the cut
            // The fade covers the last 200 samples, or a quarter of a shorter note. For a length
            // of 400 the tail is 100, and the factor falls to 1/100 at sample 399. A length below
            // 4 gives a tail of 0, but then the condition is never true, so nothing is divided by
            // it.
            if (i > length - tail) env *= static_cast<double>(length - i) / tail;
            Add(start + i, amp * env * Oscillate(wave, hz * t));
        }
    }

    /// Falling sine sweep: a soft kick drum.
    void Kick(long start, double amp) {
        const long length = kRate / 6;
        double phase = 0;
        for (long i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The frequency falls from 140 Hz towards 50 Hz. Summing it sample by sample keeps the
            // wave continuous; multiplying the current frequency by the time would give a
            // different sweep.
            phase += (50.0 + 90.0 * std::exp(-t * 30.0)) / kRate;
            Add(start + i, amp * std::exp(-t * 18.0) * std::sin(kTwoPi * phase));
        }
    }

    /// Bright noise burst (difference of white noise): hats and key ticks.
    void Noise(long start, long length, double amp, double decayPerSecond, uint32_t& seed) {
        double previous = 0;
        for (long i = 0; i < length; ++i) {
            // The seed must not be 0, because these shifts and XORs map 0 to itself and the noise
            // would stop. It is taken by reference, so successive bursts continue the sequence
            // instead of repeating one sound.
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const double white = static_cast<double>(seed) / 4294967295.0 * 2.0 - 1.0;
            const double t = static_cast<double>(i) / kRate;
            // Subtracting the previous value favours high frequencies. The difference of two
            // values in -1..1 can reach 2, so it is halved to stay within amp.
            Add(start + i, amp * std::exp(-decayPerSecond * t) * (white - previous) * 0.5);
            previous = white;
        }
    }
};

std::shared_ptr<platform::AudioClip> ToClip(const std::string& name, const Buffer& buffer) {
    float peak = 0;
    for (float v : buffer.data) peak = std::max(peak, std::abs(v));
    // The loudest sample lands at 0.8 of full scale, so a mix peaking at 1.6 is halved and the
    // 16-bit conversion cannot overflow. The amp values therefore set the balance inside a clip,
    // not its loudness. A silent buffer gets scale 0 instead of a division by zero.
    const float scale = peak > 0 ? 0.8f / peak : 0.0f;
    auto clip = std::make_shared<platform::AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->channels = 1;
    clip->samples.reserve(buffer.data.size());
    for (float v : buffer.data) clip->samples.push_back(static_cast<int16_t>(std::lround(v * scale * 32767.0f)));
    return clip;
}

long Seconds(double s) { return std::lround(s * kRate); }

// Main menu: I-vi-IV-V in C at 120 bpm, four bars; bass on the beats, an
// arpeggio in eighths and a calm melody in quarters.
std::shared_ptr<platform::AudioClip> MenuLoop() {
    const long beat = kRate / 2;
    Buffer b(static_cast<int>(beat * 16), true);
    const int roots[4] = {48, 45, 41, 43};  // C3 A2 F2 G2
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int melody[16] = {76, 74, 72, 74, 72, 71, 69, 71, 69, 72, 77, 76, 74, 71, 67, 71};
    for (int bar = 0; bar < 4; ++bar) {
        for (int q = 0; q < 4; ++q) {
            const long at = (bar * 4 + q) * beat;
            b.Note(at, beat, MidiToHz(roots[bar]), 0.35, Wave::Triangle, 2.0);
            b.Note(at, beat, MidiToHz(melody[bar * 4 + q]), 0.22, Wave::Sine, 1.5, 200);
            for (int e = 0; e < 2; ++e) {
                // Steps through the bar's three chord notes an octave up; its eight eighths take
                // them in the order 0 1 2 0 1 2 0 1, starting over in each bar.
                const int tone = chords[bar][(q * 2 + e) % 3] + 12;
                b.Note(at + e * beat / 2, beat / 2, MidiToHz(tone), 0.08, Wave::Square, 6.0);
            }
        }
    }
    return ToClip("MMMusic", b);
}

// Gameplay: A minor at 140 bpm, four bars; kick on one and three, offbeat
// hats, pulsing octave bass and a short riff.
std::shared_ptr<platform::AudioClip> GameplayLoop() {
    const long beat = std::lround(kRate * 60.0 / 140.0);
    const long eighth = beat / 2;
    // The size comes from the truncated eighth, not from beat: 32 eighths then fill the buffer
    // exactly even when beat is odd, leaving no gap at the loop point.
    Buffer b(static_cast<int>(eighth * 32), true);
    const int roots[4] = {45, 41, 48, 43};  // A2 F2 C3 G2
    const int riff[8] = {69, 72, 76, 72, 74, 72, 71, 67};
    uint32_t seed = 0x9e3779b9u;
    for (int bar = 0; bar < 4; ++bar) {
        for (int e = 0; e < 8; ++e) {
            const long at = (bar * 8 + e) * eighth;
            b.Note(at, eighth, MidiToHz(roots[bar] + (e % 2 ? 12 : 0)), 0.3, Wave::Square, 5.0);
            if (e % 4 == 0) b.Kick(at, 0.6);
            if (e % 2 == 1) b.Noise(at, eighth / 2, 0.25, 40.0, seed);
            // Bars 0 and 2 play the whole riff, bars 1 and 3 only its first half. Bar 3 is raised
            // two semitones, so its first note is 71 instead of 69.
            if (bar % 2 == 0 || e < 4) b.Note(at, eighth, MidiToHz(riff[e] + (bar == 3 ? 2 : 0)), 0.14, Wave::Triangle, 4.0);
        }
    }
    return ToClip("GPMusic", b);
}

std::shared_ptr<platform::AudioClip> Click() {
    Buffer b(static_cast<int>(Seconds(0.05)));
    // A decay of 60 per second leaves about 5% of the tone (e to the -3) when the clip ends at
    // 0.05 s.
    b.Note(0, Seconds(0.05), 1400, 0.6, Wave::Sine, 60.0, 10);
    uint32_t seed = 7;
    b.Noise(0, Seconds(0.01), 0.3, 300.0, seed);
    return ToClip("BTNClickSFX", b);
}

std::shared_ptr<platform::AudioClip> Typing() {
    Buffer b(static_cast<int>(Seconds(0.03)));
    uint32_t seed = 12345;
    b.Noise(0, Seconds(0.03), 0.8, 150.0, seed);
    b.Note(0, Seconds(0.03), 2600, 0.15, Wave::Sine, 120.0, 5);
    return ToClip("TypingSoundSFX", b);
}

std::shared_ptr<platform::AudioClip> GameOver() {
    Buffer b(static_cast<int>(Seconds(1.4)));
    const int notes[3] = {67, 64, 60};  // G4 E4 C4, then a low held C3
    for (int i = 0; i < 3; ++i) b.Note(Seconds(0.22 * i), Seconds(0.22), MidiToHz(notes[i]), 0.4, Wave::Square, 3.0);
    // The third short note ends at 0.66 s, where this held pair enters, and 0.66 + 0.74 fills the
    // 1.4 s clip. A sample of rounding past the end would be dropped by Add.
    b.Note(Seconds(0.66), Seconds(0.74), MidiToHz(48), 0.45, Wave::Triangle, 2.5, 300);
    b.Note(Seconds(0.66), Seconds(0.74), MidiToHz(55), 0.2, Wave::Sine, 2.5, 300);
    return ToClip("GameOverSFX", b);
}

std::shared_ptr<platform::AudioClip> Complete() {
    Buffer b(static_cast<int>(Seconds(1.0)));
    const int notes[4] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        const long at = Seconds(0.1 * i);
        // Each note rings until the clip ends, so the four pile up into a chord; the slower decay
        // of the last lets it outlast the others.
        b.Note(at, Seconds(1.0) - at, MidiToHz(notes[i]), 0.3, Wave::Square, i == 3 ? 2.5 : 6.0);
    }
    return ToClip("GameCmpltSFX", b);
}

std::shared_ptr<platform::AudioClip> Scream() {
    const long length = Seconds(0.9);
    Buffer b(static_cast<int>(length));
    double phase = 0;
    uint32_t seed = 99;
    for (long i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Rise, hold with a fast waver, fall away.
        const double contour = t < 0.15 ? 600 + 4000 * t : 1200 - 700 * std::max(0.0, t - 0.45);
        // The contour climbs from 600 to 1200 Hz in 0.15 s, holds until 0.45 s and sinks to 885 Hz
        // at 0.9 s. The waver moves it by 4% either way, nine times a second.
        const double hz = contour * (1.0 + 0.04 * std::sin(kTwoPi * 9.0 * t));
        phase += hz / kRate;
        // Fades in over the first 1/30 s and out over the last 1/8 s, reaching 0 at the clip's 0.9
        // s end.
        const double env = std::min(1.0, t * 30.0) * std::min(1.0, (0.9 - t) * 8.0);
        const double p = phase - std::floor(phase);
        b.Add(i, env * 0.5 * (2.0 * p - 1.0));  // sawtooth: harsh like a voice strained
    }
    b.Noise(0, length, 0.15, 2.0, seed);
    return ToClip("ScreamSoundSFX", b);
}

std::shared_ptr<platform::AudioClip> Purchase() {
    Buffer b(static_cast<int>(Seconds(0.5)));
    b.Note(0, Seconds(0.5), MidiToHz(83), 0.35, Wave::Sine, 8.0, 20);             // B5
    b.Note(Seconds(0.08), Seconds(0.42), MidiToHz(88), 0.4, Wave::Sine, 5.0, 20);  // E6
    // 2.76 is not a whole multiple of the note, which gives the metallic ring; its decay of 12
    // against 5 makes it die away first.
    b.Note(Seconds(0.08), Seconds(0.42), MidiToHz(88) * 2.76, 0.08, Wave::Sine, 12.0, 20);  // bell partial
    return ToClip("PurchaseSFX", b);
}

}  // namespace

// Every call synthesizes all eight clips again, so a caller that needs them twice should keep the
// result.
SynthClips SynthClips::Make() {
    SynthClips c;
    c.MMMusic = MenuLoop();
    c.GPMusic = GameplayLoop();
    c.BTNClickSFX = Click();
    c.GameOverSFX = GameOver();
    c.GameCmpltSFX = Complete();
    c.ScreamSoundSFX = Scream();
    c.TypingSoundSFX = Typing();
    c.PurchaseSFX = Purchase();
    return c;
}

// Each table row pairs a clip with the manager field that receives it. A clip added to Make also
// needs a row here, or the manager's field keeps its old value.
void SynthClips::AssignTo(GTSoundManager& manager) const {
    using Clip = std::shared_ptr<platform::AudioClip>;
    // The manager's clip fields carry the clips' own names.
    static constexpr std::pair<Clip SynthClips::*, Clip GTSoundManager::*> kFields[] = {
        {&SynthClips::MMMusic, &GTSoundManager::MMMusic},
        {&SynthClips::GPMusic, &GTSoundManager::GPMusic},
        {&SynthClips::BTNClickSFX, &GTSoundManager::BTNClickSFX},
        {&SynthClips::GameOverSFX, &GTSoundManager::GameOverSFX},
        {&SynthClips::GameCmpltSFX, &GTSoundManager::GameCmpltSFX},
        {&SynthClips::ScreamSoundSFX, &GTSoundManager::ScreamSoundSFX},
        {&SynthClips::TypingSoundSFX, &GTSoundManager::TypingSoundSFX},
        {&SynthClips::PurchaseSFX, &GTSoundManager::PurchaseSFX},
    };
    for (const auto& [clip, field] : kFields) manager.*field = this->*clip;
}

// Both button fields point to the same clip object, so a change to its samples would be heard on
// either button.
void SynthClips::AssignTo(SoundController& controller) const {
    controller.bgMainMenu = MMMusic;
    controller.bgGameplay = GPMusic;
    controller.normalBtn = BTNClickSFX;
    controller.playBtn = BTNClickSFX;
    controller.success = GameCmpltSFX;
}

}  // namespace frontend
