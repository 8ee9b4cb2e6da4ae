/*
 * Checks package names character by character, escapes text for the log and cuts a name out of a
 * store address. The functions keep no state and do not call one another: PackageSuffixOf returns
 * its piece unchecked, so a caller that needs a well-formed name must still pass it to
 * IsPackageIdentifier.
 */
#include "ads/PackageIdentifier.h"

namespace ads {
namespace {

// Plain range tests do not depend on the locale, and a negative char is simply refused.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsPackageIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int segments = 0;
    bool atSegmentStart = true;
    for (char c : id) {
        if (atSegmentStart) {
            if (!IsAsciiLetter(c)) return false;  // also refuses "..", a leading dot and a digit first
            atSegmentStart = false;
            ++segments;
        } else if (c == '.') {
            atSegmentStart = true;
        } else if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') {
            return false;
        }
    }
    // "com.a" ends with 2 segments and passes; "com." ends at a segment start and "game" has 1
    // segment, so both are refused.
    return !atSegmentStart && segments >= 2;  // no trailing dot
}

std::string EscapeForLog(std::string_view text, std::size_t maxChars) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece;
        if (c == '\\' || c == '"') {
            piece = {'\\', static_cast<char>(c)};
        } else if (c >= 0x20 && c < 0x7f) {
            piece = std::string(1, static_cast<char>(c));
        } else {
            // The high half comes first: a newline, 0x0a, becomes \x0a.
            piece = {'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
        }
        // An escape is never split: the cut falls before it.
        if (out.size() + piece.size() > maxChars) return out + "...";
        out += piece;
    }
    return out;
}

std::string PackageSuffixOf(std::string_view url) {
    if (const auto com = url.find("com."); com != std::string_view::npos) return std::string(url.substr(com));
    if (const auto id = url.rfind("id="); id != std::string_view::npos) return std::string(url.substr(id + 3));
    return std::string(url);
}

}  // namespace ads
