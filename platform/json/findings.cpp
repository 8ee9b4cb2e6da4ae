/*
 * Builds the parts of a finding: the JSON pointer that says where a member sits, and the quoted
 * text and suggested name that go into its message. The pointer functions all end in the
 * two-argument PointerChild, the one place that escapes. Both ClosestName overloads share the
 * template Closest, which tries a match but for letter case before it measures distances. Nothing
 * here keeps state between calls.
 */
#include "platform/json/findings.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// The cast matters: std::tolower is undefined for negative values, which bytes above 0x7f are
// where char is signed.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

// Edit distance, letter case ignored, giving up beyond `limit`.
std::size_t Distance(std::string_view a, std::string_view b, std::size_t limit) {
    // At least the difference in length must be inserted, so such pairs are refused before a row
    // is built.
    if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
    // Only one row of the edit table is kept; `diagonal` saves the value that the previous step
    // overwrote.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t best = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        // The smallest value of a row never shrinks in later rows, so the result would also be
        // beyond the limit.
        if (best > limit) return limit + 1;
    }
    return row[b.size()];
}

// "Location5" and "Location1", "Group6" and "Group1": names that differ
// only in their digits are different names, not slips.
bool DiffersOnlyInDigits(std::string_view a, std::string_view b) {
    // Names of unequal length go on to the distance, so "Group10" can still lead to "Group1".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]) && !(std::isdigit(static_cast<unsigned char>(a[i])) &&
                                            std::isdigit(static_cast<unsigned char>(b[i]))))
            return false;
    return true;
}

template <class Names>
std::string Closest(std::string_view name, const Names& known) {
    for (std::string_view k : known)
        if (EqualsIgnoreCase(name, k)) return std::string(k);
    // Very short names are too easily near something.
    if (name.size() < 4 || name.size() > 64) return {};
    std::string best;
    // Starting at 3 admits distances up to 2. "BanerAd" is 1 away from "BannerAd" and is taken; on
    // a tie the earlier name stays.
    std::size_t bestDistance = 3;
    for (std::string_view k : known) {
        if (DiffersOnlyInDigits(name, k)) continue;
        const std::size_t d = Distance(name, k, 2);
        if (d < bestDistance) {
            bestDistance = d;
            best = std::string(k);
        }
    }
    return best;
}

}  // namespace

// Escapes in a single pass, so a "~" it has written is not escaped again: "a/b~c" adds "/a~1b~0c".
// `base` must already be escaped.
std::string PointerChild(std::string_view base, std::string_view token) {
    std::string out(base);
    out.reserve(out.size() + token.size() + 1);
    out += '/';
    for (char c : token) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::string PointerChild(std::string_view base, std::size_t index) { return PointerChild(base, std::to_string(index)); }

std::string Pointer(std::initializer_list<std::string_view> tokens) {
    std::string out;
    for (std::string_view t : tokens) out = PointerChild(out, t);
    return out;
}

std::string QuoteJson(std::string_view value, std::size_t maxChars) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Tested between characters, so no escape is cut in half. The opening quote counts: with
        // 60, sixty plain letters fit and the next one brings the dots.
        if (out.size() > maxChars) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(value[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                // Control bytes and everything outside printable ASCII are
                // shown as escapes: a message is one line of plain text.
                if (c < 0x20 || c >= 0x7f) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string ClosestName(std::string_view name, std::initializer_list<std::string_view> known) {
    return Closest(name, known);
}

std::string ClosestName(std::string_view name, const std::vector<std::string>& known) { return Closest(name, known); }

}  // namespace platform
