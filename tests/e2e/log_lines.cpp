/*
 * Splits a log into lines, checks a line's fixed prefix and counts substrings, by plain scans over
 * the bytes with no state kept between calls.
 */
#include "tests/e2e/log_lines.h"

#include <string_view>

namespace citybus::test {

std::vector<std::string> SplitLinesAsPython(const std::string& text) {
    // The first match wins, so "\r\n" must stand before "\r": "a\r\nb" then gives "a", "b" and not
    // "a", "", "b".
    static constexpr std::string_view kEnds[] = {"\r\n",         "\n",          "\r",          "\v",
                                                 "\f",           "\x1c",        "\x1d",        "\x1e",
                                                 "\xc2\x85",     "\xe2\x80\xa8", "\xe2\x80\xa9"};
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = 0;
        for (std::string_view e : kEnds)
            if (std::string_view(text).substr(i, e.size()) == e) {
                end = e.size();
                break;
            }
        if (end == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += end;
        start = i;
    }
    // Text after the last line end still counts as a line; "a\n" leaves nothing here, and empty
    // text gives no lines.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A regular expression's ".*" would recurse once per byte of a megabyte line.
bool WellFormedLogLine(const std::string& line) {
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ ";
    // The shape is 25 characters, so 27 are needed before the level and the space after it can be
    // read.
    if (line.size() < kShape.size() + 2) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
    }
    const char level = line[kShape.size()];
    return (level == 'I' || level == 'W' || level == 'E') && line[kShape.size() + 1] == ' ';
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // Moving on by one character counts overlapping matches: "aa" stands twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace citybus::test
