/*
 * Reads text files and turns text into numbers strictly: the whole text must be a plain number
 * within the caller's inclusive range, otherwise the result is empty. Nothing is trimmed, clamped
 * or partly accepted.
 */
#include "platform/app/checked_input.h"

#include <charconv>
#include <system_error>

#include "platform/core/regular_file.h"

namespace platform {
namespace {

bool Digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string ReadTextFile(const std::string& path, std::string& text) { return ReadRegularFile(path, text); }

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi) {
    // Only one leading minus is set aside, so "-", "--5" and "+5" are refused.
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (!Digits(digits)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits sets `ec`, so it is refused rather than wrapped.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(std::string_view text, double lo, double hi) {
    // The digit checks on both sides of the first dot keep out "1e5", "inf", "nan" and "1.2.3"
    // before from_chars sees them.
    std::string_view body = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    const auto dot = body.find('.');
    const std::string_view whole = body.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
    // "5", "5.25", ".25" and "5." all mean what they say.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if ((!whole.empty() && !Digits(whole)) || (dot != std::string_view::npos && !fraction.empty() && !Digits(fraction)))
        return std::nullopt;
    if (whole.empty() && !Digits(fraction)) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= lo && value <= hi)) return std::nullopt;
    return value;
}

}  // namespace platform
