/*
 * Generates the play history of made-up installs and uploads it over HTTP. A Player draws one
 * install's sessions from its own seeded generator and returns them as one list in time order,
 * which Simulate cuts into batches, serialises with BatchJson and posts. Worker threads take
 * install indices from a shared counter, so a single thread sends an install's events, in order. A
 * failed batch is repeated until it is taken or the give-up time passes; that error also stops the
 * other workers before their next install.
 */
#include "app/collector/simulate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>

#include "platform/net/web_request.h"

namespace app::collector {
namespace {

constexpr const char* kPromotedGames[] = {"com.maker.towtruck", "com.maker.cargoship", "com.maker.taxirush",
                                          "com.maker.firebrigade"};

class Player {
public:
    // Each install has its own generator, seeded from the seed and index, so its draws do not
    // depend on which thread plays it. The id is the first draw; adding or reordering draws
    // changes everything after it.
    Player(const SimulateOptions& o, int index, std::int64_t nowMs)
        : options_(o), rng_(o.seed * 1'000'003ULL + static_cast<std::uint64_t>(index)), now_(nowMs) {
        install_ = Id();
    }

    // Picks a first day within the window (14 days: today or up to 13 days back), plays one or two
    // sessions on it, then decides on each later day whether the player returns. The events are
    // moved out at the end, so call it once per Player.
    std::vector<CollectedEvent> Play() {
        const std::int64_t today = now_ / 86'400'000;
        const int days = std::max(1, options_.days);
        const std::int64_t first = today - static_cast<std::int64_t>(Uniform(0, days - 1));
        Session(first, true);
        if (Chance(0.3)) Session(first, false);
        for (std::int64_t d = first + 1; d <= today; ++d) {
            // The chance of returning fades with time: 0.45 on the next day, 0.37 on the one
            // after, about 0.15 a week after the first, and it never falls below 0.05.
            const double p = 0.05 + 0.4 * std::pow(0.8, static_cast<double>(d - first - 1));
            if (Chance(p)) Session(d, false);
        }
        return std::move(events_);
    }

private:
    std::string Id() {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string id(32, '0');
        for (char& c : id) c = kHex[Uniform(0, 15)];
        return id;
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    void Log(const std::string& name, std::optional<std::int64_t> number = std::nullopt, bool flurry = true) {
        time_ += Uniform(800, 25'000);
        // Events never lie in the future. Several may share the time `now_` after this cap; their
        // sequence numbers still tell them apart.
        time_ = std::min(time_, now_);
        // Writes the event once per service, each with its own sequence counter; without `flurry`
        // the loop starts at 1 and only the platform copy is written.
        for (int s = flurry ? 0 : 1; s < 2; ++s) {
            CollectedEvent e;
            e.install = install_;
            e.version = options_.version;
            e.service = s == 0 ? "flurry" : "platform";
            e.session = session_;
            e.seq = ++seq_[s];
            e.timeMs = time_;
            e.event = name;
            e.number = number;
            events_.push_back(std::move(e));
        }
    }

    void Session(std::int64_t day, bool firstOfAll) {
        session_ = Id();
        seq_[0] = seq_[1] = 0;
        const std::int64_t start = day * 86'400'000 + static_cast<std::int64_t>(Uniform(7 * 3600, 22 * 3600)) * 1000;
        // A session starts at least an hour before now and never before the player's previous
        // event. At 02:00 UTC, a session drawn for 15:00 today starts at 01:00 instead.
        time_ = std::max(time_, std::min(start, now_ - 3'600'000));
        Log("gameStart", std::nullopt, false);
        Log("GameLaunch-com.citybus.game");
        if (firstOfAll && Chance(0.5)) Log("help-ban-click");
        if (Chance(0.15)) Log("settings-btn-click");
        if (Chance(0.2)) Log("shop-open");
        Log("play-btn-click");
        const int attempts = Uniform(1, 5);
        for (int a = 0; a < attempts && reached_ <= kMaxLevel; ++a) {
            // Mostly the furthest level reached, now and then a replay of an earlier one. The test
            // for reached_ > 1 keeps the range of Uniform from being empty.
            const int level = reached_ > 1 && Chance(0.08) ? Uniform(1, reached_ - 1) : reached_;
            Log("level-" + std::to_string(level) + "-play", level);
            if (Chance(0.15)) {
                Log("OnApplicationPause");
                Log("OnApplicationResume");
            }
            // Level 7 is made the hard one at 0.45; elsewhere the chance falls slowly, from 0.91
            // on level 1 to 0.53 on level 20.
            const double complete = level == 7 ? 0.45 : 0.93 - 0.02 * level;
            if (Chance(complete)) {
                Log("level-" + std::to_string(level) + "-complete", level);
                // Only completing the furthest level moves the player on; a replay changes
                // nothing.
                if (level == reached_) ++reached_;
                if (level == 3 && !askedRating_) {
                    askedRating_ = true;
                    Log("rateus-in-game");
                    Log(Chance(0.6) ? "rateus-yes" : "rateus-no");
                }
            } else {
                Log("level-" + std::to_string(level) + "-failed", level);
                if (level == reached_ && Chance(0.25)) {
                    // The number is the level being unlocked, one above the level just failed.
                    Log("watch-video-UnlcokLVL", level + 1);
                    ++reached_;
                }
                if (Chance(0.35)) break;  // leaves after a failure
            }
        }
        if (Chance(0.2)) Log("watch-video-EarnCoins");
        if (Chance(0.1)) Log("watch_video_for_cash_bundle");
        if (Chance(0.06)) Log(std::string("cp_icon_clk_") + kPromotedGames[Uniform(0, 3)]);
        if (Chance(0.03)) Log(std::string("cp_inter_clk_") + kPromotedGames[Uniform(0, 3)]);
        Log("OnApplicationQuit");
    }

    // Held by reference, so the options must outlive the Player.
    const SimulateOptions& options_;
    std::mt19937_64 rng_;
    std::int64_t now_;
    std::string install_, session_;
    std::int64_t seq_[2] = {0, 0};
    std::int64_t time_ = 0;
    int reached_ = 1;
    bool askedRating_ = false;
    std::vector<CollectedEvent> events_;
};

}  // namespace

std::vector<CollectedEvent> SyntheticInstall(const SimulateOptions& options, int index, std::int64_t nowMs) {
    return Player(options, index, nowMs).Play();
}

// Serialises up to `count` events from `from`, stopping at the end of the list; an empty range
// gives "[]".
std::string BatchJson(const std::vector<CollectedEvent>& events, std::size_t from, std::size_t count) {
    std::string body = "[";
    for (std::size_t i = from; i < from + count && i < events.size(); ++i) {
        const CollectedEvent& e = events[i];
        nlohmann::ordered_json j;
        e.PutIdentity(j);
        j["time"] = e.Time();
        j["event"] = e.event;
        if (e.number) j["number"] = *e.number;
        if (body.size() > 1) body += ',';
        body += j.dump();
    }
    return body + "]";
}

SimulateResult Simulate(const SimulateOptions& options, std::ostream* log) {
    // Read once for the whole run, so all installs share the same today however long the upload
    // takes.
    const std::int64_t now = NowMs();
    std::atomic<int> next{0};
    std::atomic<std::int64_t> events{0}, batches{0}, retries{0};
    std::mutex mutex;
    std::string error;
    auto worker = [&] {
        platform::WebRequestOptions web;
        web.connectTimeoutMs = 3000;
        web.totalTimeoutMs = 10'000;
        web.maxRedirects = 0;
        web.userAgent = "citybus-collector-simulate";
        for (int i; (i = next++) < options.installs;) {
            {
                std::lock_guard lock(mutex);
                if (!error.empty()) return;
            }
            const std::vector<CollectedEvent> all = SyntheticInstall(options, i, now);
            // At least 1, as a batch of 0 events would never advance `at`. The size is set anew
            // for each install.
            std::size_t at = 0, size = std::max<std::size_t>(options.batchSize, 1);
            auto pause = std::chrono::milliseconds(50);
            auto failingSince = std::chrono::steady_clock::time_point{};
            while (at < all.size()) {
                const std::size_t count = std::min(size, all.size() - at);
                auto request = platform::WebRequest::Post(options.url, BatchJson(all, at, count), "application/json", web);
                request->SendBlocking();
                const long status = request->ResponseCode();
                // Only a 2xx answer moves `at` forward. After anything else the loop sends again
                // from the same event, with the same install, session and sequence numbers.
                if (request->Result() != platform::WebRequestResult::ConnectionError && status >= 200 && status < 300) {
                    at += count;
                    events += static_cast<std::int64_t>(count);
                    ++batches;
                    pause = std::chrono::milliseconds(50);
                    failingSince = {};
                    continue;
                }
                ++retries;
                // Too large a body: halve the batch, for example 100 to 50 to 25, down to one
                // event. The smaller size stays for the rest of this install.
                if (status == 413 && size > 1) size = std::max<std::size_t>(size / 2, 1);
                const auto triedAt = std::chrono::steady_clock::now();
                // The zero time point means not failing, so the give-up time runs from the first
                // failure in a row and any success resets it.
                if (failingSince == std::chrono::steady_clock::time_point{}) failingSince = triedAt;
                if (triedAt - failingSince > std::chrono::seconds(options.giveUpSeconds)) {
                    std::lock_guard lock(mutex);
                    error = "the collector at " + options.url + " did not take a batch for " +
                            std::to_string(options.giveUpSeconds) + " s (" +
                            (request->Error().empty() ? "HTTP " + std::to_string(status) : request->Error()) + ")";
                    return;
                }
                std::this_thread::sleep_for(pause);
                // The wait doubles from 50 ms up to 2 seconds.
                pause = std::min(pause * 2, std::chrono::milliseconds(2000));
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, options.threads); ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    // Comes after the joins, since the workers send through WebRequest until they end.
    platform::WebRequest::Shutdown();
    SimulateResult r;
    r.events = events;
    r.batches = batches;
    r.retries = retries;
    r.error = error;
    if (log) {
        if (!error.empty()) *log << "simulate: " << error << "\n";
        *log << "simulate: " << r.events << " events of " << options.installs << " installs over " << options.days
             << " days in " << r.batches << " batches (" << r.retries << " sent again)" << std::endl;
    }
    return r;
}

}  // namespace app::collector
