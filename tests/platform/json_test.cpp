/*
 * Checks how JSON text is parsed and read through light views of its values. JsonDocument::Parse
 * yields either a valid document or an error text, and Root() hands out a JsonValue from which
 * further lookups give more views. Lookups that find nothing give a null view instead of failing,
 * so chains need no checks between steps. The tables pin down the exact conversions to text,
 * integer, float and bool, and when the caller's default is used instead.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::JsonDocument;
using platform::JsonValue;

// Returns a view although the document is local and ends here, which works only because a view
// keeps its document alive. Bad text is reported and yields a view that does not exist.
JsonValue ParseValue(const std::string& text) {
    const auto document = JsonDocument::Parse(text);
    EXPECT_TRUE(document.IsValid()) << text << ": " << document.Error();
    return document.Root();
}

// Collects the names in the order in which Members() gives them, with no sorting, so the tests can
// check that order.
std::vector<std::string> Keys(const JsonValue& value) {
    std::vector<std::string> keys;
    for (const auto& [key, member] : value.Members()) keys.push_back(key);
    return keys;
}

TEST(Json, MembersKeepDocumentOrder) {
    const auto root = ParseValue(R"({"z": 1, "a": {"Level5": {}, "MainMenuPlay": {}, "HomeBtn": {}}, "m": [3, 2, 1],
                                     "z": 9})");
    // Sorted keys would read a, m, z. The second z in the text adds no fourth name.
    EXPECT_EQ(Keys(root), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(Keys(root["a"]), (std::vector<std::string>{"Level5", "MainMenuPlay", "HomeBtn"}));
    EXPECT_EQ(root["z"].AsInt(), 9);  // a repeated name keeps its place, its last value wins

    const auto members = root.Members();
    ASSERT_EQ(members.size(), 3u);
    // Members can be reached by position too: 1 is "a" and 2 is "m".
    EXPECT_TRUE(members[1].value.IsObject());
    EXPECT_EQ(members[2].value[0].AsInt(), 3);
    EXPECT_EQ(members[2].value.Size(), 3u);
    EXPECT_EQ(root["m"].Elements().back().AsInt(), 1);
}

TEST(Json, MissingMembersAndElementsAreNullViews) {
    const auto root = ParseValue(R"({"list": [1, null], "obj": {"k": "v"}, "n": null})");
    // Covers the ways a lookup can miss: a wrong name, an index past the end, the wrong kind of
    // container and a value that is no container. The last row shows that a missing view can
    // itself be looked into again and again.
    const std::vector<std::pair<const char*, JsonValue>> missing = {
        {"absent key", root["absent"]},
        {"key is case-sensitive", root["LIST"]},
        {"index past the end", root["list"][2]},
        {"index into an object", root["obj"][0]},
        {"key into an array", root["list"]["k"]},
        {"key into a string", root["obj"]["k"]["x"]},
        {"chain through missing", root["a"]["b"][7]["c"]},
    };
    for (const auto& [what, value] : missing) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(value.Exists());
        EXPECT_TRUE(value.IsNull());
        EXPECT_FALSE(value.IsObject() || value.IsArray() || value.IsString() || value.IsBool() || value.IsNumber());
        EXPECT_EQ(value.Text(), "");
        EXPECT_EQ(value.Size(), 0u);
        EXPECT_TRUE(value.Members().empty());
        // The caller's default comes back unchanged; -4 and true are picked because they differ
        // from an ordinary zero or false.
        EXPECT_EQ(value.AsInt(-4), -4);
        EXPECT_TRUE(value.AsBool(true));
    }
    // An explicit null is there but null; an absent member is not there.
    EXPECT_TRUE(root["n"].Exists());
    // IsNull is true for an explicit null and for a missing member, so only Exists tells them
    // apart.
    EXPECT_TRUE(root["n"].IsNull());
    EXPECT_TRUE(root["list"][1].Exists());
}

TEST(Json, TextThatIsNotOneWholeDocumentGivesNoDocument) {
    // Parsing is strict: a trailing comma, a missing comma, a second document or single quotes
    // reject the whole text. The string with zero bytes needs its explicit length, and \x28 is not
    // a valid continuation after \xc3.
    const std::vector<std::string> bad = {
        "", "   ", "{", "{\"a\": 1,}", "[1 2]", "{} {}", "{\"a\": 1} trailing", "nul", "'single'",
        "{\"a\": tru}", "<html>404 Not Found</html>", std::string("\xff\xfe\x00\x01", 4),
        "\"bad utf8 \xc3\x28\"",
    };
    for (const auto& text : bad) {
        const auto document = JsonDocument::Parse(text);
        EXPECT_FALSE(document.IsValid()) << text;
        EXPECT_FALSE(document.Error().empty()) << text;
        EXPECT_FALSE(document.Root().Exists()) << text;
        // Even after a failed parse the root can be read, and gives empty text.
        EXPECT_EQ(document.Root()["any"].Text(), "");
    }
    // A bare value is a whole document; a byte-order mark is allowed.
    EXPECT_TRUE(JsonDocument::Parse("42").IsValid());
    EXPECT_TRUE(JsonDocument::Parse("\xEF\xBB\xBF{\"a\": 1}").IsValid());
    EXPECT_TRUE(JsonDocument::Parse("{\"a\": 1}").Error().empty());
}

TEST(Json, TextOfEachKindOfValue) {
    // Integers keep every digit up to the unsigned 64-bit maximum. Other numbers drop needless
    // zeros, so 12.50 reads as 12.5 and 1.5e3 as 1500, while very large or small ones use an
    // exponent of at least two digits. Null, objects and arrays give empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("hello")", "hello"},
        {R"("")", ""},
        {R"("  padded ")", "  padded "},
        {R"("esc \"q\" \u00fc \n")", "esc \"q\" \xC3\xBC \n"},
        {R"("42")", "42"},
        {"true", "true"},
        {"false", "false"},
        {"42", "42"},
        {"-7", "-7"},
        {"0", "0"},
        {"-0", "0"},
        {"9223372036854775807", "9223372036854775807"},
        {"18446744073709551615", "18446744073709551615"},
        {"0.1", "0.1"},
        {"12.50", "12.5"},
        {"100.0", "100"},
        {"1.5e3", "1500"},
        {"-2.25", "-2.25"},
        {"3.14159265358979", "3.14159265358979"},
        {"1e21", "1e+21"},
        {"1e-7", "1e-07"},
        {"null", ""},
        {"{}", ""},
        {"[1]", ""},
    };
    for (const auto& [json, text] : cases) {
        // Wrapped in an array so each value is read as a member would be.
        EXPECT_EQ(ParseValue("[" + json + "]")[0].Text(), text) << json;
    }
}

TEST(Json, TypedReadsFallBackToTheDefault) {
    struct Case {
        const char* json;
        std::int32_t asInt;  // default -1
        float asFloat;       // default -1
        // Three states in one int: 1 and 0 are real values, -1 means that AsBool must return
        // whatever default it is given.
        int asBool;          // -1: the default
    };
    // AsInt cuts fractions toward zero, so 3.9 gives 3 and -3.9 gives -3, but a number outside 32
    // bits gives the default and does not wrap. A string must be a number as a whole: "2.5" works
    // as a float only, "12abc" as neither. For bools, strings are trimmed and case is ignored,
    // while the number 1 is not a bool.
    const std::vector<Case> cases = {
        {"5", 5, 5.0f, -1},
        {"-2147483648", INT32_MIN, -2147483648.0f, -1},
        {"2147483647", INT32_MAX, 2147483647.0f, -1},
        {"2147483648", -1, 2147483648.0f, -1},
        {"-2147483649", -1, -2147483649.0f, -1},
        {"3.9", 3, 3.9f, -1},
        {"-3.9", -3, -3.9f, -1},
        {"1e12", -1, 1e12f, -1},
        {R"("17")", 17, 17.0f, -1},
        {R"("2.5")", -1, 2.5f, -1},
        {R"("12abc")", -1, -1.0f, -1},
        {R"("")", -1, -1.0f, -1},
        {"true", -1, -1.0f, 1},
        {"false", -1, -1.0f, 0},
        {R"(" TRUE ")", -1, -1.0f, 1},
        {R"("False")", -1, -1.0f, 0},
        {R"("yes")", -1, -1.0f, -1},
        {"1", 1, 1.0f, -1},
        {"null", -1, -1.0f, -1},
        {"[]", -1, -1.0f, -1},
    };
    for (const auto& c : cases) {
        const auto value = ParseValue(std::string("[") + c.json + "]")[0];
        EXPECT_EQ(value.AsInt(-1), c.asInt) << c.json;
        EXPECT_FLOAT_EQ(value.AsFloat(-1.0f), c.asFloat) << c.json;
        if (c.asBool < 0) {
            // Reading with both defaults proves that the answer comes from the default; one read
            // could match by chance.
            EXPECT_TRUE(value.AsBool(true)) << c.json;
            EXPECT_FALSE(value.AsBool(false)) << c.json;
        } else {
            // The default passed in is the opposite of the expected value, so falling back to it
            // would fail the check.
            EXPECT_EQ(value.AsBool(c.asBool == 0), c.asBool == 1) << c.json;
        }
    }
}

TEST(Json, AViewKeepsItsDocumentAlive) {
    JsonValue kept;
    {
        const auto document = JsonDocument::Parse(R"({"AdIDs": {"AdmobAppID": "ca-app-1"}})");
        // The document goes out of scope right after this, so the reads below work only if the
        // view shares ownership of the data.
        kept = document.Root()["AdIDs"];
    }
    // Here the document is a temporary that is gone at the end of the statement, and the view was
    // reached through two further lookups.
    const JsonValue fromTemporary = JsonDocument::Parse(R"({"k": ["x", "y"]})").Root()["k"][1];
    EXPECT_EQ(kept["AdmobAppID"].Text(), "ca-app-1");
    EXPECT_EQ(fromTemporary.Text(), "y");
}

}  // namespace
