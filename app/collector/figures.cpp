/*
 * Turns stored events into the dashboard's figures and the live list. FigureQueries picks the
 * store's dialect from a table of paired statements; ComputeFigures runs them one after another
 * and sorts the rows into one Figures by statement name and column position. ToJson and ToText
 * then print that result without asking the store again. The live list takes its own path:
 * LiveEventsQuery builds one filtered statement and LiveEventsJson turns its rows into JSON. Rows
 * arrive as text, so the column order of a statement and the code reading it must change together.
 */
#include "app/collector/figures.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace app::collector {
namespace {

// These texts also stand, spelled the same, in the "videos" and "promotion" statements below.
// Changed in one place only, rows are either not selected or match no branch in ComputeFigures,
// and the count stays unset without an error.
constexpr const char* kUnlockLevel = "watch-video-UnlcokLVL";
constexpr const char* kEarnCash = "watch-video-EarnCoins";
constexpr const char* kCashOffers = "watch_video_for_cash_bundle";
// This and the next are prefixes: what follows them in the event name is the game the click was
// for. The statements test the same prefixes, in ClickHouse by their lengths, 12 and 13.
constexpr const char* kIconClick = "cp_icon_clk_";
constexpr const char* kFullScreenClick = "cp_inter_clk_";
constexpr const char* kRateUsAsked = "rateus-in-game";
constexpr const char* kRateUsYes = "rateus-yes";
constexpr const char* kRateUsNo = "rateus-no";

// Reads the number at the start of the text. Empty text, text that does not start with a number
// and a number too large for 64 bits all give 0.
std::int64_t Int(const std::string& text) {
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The statements of both dialects side by side: the same figure, the same
// columns in the same order.
struct Statement {
    // Ties the statement to the branch of ComputeFigures that reads its rows. A name or a number
    // of columns changed here alone makes the rows fall through every branch, and the figures stay
    // unset with no error.
    const char* name;
    // The dialects may differ in how many "?" they hold: "totals" has one for SQLite and two for
    // ClickHouse. FigureQueries counts the characters, so a "?" inside a quoted literal would be
    // taken for a parameter.
    const char* sqlite;
    const char* clickhouse;
};

// SQLite's `day` is days since 1970 (an integer), ClickHouse's a Date; every
// parameter of a statement is the first day.
const Statement kStatements[] = {
    {"totals",
     "SELECT COUNT(*), COUNT(DISTINCT CASE WHEN install != '' THEN install END), COUNT(DISTINCT session), "
     "COALESCE(SUM(install = ''), 0) FROM events WHERE day >= CAST(? AS INTEGER)",
     // Distinct keys counted per install and summed: the same count as
     // uniqExact over the whole key, in a third of the time on ten million.
     "SELECT sum(keys), countIf(install != ''), (SELECT uniqExact(session) FROM events WHERE day >= toDate(?)), "
     "sumIf(keys, install = '') FROM (SELECT install, uniqExact(service, session, seq) AS keys FROM events "
     "WHERE day >= toDate(?) GROUP BY install)"},
    {"days",
     "SELECT date(day * 86400, 'unixepoch'), COUNT(DISTINCT CASE WHEN install != '' THEN install END), "
     "COUNT(DISTINCT session) FROM events WHERE service = 'platform' AND day >= CAST(? AS INTEGER) GROUP BY day ORDER BY day",
     "SELECT toString(day), uniqExactIf(install, install != ''), uniqExact(session) FROM events "
     "WHERE service = 'platform' AND day >= toDate(?) GROUP BY day ORDER BY day"},
    // An install's first day is its first event ever, whatever the since day.
    {"cohorts",
     "SELECT date(f.first * 86400, 'unixepoch'), COUNT(*), "
     "SUM(EXISTS(SELECT 1 FROM events a WHERE a.install = f.install AND a.day = f.first + 1)), "
     "SUM(EXISTS(SELECT 1 FROM events a WHERE a.install = f.install AND a.day = f.first + 7)) "
     "FROM (SELECT install, MIN(day) AS first FROM events WHERE install != '' GROUP BY install) f "
     "WHERE f.first >= CAST(? AS INTEGER) GROUP BY f.first ORDER BY f.first",
     "SELECT toString(first), count(), countIf(has(days, first + 1)), countIf(has(days, first + 7)) "
     "FROM (SELECT install, min(day) AS first, groupUniqArray(day) AS days FROM events WHERE install != '' "
     "GROUP BY install) WHERE first >= toDate(?) GROUP BY first ORDER BY first"},
    {"funnel",
     "SELECT level, COUNT(DISTINCT CASE WHEN event GLOB '*-play' THEN install END), "
     "COUNT(DISTINCT CASE WHEN event GLOB '*-complete' THEN install END), "
     "COUNT(DISTINCT CASE WHEN event GLOB '*-failed' THEN install END) FROM events "
     "WHERE service = 'platform' AND level > 0 AND install != '' AND day >= CAST(? AS INTEGER) GROUP BY level",
     "SELECT level, uniqExactIf(install, endsWith(event, '-play')), uniqExactIf(install, endsWith(event, '-complete')), "
     "uniqExactIf(install, endsWith(event, '-failed')) FROM events "
     "WHERE service = 'platform' AND level > 0 AND install != '' AND day >= toDate(?) GROUP BY level"},
    {"stopped",
     "SELECT furthest, COUNT(*) FROM (SELECT MAX(level) AS furthest FROM events WHERE service = 'platform' "
     "AND level > 0 AND install != '' AND event GLOB '*-play' AND day >= CAST(? AS INTEGER) GROUP BY install) GROUP BY furthest",
     "SELECT furthest, count() FROM (SELECT max(level) AS furthest FROM events WHERE service = 'platform' "
     "AND level > 0 AND install != '' AND endsWith(event, '-play') AND day >= toDate(?) GROUP BY install) "
     "GROUP BY furthest"},
    {"videos",
     "SELECT date(day * 86400, 'unixepoch'), event, COUNT(*) FROM events WHERE service = 'platform' "
     "AND event IN ('watch-video-UnlcokLVL', 'watch-video-EarnCoins', 'watch_video_for_cash_bundle') "
     "AND day >= CAST(? AS INTEGER) GROUP BY day, event ORDER BY day",
     "SELECT toString(day), event, uniqExact(install, session, seq) FROM events WHERE service = 'platform' "
     "AND event IN ('watch-video-UnlcokLVL', 'watch-video-EarnCoins', 'watch_video_for_cash_bundle') "
     "AND day >= toDate(?) GROUP BY day, event ORDER BY day"},
    {"promotion",
     "SELECT event, COUNT(*) FROM events WHERE service = 'platform' AND (event GLOB 'cp_icon_clk_*' "
     "OR event GLOB 'cp_inter_clk_*' OR event IN ('rateus-in-game', 'rateus-yes', 'rateus-no')) "
     "AND day >= CAST(? AS INTEGER) GROUP BY event",
     "SELECT event, uniqExact(install, session, seq) FROM events WHERE service = 'platform' "
     "AND (substring(event, 1, 12) = 'cp_icon_clk_' OR substring(event, 1, 13) = 'cp_inter_clk_' "
     "OR event IN ('rateus-in-game', 'rateus-yes', 'rateus-no')) AND day >= toDate(?) GROUP BY event"},
};

// No value becomes JSON null, which keeps "not known yet" apart from a count of 0.
nlohmann::json Nullable(const std::optional<std::int64_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

}  // namespace

std::vector<NamedQuery> FigureQueries(Dialect dialect, std::optional<std::int64_t> sinceDay) {
    // No since day means day 0, 1970-01-01, so the statements keep their day condition and need no
    // second form.
    const std::int64_t since = sinceDay.value_or(0);
    // The form has to fit the day column: for 2020-01-01 SQLite gets "18262" and ClickHouse
    // "2020-01-01".
    const std::string param = dialect == Dialect::Sqlite ? std::to_string(since) : FormatDate(since);
    std::vector<NamedQuery> out;
    for (const Statement& s : kStatements) {
        const std::string sql = dialect == Dialect::Sqlite ? s.sqlite : s.clickhouse;
        // The same day is repeated once for each "?" in the statement, so the parameters always
        // match the placeholders in number.
        out.push_back({s.name, sql, std::vector<std::string>(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')), param)});
    }
    return out;
}

Figures ComputeFigures(EventStore& store, std::optional<std::int64_t> sinceDay, std::int64_t todayDay) {
    Figures f;
    f.store = store.Describe();
    if (sinceDay) f.since = FormatDate(*sinceDay);
    f.today = FormatDate(todayDay);
    // Every level gets its step up front, so a level without rows still shows, and the rows below
    // can be placed by index.
    f.funnel.resize(kMaxLevel);
    for (int i = 0; i < kMaxLevel; ++i) f.funnel[static_cast<std::size_t>(i)].level = i + 1;
    // Keyed by "YYYY-MM-DD", whose text order is date order. Rows of different statements for one
    // day meet in one entry.
    std::map<std::string, DayFigures> days;
    std::map<std::string, VideoDay> videos;
    std::map<std::string, PromoGame> promo;

    for (const NamedQuery& q : FigureQueries(store.dialect(), sinceDay)) {
        // Each statement is a query of its own, so events stored in between may be in the later
        // figures and not in the earlier ones.
        QueryResult r = store.Query(q.sql, q.params);
        if (!r.status.ok()) {
            f.status = r.status;
            // The first failure ends the work. Days, videos and cross-promotion are still in the
            // local maps at this point and so stay empty in the result; callers must check status
            // before trusting the figures.
            return f;
        }
        for (const Row& row : r.rows) {
            if (q.name == "totals" && row.size() == 4) {
                f.events = Int(row[0]);
                f.installs = Int(row[1]);
                f.sessions = Int(row[2]);
                f.eventsWithoutInstall = Int(row[3]);
            } else if (q.name == "days" && row.size() == 3) {
                DayFigures& d = days[row[0]];
                d.day = row[0];
                d.players = Int(row[1]);
                d.sessions = Int(row[2]);
            } else if (q.name == "cohorts" && row.size() == 4) {
                Cohort c;
                c.day = row[0];
                c.installs = Int(row[1]);
                // A day that cannot be read is taken as today, which leaves both return counts
                // unset.
                const std::int64_t first = ParseDate(c.day).value_or(todayDay);
                // A return day that has not come yet stays unset, so it is not shown as nobody
                // returning. For installs of day 100, day1 is filled from day 101 on and day7 from
                // day 107 on, that day itself included while it still runs.
                if (first + 1 <= todayDay) c.day1 = Int(row[2]);
                if (first + 7 <= todayDay) c.day7 = Int(row[3]);
                f.cohorts.push_back(c);
                // New installs come from this statement, players and sessions from "days", which
                // counts only the platform service. A day known only here still gets its entry, so
                // day has to be set in both branches.
                DayFigures& d = days[row[0]];
                d.day = row[0];
                d.newInstalls = c.installs;
            } else if (q.name == "funnel" && row.size() == 4) {
                const std::int64_t level = Int(row[0]);
                // Keeps the index inside the funnel: level 1 goes to index 0 and level 20 to index
                // 19.
                if (level < 1 || level > kMaxLevel) continue;
                FunnelStep& s = f.funnel[static_cast<std::size_t>(level - 1)];
                s.started = Int(row[1]);
                s.completed = Int(row[2]);
                s.failed = Int(row[3]);
            } else if (q.name == "stopped" && row.size() == 2) {
                const std::int64_t level = Int(row[0]);
                // The count of installs whose highest started level is this one. It lands in the
                // same step that the "funnel" rows fill, and the two may come in either order.
                if (level >= 1 && level <= kMaxLevel) f.funnel[static_cast<std::size_t>(level - 1)].stopped = Int(row[1]);
            } else if (q.name == "videos" && row.size() == 3) {
                VideoDay& v = videos[row[0]];
                v.day = row[0];
                const std::int64_t n = Int(row[2]);
                if (row[1] == kUnlockLevel) v.unlockLevel = n;
                else if (row[1] == kEarnCash) v.earnCash = n;
                else if (row[1] == kCashOffers) v.cashOffers = n;
            } else if (q.name == "promotion" && row.size() == 2) {
                const std::string& name = row[0];
                const std::int64_t n = Int(row[1]);
                if (name == kRateUsAsked) f.rateUsAsked = n;
                else if (name == kRateUsYes) f.rateUsYes = n;
                else if (name == kRateUsNo) f.rateUsNo = n;
                else if (name.starts_with(kIconClick)) {
                    // Cuts the prefix off: "cp_icon_clk_abc" is counted for the game "abc". The
                    // full-screen branch ends at the same key, so both kinds of click share one
                    // entry.
                    const std::string game = name.substr(std::char_traits<char>::length(kIconClick));
                    promo[game].game = game;
                    promo[game].icon = n;
                } else if (name.starts_with(kFullScreenClick)) {
                    const std::string game = name.substr(std::char_traits<char>::length(kFullScreenClick));
                    promo[game].game = game;
                    promo[game].fullScreen = n;
                }
            }
        }
    }
    for (auto& [day, d] : days) f.days.push_back(d);
    for (auto& [day, v] : videos) f.videos.push_back(v);
    for (auto& [game, p] : promo) f.crossPromotion.push_back(p);
    // The map hands the games over by name, and the stable sort keeps that order among games with
    // equal totals, so the list does not jump between calls.
    std::stable_sort(f.crossPromotion.begin(), f.crossPromotion.end(),
                     [](const PromoGame& a, const PromoGame& b) { return a.icon + a.fullScreen > b.icon + b.fullScreen; });
    // Compares the installs that started a level with those that started the next one. With 100,
    // 80 and 30 starters the losses are 20 and 50, so level 2 is the worst drop. A level nobody
    // started counts as 0, so the last level reached can be the worst one too. The last level has
    // no next and is left out.
    for (int i = 0; i + 1 < kMaxLevel; ++i) {
        const std::int64_t lost = f.funnel[static_cast<std::size_t>(i)].started - f.funnel[static_cast<std::size_t>(i + 1)].started;
        // Strictly greater, so of two equal losses the earlier level is kept.
        if (lost > f.worstDropLost) {
            f.worstDropLost = lost;
            f.worstDropLevel = i + 1;
        }
    }
    return f;
}

std::string Figures::ToJson() const {
    // The ordered kind writes members in the order they are set here; plain json would sort them
    // by name.
    nlohmann::ordered_json j;
    j["store"] = store;
    j["since"] = since ? nlohmann::ordered_json(*since) : nlohmann::ordered_json();
    j["today"] = today;
    j["events"] = events;
    j["installs"] = installs;
    j["sessions"] = sessions;
    j["eventsWithoutInstall"] = eventsWithoutInstall;
    j["days"] = nlohmann::ordered_json::array();
    // In lists like the one below each element is a pair that starts with a text, which makes
    // nlohmann build an object and not an array.
    for (const DayFigures& d : days)
        j["days"].push_back({{"day", d.day}, {"players", d.players}, {"sessions", d.sessions}, {"newInstalls", d.newInstalls}});
    j["cohorts"] = nlohmann::ordered_json::array();
    for (const Cohort& c : cohorts)
        j["cohorts"].push_back({{"day", c.day}, {"installs", c.installs}, {"day1", Nullable(c.day1)}, {"day7", Nullable(c.day7)}});
    j["funnel"] = nlohmann::ordered_json::array();
    for (const FunnelStep& s : funnel)
        j["funnel"].push_back({{"level", s.level}, {"started", s.started}, {"completed", s.completed},
                               {"failed", s.failed}, {"stopped", s.stopped}});
    // Null when no drop was found, so a reader has to test for it before taking the level.
    j["worstDrop"] = worstDropLevel ? nlohmann::ordered_json{{"level", *worstDropLevel}, {"lost", worstDropLost}}
                                    : nlohmann::ordered_json();
    j["videos"] = nlohmann::ordered_json::array();
    for (const VideoDay& v : videos)
        j["videos"].push_back({{"day", v.day}, {"unlockLevel", v.unlockLevel}, {"earnCash", v.earnCash},
                               {"cashOffers", v.cashOffers}});
    j["crossPromotion"] = nlohmann::ordered_json::array();
    for (const PromoGame& p : crossPromotion)
        j["crossPromotion"].push_back({{"game", p.game}, {"icon", p.icon}, {"fullScreen", p.fullScreen}});
    j["rateUs"] = {{"asked", rateUsAsked}, {"yes", rateUsYes}, {"no", rateUsNo}};
    // Event and game names come from outside and may hold bytes that are not UTF-8. By default
    // dump throws on those; with replace they come out as the replacement character and the rest
    // of the answer survives.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Figures::ToText() const {
    std::ostringstream o;
    auto pct = [](std::int64_t part, std::int64_t whole) {
        if (whole <= 0) return std::string("-");
        // Works in tenths of a percent and rounds to the nearest whole one: 2 of 3 gives 666, plus
        // 5 is 671, so 67%. A whole of 0 is caught above, before the division.
        return std::to_string((part * 1000 / whole + 5) / 10) + "%";
    };
    o << "store " << store << ", " << (since ? "since " + *since : std::string("all days")) << ", today " << today << "\n";
    o << events << " events, " << installs << " installs, " << sessions << " sessions";
    if (eventsWithoutInstall > 0) o << " (" << eventsWithoutInstall << " events from games that send no install)";
    o << "\n\nday         players sessions new\n";
    for (const DayFigures& d : days) {
        char line[96];
        // The widths line up with the heading above, so the two change together. The casts are
        // needed because %lld wants long long, which std::int64_t is not on every platform.
        std::snprintf(line, sizeof line, "%s %8lld %8lld %4lld\n", d.day.c_str(), static_cast<long long>(d.players),
                      static_cast<long long>(d.sessions), static_cast<long long>(d.newInstalls));
        o << line;
    }
    o << "\ncohort      installs  day 1  day 7\n";
    for (const Cohort& c : cohorts) {
        char line[96];
        // The texts made by pct live until the end of this call, long enough for c_str(). An unset
        // day prints as blank, a day on which nobody returned as 0%.
        std::snprintf(line, sizeof line, "%s %8lld %6s %6s\n", c.day.c_str(), static_cast<long long>(c.installs),
                      c.day1 ? pct(*c.day1, c.installs).c_str() : "", c.day7 ? pct(*c.day7, c.installs).c_str() : "");
        o << line;
    }
    o << "\nlevel  started completed failed stopped\n";
    for (const FunnelStep& s : funnel) {
        char line[96];
        // Only the level of the worst drop gets the mark, and with no drop found none does. At
        // these widths the marked line takes 55 characters, well inside the buffer.
        std::snprintf(line, sizeof line, "%5d %8lld %9lld %6lld %7lld%s\n", s.level, static_cast<long long>(s.started),
                      static_cast<long long>(s.completed), static_cast<long long>(s.failed),
                      static_cast<long long>(s.stopped), worstDropLevel && *worstDropLevel == s.level ? "  <- worst drop" : "");
        o << line;
    }
    o << "\nrewarded videos: day, unlock a level, earn cash, cash offers\n";
    for (const VideoDay& v : videos)
        o << v.day << " " << v.unlockLevel << " " << v.earnCash << " " << v.cashOffers << "\n";
    o << "\ncross-promotion clicks: game, icon, full screen\n";
    for (const PromoGame& p : crossPromotion) o << p.game << " " << p.icon << " " << p.fullScreen << "\n";
    o << "\nrate us: asked " << rateUsAsked << ", yes " << rateUsYes << ", no " << rateUsNo << "\n";
    return o.str();
}

NamedQuery LiveEventsQuery(Dialect dialect, const LiveQuery& query) {
    NamedQuery q;
    q.name = "live";
    std::string where;
    // Adds one condition and its parameter together, so the values stand in the order of their
    // "?". The column names are literals from this function and only the values come from the
    // query; an empty value means no filter.
    auto add = [&](const char* column, const std::string& value) {
        if (value.empty()) return;
        where += where.empty() ? " WHERE " : " AND ";
        where += std::string(column) + " = ?";
        q.params.push_back(value);
    };
    add("install", query.install);
    add("session", query.session);
    // Written into the statement as digits and not bound, which the clamp to 1 to 1000 allows: 0
    // becomes 1 and 5000 becomes 1000.
    const std::string limit = std::to_string(std::clamp(query.limit, 1, 1000));
    if (dialect == Dialect::Sqlite) {
        // The highest id first, so the order is that of storing and not of the game's clock. An
        // event without a number gives an empty text.
        q.sql = "SELECT install, version, service, session, seq, time, event, COALESCE(number, '') FROM events" + where +
                " ORDER BY id DESC LIMIT " + limit;
    } else {
        // The same eight columns as for SQLite. This table may still hold repeats of an event, so
        // LIMIT 1 BY keeps one row for each key before the last LIMIT counts them.
        q.sql = "SELECT install, version, service, session, seq, time, event, ifNull(toString(number), '') FROM events" +
                where + " ORDER BY received DESC, time DESC, seq DESC LIMIT 1 BY install, service, session, seq LIMIT " +
                limit;
    }
    return q;
}

std::string LiveEventsJson(EventStore& store, const LiveQuery& query, StoreResult& status) {
    const NamedQuery q = LiveEventsQuery(store.dialect(), query);
    const QueryResult r = store.Query(q.sql, q.params);
    // Passed out to the caller, who must look at it first: after a failure without rows the text
    // is a valid but empty list.
    status = r.status;
    nlohmann::ordered_json j;
    j["events"] = nlohmann::ordered_json::array();
    for (const Row& row : r.rows) {
        // A row of another width is left out, as the code below reads columns 0 to 7 by position.
        if (row.size() != 8) continue;
        nlohmann::ordered_json e;
        e["install"] = row[0];
        e["version"] = row[1];
        e["service"] = row[2];
        e["session"] = row[3];
        e["seq"] = Int(row[4]);
        // The store gives the time as milliseconds; it goes out in the same text form the games
        // send.
        e["time"] = FormatIsoUtc(Int(row[5]));
        e["event"] = row[6];
        // The member is left out when the event had no number. A number of 0 arrives as "0", is
        // not empty and so is kept.
        if (!row[7].empty()) e["number"] = Int(row[7]);
        j["events"].push_back(std::move(e));
    }
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app::collector
