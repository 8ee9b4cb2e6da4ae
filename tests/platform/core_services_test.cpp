// Headless audio time keeping, the log line format and application
// notifications.
#include <chrono>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/debug.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

// Makes a silent clip with one sample per millisecond. Clip(0.5f) holds 500 zeros at 1000 samples
// a second, so its length alone decides when playback ends.
std::shared_ptr<AudioClip> Clip(float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = 1000;
    c->samples.assign(static_cast<size_t>(seconds * 1000), 0);
    return c;
}

class HeadlessAudio : public citybus::test::EngineTest {
protected:
    // Set by the scene builder in SetUp, so it is null until then. The tests use it through a
    // plain pointer and never delete it.
    AudioSource* source = nullptr;
    void SetUp() override {
        engine.BuildScene("S", [&](Scene&) { source = GameObject::Create("Speaker")->AddComponent<AudioSource>(); });
    }
    // The listener's pause is static and outlives the fixture. Clearing it here keeps a test that
    // stops early from leaving the next one with a halted audio clock.
    void TearDown() override { AudioListener::SetPause(false); }
};

TEST_F(HeadlessAudio, AStartedClipPlaysForItsLengthAndLoopsUntilStopped) {
    source->clip = Clip(1.0f);
    source->Play();
    // 0.9 s falls short of the one-second clip; the further 0.2 s makes 1.1 s and passes its end.
    RunSeconds(0.9);
    EXPECT_TRUE(source->isPlaying());
    RunSeconds(0.2);
    EXPECT_FALSE(source->isPlaying());

    source->loop = true;
    source->Play();
    RunSeconds(3.3);
    EXPECT_TRUE(source->isPlaying());
    // 3.3 s into a looping one-second clip is three whole rounds and 0.3 s of the fourth. The
    // tolerance leaves room for time advancing in whole frames.
    EXPECT_NEAR(source->time(), 0.3, 0.05);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(HeadlessAudio, PausesStopTheClockAndTimeScaleDoesNot) {
    source->clip = Clip(1.0f);
    source->Play();
    Time::SetTimeScale(0);  // a paused game still plays its sounds
    RunSeconds(0.5);
    AudioListener::SetPause(true);
    RunSeconds(5);
    AudioListener::SetPause(false);
    // Half a second has been played. Had the five paused seconds counted, the one-second clip
    // would have ended by now.
    EXPECT_TRUE(source->isPlaying());
    source->Pause();
    RunSeconds(5);
    // A source paused by itself reports that it is not playing, yet it keeps its position for
    // UnPause.
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    // About 0.5 s of the clip is left after both pauses, so 0.6 s runs past its end.
    RunSeconds(0.6);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(HeadlessAudio, OneShotsCountAsPlaying) {
    // No clip is assigned to the source here, so isPlaying has to take account of the one-shot
    // itself.
    source->PlayOneShot(Clip(0.5f));
    EXPECT_TRUE(source->isPlaying());
    RunSeconds(0.6);
    EXPECT_FALSE(source->isPlaying());
}

TEST(LogFormat, FileLinesCarryUtcMillisecondsLevelAndTheExactMessage) {
    using namespace std::chrono;
    EXPECT_EQ(FormatIsoUtc(system_clock::time_point(milliseconds(0))), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(FormatIsoUtc(system_clock::time_point(milliseconds(1798027528123))), "2026-12-23T12:05:28.123Z");

    citybus::test::TempDir dir;
    const std::string path = dir.File("log.txt").string();
    {
        // The inner block removes the sink and drops the test's reference to it before the file is
        // opened for reading.
        auto file = std::make_shared<FileLogSink>(path);
        Debug::AddSink(file);
        Debug::Log("QXLogsManager: QXAdsManager: Banner loaded");
        Debug::LogWarning("  spaced  ");
        Debug::LogError("bad thing");
        // A server's text may hold line breaks and terminal controls: it
        // stays one line and adds none of its own.
        Debug::Log("AllJsonData: {\n\t\"a\": 1\r\n}\n2026-12-23T12:05:28.123Z E forged\x1b[2J\x7f\\n");
        // Text stays text (UTF-8 is kept); bytes that are not text are shown.
        Debug::Log("caf\xc3\xa9 \xe2\x80\xa6 \x89PNG \xc3 \xed\xa0\x80");
        Debug::RemoveSink(file);
    }
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // Five calls must give five lines; a raw line break let through from the fourth message would
    // add more. It is an ASSERT because the loop below indexes up to 4.
    ASSERT_EQ(lines.size(), 5u);
    // Line breaks, escape and delete characters turn into visible escapes, while the tab is kept.
    // A backslash already in the text is not doubled. In the last message \xc3 lacks its
    // continuation byte and \xed\xa0\x80 encodes a surrogate, so neither is valid UTF-8 and each
    // byte is shown.
    const std::pair<char, std::string> expected[] = {
        {'I', "QXLogsManager: QXAdsManager: Banner loaded"},
        {'W', "  spaced  "},
        {'E', "bad thing"},
        {'I', "AllJsonData: {\\n\t\"a\": 1\\r\\n}\\n2026-12-23T12:05:28.123Z E forged\\x1b[2J\\x7f\\n"},
        {'I', "caf\xc3\xa9 \xe2\x80\xa6 \\x89PNG \\xc3 \\xed\\xa0\\x80"}};
    for (size_t i = 0; i < 5; ++i) {
        // 2026-12-23T11:55:28.123Z I message
        ASSERT_GE(lines[i].size(), 27u);
        // The time stamp fills columns 0 to 23, the level letter stands at 25 and the message
        // starts at 27. An empty message would still give 27 characters, which is the bound
        // asserted above.
        EXPECT_EQ(lines[i][10], 'T');
        EXPECT_EQ(lines[i][19], '.');
        EXPECT_EQ(lines[i][23], 'Z');
        EXPECT_EQ(lines[i][25], expected[i].first);
        EXPECT_EQ(lines[i].substr(27), expected[i].second);
    }
}

// Puts the notifications into one list, so that their order and any repeats can be compared as
// well as their arrival.
class PauseProbe : public Behaviour {
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

TEST_F(HeadlessAudio, ApplicationNotificationsReachActiveEnabledBehaviours) {
    PauseProbe *live = nullptr, *off = nullptr;
    engine.BuildScene("N", [&](Scene&) {
        live = GameObject::Create("Live")->AddComponent<PauseProbe>();
        off = GameObject::Create("Off")->AddComponent<PauseProbe>();
        // Only the component is disabled and its object stays active, so an empty list shows that
        // the component's own flag is respected.
        off->SetEnabled(false);
    });
    engine.NotifyApplicationPause(true);
    engine.NotifyApplicationPause(false);
    engine.NotifyApplicationQuit();
    EXPECT_EQ(live->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(off->seen.empty());
}

}  // namespace
