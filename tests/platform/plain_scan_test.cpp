#include "platform/json/plain_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/sax_recorder.h"

namespace {

using platform::PlainScan;
using platform::ScanPlainJson;

using Recorder = citybus::test::SaxRecorder;

struct Case {
    const char* text;
    PlainScan expected;
};

// Wherever the quick pass is sure, it must hand over what nlohmann's parser
// does and end as it ends; where it is not, the caller asks nlohmann.
void ExpectLikeNlohmann(const std::string& text, PlainScan expected, int refuseAt = -1) {
    Recorder quick(refuseAt), full(refuseAt);
    const PlainScan scan = ScanPlainJson(text, quick);
    EXPECT_EQ(scan, expected) << text;
    const bool parsed = nlohmann::json::sax_parse(text, &full);
    if (scan == PlainScan::Unsure) return;
    EXPECT_EQ(quick.events, full.events) << text;
    EXPECT_EQ(scan == PlainScan::Done, parsed) << text;
}

TEST(PlainScan, PlainTextGivesNlohmannsEvents) {
    const Case cases[] = {
        {R"({"AllEnabled": "true", "AdIDs": {"UnityAppID": "4718265"}, "Network": ["Admob", "Unity"]})", PlainScan::Done},
        {"{}", PlainScan::Done},
        {"[]", PlainScan::Done},
        {" \t\r\n{ \"a\" : [ ] , \"b\" : { } }\n", PlainScan::Done},
        {R"([true, false, null, 0, 7, 123456789012345678, "", "~ !#$%&'()*+,-./:;<=>?@[]^_`{|}"])", PlainScan::Done},
        {R"({"a": {"a": {"a": [[[{"z": [1, {"y": null}]}]]]}}})", PlainScan::Done},
        {R"({"a": 1, "a": 2})", PlainScan::Done},  // repeated names are the handler's to judge
        {R"("bare")", PlainScan::Done},
        {"42", PlainScan::Done},
    };
    for (const Case& c : cases) ExpectLikeNlohmann(c.text, c.expected);
}

TEST(PlainScan, AnythingElseIsLeftToNlohmann) {
    const Case cases[] = {
        {R"({"a": "line\nbreak"})", PlainScan::Unsure},      // an escape
        {"{\"a\": \"caf\xC3\xA9\"}", PlainScan::Unsure},      // UTF-8
        {"{\"a\": \"tab\there\"}", PlainScan::Unsure},        // a raw control character (invalid)
        {"{\"a\": \"del\x7F\"}", PlainScan::Unsure},
        {"\xEF\xBB\xBF{}", PlainScan::Unsure},                // a byte-order mark
        {R"({"a": -1})", PlainScan::Unsure},
        {R"({"a": 1.5})", PlainScan::Unsure},
        {R"({"a": 1e3})", PlainScan::Unsure},
        {R"({"a": 1E3})", PlainScan::Unsure},
        {R"({"a": 01})", PlainScan::Unsure},                  // invalid
        {R"({"a": 1234567890123456789})", PlainScan::Unsure},
        {R"({"a": 12x})", PlainScan::Unsure},
        {"", PlainScan::Unsure},
        {"   ", PlainScan::Unsure},
        {"{", PlainScan::Unsure},
        {R"({"a" 1})", PlainScan::Unsure},
        {R"({"a": 1,})", PlainScan::Unsure},
        {R"({"a": 1]})", PlainScan::Unsure},
        {R"([1 2])", PlainScan::Unsure},
        {R"({1: 2})", PlainScan::Unsure},
        {R"({"a": tru})", PlainScan::Unsure},
        {R"({"a": truex})", PlainScan::Unsure},
        {R"({"a": nul})", PlainScan::Unsure},
        {R"({"a": "open)", PlainScan::Unsure},
        {"{} {}", PlainScan::Unsure},                         // text after the value
        {"{} x", PlainScan::Unsure},
        {"{\"a\": 1 // note\n}", PlainScan::Unsure},          // comments are not JSON
    };
    for (const Case& c : cases) ExpectLikeNlohmann(c.text, c.expected);
}

TEST(PlainScan, StopsWhereTheHandlerRefuses) {
    const std::string text = R"({"a": [true, "x", 3], "b": {}, "c": null})";
    Recorder all;
    ASSERT_EQ(ScanPlainJson(text, all), PlainScan::Done);
    // Refusing each event in turn: the pass stops there, as nlohmann's does.
    for (int at = 0; at < static_cast<int>(all.events.size()); ++at) ExpectLikeNlohmann(text, PlainScan::Stopped, at);
    // A refusal before the text turns out to be broken is still a stop.
    ExpectLikeNlohmann(R"({"a": [} oops)", PlainScan::Stopped, 2);
}

}  // namespace
