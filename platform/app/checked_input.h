#pragma once
// Checked reading of what a person hands the game: files named on the
// command line (settings file, script) and numbers written in flags, the
// settings file and scripts. Numbers are plain decimal ("30", "0.25",
// "-3"): no spaces, no '+', no hex, no exponent, no inf or nan, so that what
// is read is what was meant, and a count is a whole number. Callers word the
// error, naming the flag, key or line and the range.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Most frames a run, or one script command, may ask for: a little over 46
/// hours at 60 frames a second. Keeps every frame count in an int and a
/// mistyped number from running for days.
constexpr std::int64_t kMaxRunFrames = 10'000'000;

/// Reads the whole file into `text`. Returns empty on success, otherwise why
/// not ("is a directory", "is a FIFO, not a regular file", "cannot be read:
/// No such file or directory"); see ReadRegularFile.
std::string ReadTextFile(const std::string& path, std::string& text);

/// A whole decimal number in [lo, hi]; nothing when `text` is not one.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi);
/// A decimal number ("12", "0.5", "-2.25") in [lo, hi]; nothing otherwise.
std::optional<double> ParseDecimal(std::string_view text, double lo, double hi);

}  // namespace platform
