#pragma once
// Reading the game's log file as its readers do.
#include <string>
#include <vector>

namespace citybus::test {

/// The lines of a UTF-8 text as Python's str.splitlines() gives them: split
/// at every line end it knows (\n, \r, \r\n, \v, \f, \x1c, \x1d, \x1e,
/// U+0085, U+2028, U+2029), without the ends; no empty last line.
std::vector<std::string> SplitLinesAsPython(const std::string& text);

/// "2026-01-02T03:04:05.678Z I message": a time stamp, a level letter, then
/// anything.
bool WellFormedLogLine(const std::string& line);

/// How many times `what` stands in `text` (a log, a command's output).
int Count(const std::string& text, const std::string& what);

}  // namespace citybus::test
