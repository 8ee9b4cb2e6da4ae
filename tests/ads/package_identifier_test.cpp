// Which package identifiers from the server are used, how a rejected one is
// written to the log, and the name a click event carries.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ads/PackageIdentifier.h"

namespace {

// Tests three text functions that share no state: one accepts or rejects an identifier, one makes
// text printable and short for the log, and one cuts the name for a click event out of an address.
// EscapeForLog also labels failures for the rejected identifiers, because some of them hold
// control or non-ASCII bytes.
TEST(PackageIdentifier, AcceptsOnlyDottedAsciiSegmentsStartingWithALetter) {
    for (std::string_view id : {"com.a", "com.maker.game", "org.a_b.c2", "Com.Maker.Game_2", "a.b.c.d.e.f"})
        EXPECT_TRUE(ads::IsPackageIdentifier(id)) << id;
    // Four characters plus 251 make 255, the longest accepted length.
    const std::string atLimit = "com." + std::string(251, 'a');
    EXPECT_TRUE(ads::IsPackageIdentifier(atLimit));
    for (std::string_view id : {"", "com", "com.", ".com.a", "com..a", "com.1a", "1com.a", "_com.a", "com._a",
                                "com.a-b", "com.a/b", "../x", "com.a/../../b", "com.a?b=c", "com.a%2fb",
                                "javascript:x", "com.a b", "com.a\n", "com.\xc3\xa9t\xc3\xa9"})
        EXPECT_FALSE(ads::IsPackageIdentifier(id)) << ads::EscapeForLog(id);
    // The explicit length keeps the zero byte inside the view; without it the text would end at
    // "com.a", which is accepted.
    EXPECT_FALSE(ads::IsPackageIdentifier(std::string_view("com.a\0b", 7)));
    EXPECT_FALSE(ads::IsPackageIdentifier(atLimit + "a")) << "256 characters";
}

TEST(PackageIdentifier, LogFormEscapesAndCuts) {
    EXPECT_EQ(ads::EscapeForLog("com.a/../b"), "com.a/../b");
    EXPECT_EQ(ads::EscapeForLog("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(ads::EscapeForLog(std::string_view("x\n\r\0\x7f\xff", 6)), "x\\x0a\\x0d\\x00\\x7f\\xff");
    // Exactly 80 characters pass unmarked. In the last check 78 plus the four of "\x0a" would make
    // 82, so the escape is dropped whole.
    EXPECT_EQ(ads::EscapeForLog(std::string(80, 'a')), std::string(80, 'a'));
    EXPECT_EQ(ads::EscapeForLog(std::string(5000, 'a')), std::string(80, 'a') + "...");
    // An escape is never split by the cut.
    EXPECT_EQ(ads::EscapeForLog(std::string(78, 'a') + "\n"), std::string(78, 'a') + "...");
}

TEST(PackageIdentifier, ClickEventNameIsThePackagePartOfTheAddress) {
    const std::string store = "https://play.google.com/store/apps/details?id=";
    EXPECT_EQ(ads::PackageSuffixOf(store + "com.a.b"), "com.a.b");
    // The host's "google.com/" does not match, since a slash follows "com" there.
    EXPECT_EQ(ads::PackageSuffixOf(store + "net.maker.com.x"), "com.x") << "from the first \"com.\"";
    EXPECT_EQ(ads::PackageSuffixOf(store + "org.maker.game"), "org.maker.game");
    EXPECT_EQ(ads::PackageSuffixOf("https://example.org/page"), "https://example.org/page");
}

}  // namespace
