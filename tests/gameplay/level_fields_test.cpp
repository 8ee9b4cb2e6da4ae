// The level-file fields that place the city's traffic and the tutorial zones.
#include <gtest/gtest.h>

#include "scenes/level_file.h"

namespace citybus::test {
namespace {

// Checks how the level-file parser reads the traffic and zone fields. Each test splices a fragment
// of fields in front of one fixed, valid leg, parses the result and looks at the returned level or
// the collected diagnostics, so that a complaint can only come from the fragment.
constexpr const char* kLeg =
    R"("levelthing": [{"Player": [0, 0, 0], "StartingPoint": [0, 0, 0], "ParkingPoint": [0, 0, 30]}])";

// The comma is added only when there are fields, since "{, ..." would not be valid JSON. The file
// name passed here is the prefix of each expected message.
scenes::LevelDef Parse(const std::string& fields, std::vector<scenes::LevelDiagnostic>& out) {
    return scenes::ParseLevelFile("{" + fields + (fields.empty() ? "" : ", ") + kLeg + "}", "level_09.json", out);
}

TEST(LevelFields, TrafficAndZonesAreReadWithTheirDefaults) {
    std::vector<scenes::LevelDiagnostic> out;
    scenes::LevelDef plain = Parse("", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(plain.trafficVehicles, 30);
    EXPECT_EQ(plain.trafficPedestrians, 60);
    // Only the sum of the default weights is fixed here; their split between the kinds may change
    // without failing the test.
    EXPECT_EQ(plain.trafficMix.car + plain.trafficMix.bus + plain.trafficMix.bike, 5);
    EXPECT_TRUE(plain.zones.empty());

    scenes::LevelDef set = Parse(R"("trafficVehicles": 40, "trafficPedestrians": 10,
        "trafficMix": {"bike": 3, "car": 1},
        "zones": [{"tag": "Touchpoint", "position": [3, 0, -30], "rotation": [0, 90, 0], "size": [12, 4, 4]},
                  {"tag": "tagjump", "position": [1, 0, 2]}])",
                                 out);
    // The message is built only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(out.empty()) << out.front().message;
    EXPECT_EQ(set.trafficVehicles, 40);
    EXPECT_EQ(set.trafficPedestrians, 10);
    EXPECT_EQ(set.trafficMix.bike, 3);
    EXPECT_EQ(set.trafficMix.car, 1);
    EXPECT_EQ(set.trafficMix.bus, 0) << "an absent kind does not turn up";
    ASSERT_EQ(set.zones.size(), 2u);
    EXPECT_EQ(set.zones[0].tag, "Touchpoint");
    EXPECT_EQ(set.zones[0].pose.rotation, glm::vec3(0, 90, 0));
    EXPECT_EQ(set.zones[0].size, glm::vec3(12, 4, 4));
    // The second zone gives no size and so gets the default.
    EXPECT_EQ(set.zones[1].size, glm::vec3(8, 4, 8));
}

TEST(LevelFields, MalformedTrafficAndZonesNameTheField) {
    // The last case, 1e39, is a valid double but above the float maximum of about 3.4e38.
    const std::pair<const char*, const char*> cases[] = {
        {R"("trafficMix": {"car": 0})", "level_09.json: trafficMix: every weight is 0"},
        {R"("trafficMix": {"tram": 1, "car": 1})", "level_09.json: trafficMix.tram: unknown field"},
        {R"("trafficMix": 3)", "level_09.json: trafficMix: expected"},
        {R"("trafficVehicles": -1)", "level_09.json: trafficVehicles: expected a whole number"},
        {R"("zones": [{"position": [0, 0, 0]}])", "level_09.json: zones[0].tag: missing"},
        {R"("zones": [{"tag": "tagpunch", "position": [0, 0, 0], "size": [1, 2]}])",
         "level_09.json: zones[0].size: expected an array of 3 numbers"},
        {R"("zones": [{"tag": "tagpunch", "position": [1e39, 0, 0]}])",
         "level_09.json: zones[0].position: expected an array of 3 numbers within the float range"},
    };
    for (auto [fields, expected] : cases) {
        std::vector<scenes::LevelDiagnostic> out;
        Parse(fields, out);
        bool found = false;
        // rfind with position 0 matches only at the start, so an expected text may be just the
        // beginning of a message, and other diagnostics may stand beside it.
        for (const auto& d : out) found = found || d.message.rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << fields;
    }
}

}  // namespace
}  // namespace citybus::test
