// citybus-collector: the maker's analytics service (serve, the default), its
// figures on the terminal (report) and synthetic players (simulate).
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/collector/collector_server.h"
#include "app/collector/event_store.h"
#include "app/collector/figures.h"
#include "app/collector/simulate.h"
#include "app/http/stop_signals.h"
#include "platform/net/web_request.h"

namespace {

using namespace app::collector;

// Plain decimal whole numbers in a range, as the game's flags take them:
// no sign, spaces, leading zeros, hex or exponents.
CLI::Validator Whole(long long lo, long long hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            const std::string range = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
            long long v = 0;
            const bool digits = !text.empty() && text.size() <= 18 &&
                                text.find_first_not_of("0123456789") == std::string::npos &&
                                (text.size() == 1 || text[0] != '0');
            if (!digits || std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc() || v < lo || v > hi)
                return "takes " + range + ", not \"" + text + "\"";
            return {};
        },
        "N");
}

const CLI::Validator kDate(
    [](std::string& text) -> std::string {
        return ParseDate(text) ? std::string() : "takes a date, YYYY-MM-DD, not \"" + text + "\"";
    },
    "DATE");

const CLI::Validator kStore(
    [](std::string& text) -> std::string {
        if (text.starts_with("sqlite:") || text.starts_with("clickhouse://")) return {};
        return "takes sqlite:FILE or clickhouse://HOST:PORT/DATABASE, not \"" + text + "\"";
    },
    "STORE");

// The token file: one line, 16 to 256 characters that go into a header and
// a cookie unchanged. Never shown, whatever is wrong with it.
bool ReadToken(const std::string& file, std::string& token, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the token file " + file;
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    token = s.str();
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
    const bool plain = token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~+/=-") ==
                       std::string::npos;
    if (token.size() < 16 || token.size() > 256 || !plain) {
        error = "the token file " + file + " must hold one token of 16 to 256 letters, digits or ._~+/=-";
        token.clear();
        return false;
    }
    return true;
}

int Serve(const std::string& storeAddress, CollectorOptions options, const std::string& tokenFile) {
    std::string error;
    if (!tokenFile.empty() && !ReadToken(tokenFile, options.dashboardToken, error)) {
        std::fprintf(stderr, "citybus-collector: %s\n", error.c_str());
        return 2;
    }
    const app::http::StopSignals stopSignals;

    std::unique_ptr<EventStore> store = OpenStore(storeAddress, error);
    if (!store) {
        std::fprintf(stderr, "citybus-collector: %s\n", error.c_str());
        return 2;
    }
    options.log = &std::cout;
    CollectorServer server(*store, options);
    if (!server.Start(error)) {
        std::fprintf(stderr, "citybus-collector: %s\n", error.c_str());
        return 2;
    }
    const std::string& bind = options.bindAddress;
    const std::string host = app::http::HostAndPort(bind, server.Port());
    server.Log("citybus-collector: storing in " + store->Describe() + ", serving on http://" + host);
    server.Log("  the game: --analytics-collector http://" + host + "/collect; the dashboard: http://" + host + "/");
    if (options.dashboardToken.empty() && !IsLoopback(bind))
        server.Log("  the dashboard is off: beyond loopback it needs --dashboard-token-file");
    server.Log(std::string("citybus-collector: stopping (") + stopSignals.Wait() + ")");
    server.Stop();
    server.Log("citybus-collector: stopped after " + std::to_string(server.Requests()) + " requests");
    store.reset();
    platform::WebRequest::Shutdown();
    return 0;
}

int Report(const std::string& storeAddress, const std::string& since, bool json) {
    std::string error;
    std::unique_ptr<EventStore> store = OpenStore(storeAddress, error);
    if (!store) {
        std::fprintf(stderr, "citybus-collector: %s\n", error.c_str());
        return 2;
    }
    std::optional<std::int64_t> sinceDay;
    if (!since.empty()) sinceDay = ParseDate(since);
    const Figures f = ComputeFigures(*store, sinceDay, NowMs() / 86'400'000);
    if (!f.status.ok()) {
        std::fprintf(stderr, "citybus-collector: %s\n", f.status.error.c_str());
        return 1;
    }
    std::cout << (json ? f.ToJson() + "\n" : f.ToText()) << std::flush;
    store.reset();
    platform::WebRequest::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"citybus-collector - the maker's analytics service: takes the games' batches, stores each event "
                 "once, serves a dashboard"};
    app.set_version_flag("--version", "citybus-collector " CITYBUS_VERSION);
    std::string store = "sqlite:citybus-collector.sqlite3";
    CollectorOptions options;
    std::string tokenFile;
    long long maxBody = static_cast<long long>(options.maxBodyBytes), rate = 50, idle = options.idleSeconds;
    app.add_option("--store", store, "sqlite:FILE (the default: sqlite:citybus-collector.sqlite3) or "
                                     "clickhouse://HOST:PORT/DATABASE")->check(kStore);
    app.add_option("--bind", options.bindAddress, "address to listen on (default 127.0.0.1)");
    app.add_option("--port", options.port, "port (default 8090; 0: any free port, printed at start)")->check(Whole(0, 65535));
    app.add_option("--dashboard-token-file", tokenFile,
                   "a file holding the token the dashboard and its API ask for (needed beyond loopback)");
    app.add_option("--max-body-bytes", maxBody, "largest batch taken, in bytes (default 1048576; more: 413)")
        ->check(Whole(1024, 64 << 20));
    app.add_option("--rate", rate, "requests a second from one address (default 50, twice that in a burst; 0: no limit)")
        ->check(Whole(0, 1'000'000));
    app.add_option("--idle-seconds", idle, "idle or stalled connections are closed after this (default 2)")
        ->check(Whole(1, 300));

    CLI::App* report = app.add_subcommand("report", "the dashboard's figures on the terminal");
    std::string since;
    bool json = false;
    report->add_option("--store", store, "the store, as for serving")->check(kStore);
    report->add_option("--since", since, "only events from this day on (YYYY-MM-DD)")->check(kDate);
    report->add_flag("--json", json, "one JSON object");

    CLI::App* simulate = app.add_subcommand("simulate", "synthetic players sent through the game's upload protocol");
    SimulateOptions sim;
    long long installs = sim.installs, days = sim.days, threads = sim.threads, seed = 1;
    simulate->add_option("--installs", installs, "players (default 100)")->check(Whole(1, 10'000'000));
    simulate->add_option("--days", days, "days they play over, ending today (default 14)")->check(Whole(1, 3650));
    simulate->add_option("--url", sim.url, "the collector's /collect address")->required();
    simulate->add_option("--seed", seed, "the same seed, the same players (default 1)")->check(Whole(0, 1'000'000'000));
    simulate->add_option("--threads", threads, "installs uploaded side by side (default 4)")->check(Whole(1, 256));
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "citybus-collector: %s (see --help)\n", e.what());
        return 2;
    }
    if (*report) return Report(store, since, json);
    if (*simulate) {
        sim.installs = static_cast<int>(installs);
        sim.days = static_cast<int>(days);
        sim.threads = static_cast<int>(threads);
        sim.seed = static_cast<std::uint64_t>(seed);
        const SimulateResult r = Simulate(sim, &std::cout);
        return r.error.empty() ? 0 : 1;
    }
    options.maxBodyBytes = static_cast<std::size_t>(maxBody);
    options.rates.requestsPerSecond = static_cast<double>(rate);
    options.rates.requestBurst = static_cast<double>(rate * 2);
    options.idleSeconds = static_cast<int>(idle);
    return Serve(store, options, tokenFile);
}
