/*
 * Turns a JSON request body into checked events and converts between UTC text, day numbers and
 * milliseconds. ParseBatch checks the document's shape and size, then runs Check on each element,
 * and the first fault empties the whole batch. Times are read through ParseIsoUtc, DateAt and
 * DaysFromCivil; FormatIsoUtc and FormatDate go back through CivilFromDays. The current time is
 * handed to ParseBatch, so its result depends on its arguments alone.
 */
#include "app/collector/collected_event.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace app::collector {
namespace {

// Days from 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years: -1 falls in era -1,
    // not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and (153 * month + 2) / 5 gives the days before it: 31 for April. The
    // unsigned addition of -3 wraps around to the right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. For 1970-01-01 the era is 4 and the day in it 135080, so
    // 584388 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same March-based years and 400-year eras; a change to
// one must be matched in the other.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Reads exactly `count` digits, with no sign or space allowed. On failure `out` may hold a partial
// value, so callers must look at the result first.
bool Digits(std::string_view text, std::size_t at, std::size_t count, unsigned& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// `m` must already be from 1 to 12, as it indexes the table.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Needs at least 10 characters, because the separators are read by index; both callers check the
// length first. Anything after the date is ignored here, which lets ParseIsoUtc pass its whole
// text.
std::optional<std::int64_t> DateAt(std::string_view text) {
    unsigned y, m, d;
    if (!Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, m) || text[7] != '-' || !Digits(text, 8, 2, d))
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
    return DaysFromCivil(y, m, d);
}

bool Printable(std::string_view text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and being
    // refused.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

using Json = nlohmann::json;

// The check of one event; empty when it passes.
std::string Check(const Json& e, CollectedEvent& out, std::int64_t nowMs, const BatchLimits& limits) {
    if (!e.is_object()) return "is not a JSON object";
    // An optional key may be absent, which leaves `value` untouched, but once present it must pass
    // every test: "install": "" is refused.
    auto text = [&](const char* key, bool required, std::size_t maxBytes, std::string& value) -> std::string {
        const auto it = e.find(key);
        if (it == e.end()) return required ? std::string("\"") + key + "\" is missing" : std::string();
        if (!it->is_string()) return std::string("\"") + key + "\" must be a text";
        value = it->get<std::string>();
        if (value.empty() || value.size() > maxBytes)
            return std::string("\"") + key + "\" must have 1 to " + std::to_string(maxBytes) + " bytes";
        if (!Printable(value)) return std::string("\"") + key + "\" holds a control character";
        return {};
    };
    auto whole = [&](const char* key, std::int64_t& value) -> std::string {
        const auto it = e.find(key);
        if (it == e.end()) return std::string("\"") + key + "\" is missing";
        if (!it->is_number_integer()) return std::string("\"") + key + "\" must be a whole number";
        // Without this test, 9223372036854775808 would turn negative in the conversion below.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::string("\"") + key + "\" is out of range";
        value = it->get<std::int64_t>();
        return {};
    };
    std::string why;
    if (!(why = text("service", true, limits.maxServiceBytes, out.service)).empty()) return why;
    if (!(why = text("session", true, 32, out.session)).empty()) return why;
    if (!IsHexId(out.session)) return "\"session\" must be 32 lowercase hex digits";
    if (!(why = text("install", false, 32, out.install)).empty()) return why;
    if (!out.install.empty() && !IsHexId(out.install)) return "\"install\" must be 32 lowercase hex digits";
    if (!(why = text("version", false, limits.maxVersionBytes, out.version)).empty()) return why;
    if (!(why = text("event", true, limits.maxNameBytes, out.event)).empty()) return why;
    if (!(why = whole("seq", out.seq)).empty()) return why;
    if (out.seq < 1 || out.seq > limits.maxSeq)
        return "\"seq\" must be from 1 to " + std::to_string(limits.maxSeq);
    // The key may be left out, but a null is refused like any other value that is not a whole
    // number.
    if (const auto it = e.find("number"); it != e.end()) {
        std::int64_t n = 0;
        if (!(why = whole("number", n)).empty()) return why;
        out.number = n;
    }
    std::string time;
    if (!(why = text("time", true, 24, time)).empty()) return why;
    const auto ms = ParseIsoUtc(time);
    if (!ms) return "\"time\" must be a UTC time written YYYY-MM-DDTHH:MM:SS.mmmZ";
    if (*ms < limits.earliestMs || *ms > nowMs + limits.maxAheadMs)
        return "\"time\" " + time + " is not within 2020-01-01 and a day from now";
    out.timeMs = *ms;
    return {};
}

}  // namespace

// Rounds down, so that times before 1970 get the right day: -1 ms is day -1, where plain division
// would give 0.
std::int64_t CollectedEvent::Day() const { return timeMs >= 0 ? timeMs / 86'400'000 : (timeMs - 86'399'999) / 86'400'000; }

// Derives the level from the event's name: "level-12-play" gives 12. Returns 0 for any other name,
// including "level-07-play" with its leading zero, an unknown last part or a level above
// kMaxLevel.
int CollectedEvent::Level() const {
    std::string_view name = event;
    if (!name.starts_with("level-")) return 0;
    name.remove_prefix(6);
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 2 || name[0] == '0') return 0;
    const std::string_view step = name.substr(dash + 1);
    if (step != "play" && step != "complete" && step != "failed") return 0;
    int level = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, level);
    // Testing `end` refuses a number that stops early, as in "level-1x-play".
    if (ec != std::errc() || end != name.data() + dash || level < 1 || level > kMaxLevel) return 0;
    return level;
}

