#pragma once
// The dashboard's figures, computed by one set of queries for every reader:
// the page at "/", its JSON API ("/api/report") and `citybus-collector
// report`. Nothing else computes a figure.
//
// What they count (each figure reads the "platform" service's copy of the
// game's events: that service runs whenever analytics are on, and Flurry's
// copy is the same events, so counting both would count each twice; the
// totals count every stored event):
//   events, installs, sessions   stored events (all services), distinct
//                                installs, distinct sessions
//   days                         per UTC day of the game's clock: players
//                                (installs with an event), sessions, new
//                                installs (first seen that day)
//   cohorts                      per first day: installs, how many came back
//                                on the next day (day 1) and a week later
//                                (day 7); null while that day is yet to come
//   funnel                       per level 1-20: installs that started
//                                ("level-N-play"), completed, failed it, and
//                                that stopped there (it is the furthest they
//                                started); worstDrop is the level after which
//                                most installs did not start the next
//   videos                       rewarded videos asked for, per day, by what
//                                for: unlock a level, earn cash, the offers
//   crossPromotion               icon and full-screen clicks per promoted game
//   rateUs                       the prompt shown, yes and no answers
// Events of games too old to send an install count in events and sessions
// (and in eventsWithoutInstall) but in no per-install figure.
//
// Repeats never count: SQLite stores a key once; on ClickHouse every count
// of events is a count of distinct keys and every other figure counts
// distinct installs or sessions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/collector/event_store.h"

namespace app::collector {

struct DayFigures {
    std::string day;
    std::int64_t players = 0, sessions = 0, newInstalls = 0;
};

struct Cohort {
    std::string day;
    std::int64_t installs = 0;
    std::optional<std::int64_t> day1, day7;
};

struct FunnelStep {
    int level = 0;
    std::int64_t started = 0, completed = 0, failed = 0, stopped = 0;
};

struct VideoDay {
    std::string day;
    std::int64_t unlockLevel = 0, earnCash = 0, cashOffers = 0;
};

struct PromoGame {
    std::string game;
    std::int64_t icon = 0, fullScreen = 0;
};

struct Figures {
    StoreResult status;
    std::string store;
    std::optional<std::string> since;
    std::string today;
    std::int64_t events = 0, installs = 0, sessions = 0, eventsWithoutInstall = 0;
    std::vector<DayFigures> days;
    std::vector<Cohort> cohorts;
    std::vector<FunnelStep> funnel;  ///< always levels 1 to kMaxLevel
    /// The level after which most installs did not start the next, and how
    /// many they were; none when no level loses anyone.
    std::optional<int> worstDropLevel;
    std::int64_t worstDropLost = 0;
    std::vector<VideoDay> videos;
    std::vector<PromoGame> crossPromotion;
    std::int64_t rateUsAsked = 0, rateUsYes = 0, rateUsNo = 0;

    /// The object `report --json` prints and /api/report answers.
    std::string ToJson() const;
    /// The terminal's report.
    std::string ToText() const;
};

/// One statement of the figures, in a store's dialect.
struct NamedQuery {
    std::string name;
    std::string sql;
    std::vector<std::string> params;
};

/// The statements Compute runs, for `sinceDay` (days since 1970; nullopt:
/// from the start).
std::vector<NamedQuery> FigureQueries(Dialect dialect, std::optional<std::int64_t> sinceDay);

/// Runs FigureQueries on `store`; `todayDay` decides which cohort returns
/// are known yet.
Figures ComputeFigures(EventStore& store, std::optional<std::int64_t> sinceDay, std::int64_t todayDay);

/// The live view: the latest events, newest first, optionally of one
/// install or one session (32 hex digits each, checked by the caller).
struct LiveQuery {
    std::string install, session;
    int limit = 100;
};
NamedQuery LiveEventsQuery(Dialect dialect, const LiveQuery& query);
/// {"events": [{install, version, service, session, seq, time, event, number?}]}
std::string LiveEventsJson(EventStore& store, const LiveQuery& query, StoreResult& status);

}  // namespace app::collector
