#pragma once
// The rules the command lines of citybus, citybus-devserver and
// citybus-collector share, on CLI11. A flag's value is the argument after
// it, whatever it looks like ("--script --frames" runs the script named
// "--frames"); numbers are plain decimal (platform/app/checked_input.h) and
// in range; "--flag=value", "--" and anything else that is no flag of the
// program are unknown options. A refused command line is one line on stderr,
// "PROGRAM: MESSAGE", the message naming the flag first ("--port takes a
// number from 0 to 65535, got 'http'"), and exit code 2.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace app {

/// "PHRASE, got 'TEXT'": a refused value, as it reads after its flag
/// ("needs a level from 0 to 19, got '20'").
std::string Refusal(const std::string& phrase, const std::string& text);

/// Takes what `accepts` does; otherwise Refusal(phrase, value). Use with
/// CLI::Option::check.
CLI::Validator Accepting(std::function<bool(const std::string&)> accepts, std::string phrase);

/// A whole number from `lo` to `hi` in plain decimal; `phrase` says so
/// ("needs a whole number from LO to HI" when empty). Use with
/// CLI::Option::transform: it writes the number back in its plain form, so
/// that CLI11's own conversion (which reads "010" as octal 8) reads the
/// number this rule read.
CLI::Validator WholeNumber(std::int64_t lo, std::int64_t hi, std::string phrase = {});

/// A port to listen on, 0 for any free one.
CLI::Validator PortNumber();

/// Reads `args` (the program's name left out) into `app` and its
/// subcommands by the rules above, each flag's callback and checks run in
/// the order the flags are given. Empty, or the message of the first fault.
/// Help and version are plain flags of the caller's: a fault anywhere wins
/// over them.
std::string ParseArguments(CLI::App& app, const std::vector<std::string>& args);

/// Writes "PROGRAM: MESSAGE" to stderr; returns 2, the exit code of a
/// refused command line and of anything else that keeps a program from
/// starting (a file it cannot read, a port it cannot listen on).
int RefuseToStart(const char* program, const std::string& message);

}  // namespace app