std::string CollectedEvent::Time() const { return FormatIsoUtc(timeMs); }

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Uppercase is refused, so an id has a single accepted spelling.
bool IsHexId(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<std::int64_t> ParseDate(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    return DateAt(text);
}

std::optional<std::int64_t> ParseIsoUtc(std::string_view text) {
    // The length test comes first because it makes the indexed reads after it valid.
    if (text.size() != 24 || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != '.' ||
        text[23] != 'Z')
        return std::nullopt;
    const auto day = DateAt(text);
    unsigned h, mi, s, ms;
    if (!day || !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s) ||
        !Digits(text, 20, 3, ms) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // Starts from the 64-bit day count, which keeps the products from overflowing.
    // "1970-01-02T00:00:01.500Z" is day 1, so 86400000 + 1000 + 500 = 86401500.
    return ((*day * 24 + h) * 60 + mi) * 60'000 + s * 1000 + ms;
}

std::string FormatDate(std::int64_t day) {
    int y;
    unsigned m, d;
    CivilFromDays(day, y, m, d);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", y, m, d);
    return out;
}

std::string FormatIsoUtc(std::int64_t ms) {
    // Rounding down keeps `rest` from 0 to 86399999: -1 ms becomes day -1 with rest 86399999,
    // printed as 1969-12-31T23:59:59.999Z.
    const std::int64_t day = ms >= 0 ? ms / 86'400'000 : (ms - 86'399'999) / 86'400'000;
    const std::int64_t rest = ms - day * 86'400'000;
    char out[48];
    std::snprintf(out, sizeof out, "%sT%02d:%02d:%02d.%03dZ", FormatDate(day).c_str(), static_cast<int>(rest / 3'600'000),
                  static_cast<int>(rest / 60'000 % 60), static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
    return out;
}

// All or nothing: the result has either every event of the body or an error and no events. An
// empty array is valid and gives neither.
Batch ParseBatch(std::string_view body, std::int64_t nowMs, const BatchLimits& limits) {
    Batch batch;
    // Parsing without exceptions marks bad input as discarded, so it is reported as an error text.
    const Json doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) {
        batch.error = "not JSON (or not UTF-8)";
        return batch;
    }
    if (!doc.is_array()) {
        batch.error = "not a JSON array of events";
        return batch;
    }
    if (doc.size() > limits.maxEvents) {
        batch.error = "more than " + std::to_string(limits.maxEvents) + " events in one batch";
        return batch;
    }
    batch.events.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        CollectedEvent e;
        const std::string why = Check(doc[i], e, nowMs, limits);
        if (!why.empty()) {
            batch.events.clear();
            // The index counts from 0, in the order of the array.
            batch.error = "event " + std::to_string(i) + ": " + why;
            return batch;
        }
        batch.events.push_back(std::move(e));
    }
    return batch;
}

}  // namespace app::collector
