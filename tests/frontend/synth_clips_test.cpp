/*
 * Checks the generated sound clips as data, without playing them: each must exist, carry its own
 * name, share one mono format, last a plausible time for its use and reach a good level below full
 * scale. The two music clips must also join end to start without a jump.
 */
#include "frontend/SynthClips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using frontend::SynthClips;

TEST(SynthClips, EveryClipIsAudibleUnclippedAndOfItsKind) {
    const SynthClips clips = SynthClips::Make();
    struct Case {
        std::shared_ptr<platform::AudioClip> clip;
        const char* name;
        // Both bounds are in seconds and inclusive.
        float minSeconds, maxSeconds;
    };
    const std::vector<Case> cases = {
        {clips.MMMusic, "MMMusic", 5, 20},
        {clips.GPMusic, "GPMusic", 5, 20},
        {clips.BTNClickSFX, "BTNClickSFX", 0.01f, 0.2f},
        {clips.TypingSoundSFX, "TypingSoundSFX", 0.01f, 0.1f},
        {clips.GameOverSFX, "GameOverSFX", 0.5f, 2},
        {clips.GameCmpltSFX, "GameCmpltSFX", 0.5f, 2},
        {clips.ScreamSoundSFX, "ScreamSoundSFX", 0.3f, 2},
        {clips.PurchaseSFX, "PurchaseSFX", 0.2f, 1},
    };
    for (const auto& c : cases) {
        // Stops the test here on a missing clip, since the lines below dereference it.
        ASSERT_TRUE(c.clip) << c.name;
        EXPECT_EQ(c.clip->name, c.name);
        EXPECT_EQ(c.clip->sampleRate, SynthClips::kSampleRate);
        EXPECT_EQ(c.clip->channels, 1);
        EXPECT_GE(c.clip->length(), c.minSeconds) << c.name;
        EXPECT_LE(c.clip->length(), c.maxSeconds) << c.name;
        int peak = 0;
        // The samples are widened to int, so -32768 gives a peak of 32768 and fails the upper
        // limit just as 32767 does.
        for (int16_t s : c.clip->samples) peak = std::max(peak, std::abs(int{s}));
        EXPECT_GT(peak, 16000) << c.name << " is too quiet";
        EXPECT_LT(peak, 32767) << c.name << " clips";
    }
    // A loop joins without a jump: its last sample leads into its first.
    for (const auto& loop : {clips.MMMusic, clips.GPMusic})
        EXPECT_LT(std::abs(loop->samples.back() - loop->samples.front()), 4000) << loop->name;
}

}  // namespace
