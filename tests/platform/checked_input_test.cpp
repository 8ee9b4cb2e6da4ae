/*
 * Runs one table of strings through both number parsers over the same range, then reads from a
 * temporary directory to pin down the status text. Refused text comes back as an empty optional.
 * The file reader returns an empty string on success and a reason otherwise, and hands the
 * contents back through its second argument.
 */
#include "platform/app/checked_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using platform::ParseDecimal;
using platform::ParseWholeNumber;

TEST(CheckedInput, NumbersArePlainDecimalAndInRange) {
    struct Case {
        const char* text;
        std::optional<double> decimal;       // ParseDecimal(text, -10, 100)
        std::optional<std::int64_t> whole;   // ParseWholeNumber(text, -10, 100)
    };
    // 100 passes and 100.5 does not, so the upper bound itself is allowed. "0x10" and "1e2" would
    // be 16 and 100, both in range, so they are refused for their notation. "5." is a decimal but
    // not a whole number.
    const std::vector<Case> cases = {
        {"30", 30, 30},
        {"0", 0, 0},
        {"-3", -3, -3},
        {"0.25", 0.25, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"5.", 5, std::nullopt},
        {"100", 100, 100},
        {"100.5", std::nullopt, std::nullopt},  // above the range
        {"-11", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"+5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1e2", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},  // beyond 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDecimal(c.text, -10, 100), c.decimal) << "'" << c.text << "'";
        EXPECT_EQ(ParseWholeNumber(c.text, -10, 100), c.whole) << "'" << c.text << "'";
    }
}

TEST(CheckedInput, ReadingAFileSaysWhyItCannot) {
    citybus::test::TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(dir.File("ok.txt")) << "frames 1\n";
    std::string text;
    EXPECT_EQ(platform::ReadTextFile(dir.File("ok.txt").string(), text), "");
    EXPECT_EQ(text, "frames 1\n");
    EXPECT_EQ(platform::ReadTextFile(dir.Path().string(), text), "is a directory");
    EXPECT_NE(platform::ReadTextFile(dir.File("none.txt").string(), text).find("No such file"), std::string::npos);
}

}  // namespace
