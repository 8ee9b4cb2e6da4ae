#pragma once
// Package identifiers that come from the cross-promotion server. The server
// is outside input: an identifier becomes part of a request path and of the
// store address the game opens, so only well-formed ones are used.
#include <cstddef>
#include <string>
#include <string_view>

namespace ads {

/// A well-formed package identifier: at most 255 characters, at least two
/// segments separated by single dots, each segment ASCII letters, digits and
/// underscores and starting with a letter ("com.maker.game", "org.a_b.c2").
bool IsPackageIdentifier(std::string_view id);
/// The rule of IsPackageIdentifier in words, for messages.
inline constexpr const char* kPackageIdentifierRule =
    "two or more dot-separated names of letters, digits and underscores, each starting with a letter";

/// `text` made safe for one log line: printable ASCII is kept, a backslash
/// and a double quote are escaped, every other byte is written as \xNN; the
/// result is cut at `maxChars` characters and then ends with "...".
std::string EscapeForLog(std::string_view text, std::size_t maxChars = 80);

/// The name a click event carries for a store address: from its first "com."
/// to its end; for an address without "com.", what follows its last "id=";
/// failing both, the whole address.
std::string PackageSuffixOf(std::string_view url);

}  // namespace ads
