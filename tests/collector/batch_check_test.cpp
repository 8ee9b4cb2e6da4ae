// The check every event of a game's batch passes before anything of it is
// stored: members, types, lengths, a time within sane bounds; and what the
// collector reads from an event name.
#include <gtest/gtest.h>

#include "app/collector/collected_event.h"

namespace {

using app::collector::CollectedEvent;
using app::collector::ParseBatch;

// At 03:06:40 UTC, so the template's time of 10:00 the day before lies some 17 hours in the past,
// and the case dated 2026-04-26 lies more than two days ahead.
constexpr std::int64_t kNow = 1'777'000'000'000;  // 2026-04-24
const std::string kId = "0123456789abcdef0123456789abcdef";

// Builds one event as JSON text from valid defaults. A member whose quoted key occurs in `extra`
// loses its default, so `extra` replaces it instead of repeating it; `drop` leaves a member out.
// Thus Event("\"seq\":0") differs from a good event in seq alone, and a refusal can be put down to
// that one change.
std::string Event(const std::string& extra = "", const std::string& drop = "") {
    std::string e = "{";
    const std::vector<std::pair<std::string, std::string>> members = {
        {"install", "\"" + kId + "\""}, {"version", "\"0.1.0\""}, {"service", "\"platform\""},
        {"session", "\"" + kId + "\""}, {"seq", "1"}, {"time", "\"2026-04-23T10:00:00.123Z\""},
        {"event", "\"level-3-play\""}, {"number", "3"}};
    for (const auto& [key, value] : members) {
        // The key is sought with its quotes and colon, so an event name inside `extra` that merely
        // contains a word like number drops nothing.
        if (key == drop || extra.find("\"" + key + "\":") != std::string::npos) continue;
        e += "\"" + key + "\":" + value + ",";
    }
    e += extra;
    // With an empty `extra` the last default leaves its comma behind, which JSON forbids;
    // otherwise that comma separates the defaults from `extra`.
    if (e.back() == ',') e.pop_back();
    return e + "}";
}

TEST(BatchCheck, AWellFormedBatchIsReadWhole) {
    // The second event has its own seq and no number, to show that number may be absent.
    const auto batch = ParseBatch("[" + Event() + "," + Event("\"seq\":2,\"event\":\"rateus-yes\"", "number") + "]", kNow);
    ASSERT_EQ(batch.error, "");
    ASSERT_EQ(batch.events.size(), 2u);
    const CollectedEvent& e = batch.events[0];
    EXPECT_EQ(e.install, kId);
    EXPECT_EQ(e.version, "0.1.0");
    EXPECT_EQ(e.service, "platform");
    EXPECT_EQ(e.seq, 1);
    EXPECT_EQ(e.Time(), "2026-04-23T10:00:00.123Z");
    EXPECT_EQ(e.number, 3);
    EXPECT_EQ(e.Level(), 3);
    EXPECT_FALSE(batch.events[1].number.has_value());
    // An empty array is a valid batch with no events, not an error.
    EXPECT_TRUE(ParseBatch("[]", kNow).error.empty());
}

TEST(BatchCheck, AnOlderGameWithoutInstallOrVersionIsTakenAndAnUnknownMemberPassedOver) {
    const auto batch = ParseBatch("[" + Event("\"futureMember\":{\"a\":1}", "install") + "]", kNow);
    ASSERT_EQ(batch.error, "");
    // A missing install is read as the empty string, which is how the stores mark events of such
    // games.
    EXPECT_EQ(batch.events[0].install, "");
    EXPECT_TRUE(ParseBatch("[" + Event("", "version") + "]", kNow).error.empty());
}

TEST(BatchCheck, AnyMalformedEventRefusesTheWholeBatchWithItsReason) {
    struct Case {
        std::string body, reason;
    };
    // One byte more than an event name may have.
    const std::string big(256, 'x');
    // Each reason is a part of the expected message. Several rows sit right at a limit: the
    // install of 33 digits fails on length, 18446744073709551615 fits an unsigned 64-bit number
    // but not a signed one, 2026 has no 29 February, and 2019-12-31T23:59:59.999Z is a millisecond
    // too early. A null number is refused although a missing one is fine.
    const std::vector<Case> cases = {
        {"[{\"service\":", "not JSON"},
        {"{\"events\":[]}", "not a JSON array"},
        {"[\"level-1-play\"]", "event 0: is not a JSON object"},
        {"[" + Event("", "session") + "]", "\"session\" is missing"},
        {"[" + Event("\"session\":\"ABCDEF\"") + "]", "\"session\" must be 32 lowercase hex digits"},
        {"[" + Event("\"install\":\"" + kId + "0\"") + "]", "\"install\" must have 1 to 32 bytes"},
        {"[" + Event("\"install\":\"0123456789ABCDEF0123456789abcdef\"") + "]", "\"install\" must be 32 lowercase hex"},
        {"[" + Event("\"seq\":\"1\"") + "]", "\"seq\" must be a whole number"},
        {"[" + Event("\"seq\":1.5") + "]", "\"seq\" must be a whole number"},
        {"[" + Event("\"seq\":0") + "]", "\"seq\" must be from 1"},
        {"[" + Event("\"seq\":18446744073709551615") + "]", "\"seq\" is out of range"},
        {"[" + Event("\"number\":null") + "]", "\"number\" must be a whole number"},
        {"[" + Event("\"event\":\"" + big + "\"") + "]", "\"event\" must have 1 to 255 bytes"},
        {"[" + Event("\"event\":\"\"") + "]", "\"event\" must have 1 to 255 bytes"},
        {"[" + Event("\"event\":\"a\\nb\"") + "]", "\"event\" holds a control character"},
        {"[" + Event("\"version\":7") + "]", "\"version\" must be a text"},
        {"[" + Event("\"time\":\"2026-04-23 10:00:00\"") + "]", "\"time\" must be a UTC time"},
        {"[" + Event("\"time\":\"2026-02-29T10:00:00.000Z\"") + "]", "\"time\" must be a UTC time"},
        {"[" + Event("\"time\":\"2019-12-31T23:59:59.999Z\"") + "]", "is not within 2020-01-01"},
        {"[" + Event("\"time\":\"2026-04-26T10:00:00.000Z\"") + "]", "is not within 2020-01-01"},
        {"[" + Event() + "," + Event("\"service\":5") + "]", "event 1: \"service\" must be a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 200));
        const auto batch = ParseBatch(c.body, kNow);
        EXPECT_NE(batch.error.find(c.reason), std::string::npos) << batch.error;
        // This matters most in the last row, where event 0 is good and is still not handed back,
        // because event 1 fails.
        EXPECT_TRUE(batch.events.empty());
    }
    std::string many = "[";
    // 1001 events are one over the limit; the comma goes before each event but the first.
    for (int i = 0; i < 1001; ++i) many += (i ? "," : "") + Event();
    EXPECT_NE(ParseBatch(many + "]", kNow).error.find("more than 1000 events"), std::string::npos);
}

TEST(BatchCheck, OnlyTheThreeLevelEventsOfLevelsOneToTwentyCarryALevel) {
    // Level 0 stands for no level. The near misses are a number outside 1 to 20, a leading zero,
    // no digits, "fail" for "failed", and text before or after the pattern.
    const std::vector<std::pair<std::string, int>> cases = {
        {"level-1-play", 1},      {"level-20-complete", 20}, {"level-7-failed", 7}, {"level-21-play", 0},
        {"level-0-play", 0},      {"level-01-play", 0},      {"level-3-fail", 0},   {"level--play", 0},
        {"level-3-play-x", 0},    {"player-3-selected", 0},  {"level-3", 0},
    };
    for (const auto& [name, level] : cases) {
        CollectedEvent e;
        e.event = name;
        EXPECT_EQ(e.Level(), level) << name;
    }
}

}  // namespace
