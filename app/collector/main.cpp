// citybus-collector: the maker's analytics service (serve, the default), its
// figures on the terminal (report) and synthetic players (simulate).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/cli_validators.h"
#include "app/collector/collector_server.h"
#include "app/collector/event_store.h"
#include "app/collector/figures.h"
#include "app/collector/simulate.h"
#include "app/http/http_service.h"
#include "app/http/stop_signals.h"
#include "platform/net/web_request.h"

namespace {

using namespace app::collector;

constexpr const char* kProgram = "citybus-collector";

// Report parses the date again without checking the result, so this validator is what rejects a
// malformed --since.
const CLI::Validator kDate = app::Accepting([](const std::string& text) { return ParseDate(text).has_value(); },
                                            "needs a date, YYYY-MM-DD");

// Only the prefix is checked here; the path, port and database name are examined by OpenStore,
// which reports its own error.
const CLI::Validator kStore = app::Accepting(
    [](const std::string& text) { return text.starts_with("sqlite:") || text.starts_with("clickhouse://"); },
    "needs sqlite:FILE or clickhouse://HOST:PORT/DATABASE");

// The token file: one line, 16 to 256 characters that go into a header and
// a cookie unchanged. Never shown, whatever is wrong with it.
bool ReadToken(const std::string& file, std::string& token, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the token file " + file;
        return false;
    }
    // The whole file is read, not just its first line, so a second line is noticed: its line break
    // stays inside the token and fails the character check below. Line ends and spaces after the
    // token are trimmed first, so the usual final newline does no harm.
    std::stringstream s;
    s << in.rdbuf();
    token = s.str();
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
    const bool plain = token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~+/=-") ==
                       std::string::npos;
    // The length is measured after trimming, so an empty file or one of blank lines is refused
    // here as too short.
    if (token.size() < 16 || token.size() > 256 || !plain) {
        error = "the token file " + file + " must hold one token of 16 to 256 letters, digits or ._~+/=-";
        token.clear();
        return false;
    }
    return true;
}

// Runs the service until a stop signal arrives. The token is read before the store is opened, and
// the store is opened before the server starts, so each failure ends the start with its own
// message and nothing has been served yet.
int Serve(const std::string& storeAddress, CollectorOptions options, const std::string& tokenFile) {
    std::string error;
    if (!tokenFile.empty() && !ReadToken(tokenFile, options.dashboardToken, error))
        return app::RefuseToStart(kProgram, error);
    const app::http::StopSignals stopSignals;
    std::unique_ptr<EventStore> store = OpenStore(storeAddress, error);
    if (!store) return app::RefuseToStart(kProgram, error);
    options.log = &std::cout;
    CollectorServer server(*store, options);
    if (!server.Start(error)) return app::RefuseToStart(kProgram, error);
    const std::string& bind = options.bindAddress;
    // The port is asked of the server after Start, not taken from the options: with --port 0 the
    // real number is known only once the socket is bound.
    const std::string host = app::http::HostAndPort(bind, server.Port());
    server.Log("citybus-collector: storing in " + store->Describe() + ", serving on http://" + host);
    server.Log("  the game: --analytics-collector http://" + host + "/collect; the dashboard: http://" + host + "/");
    if (options.dashboardToken.empty() && !IsLoopback(bind))
        server.Log("  the dashboard is off: beyond loopback it needs --dashboard-token-file");
    // Wait() is evaluated while the message is being built, so this line blocks for as long as the
    // service runs and is logged only after a signal has come.
    server.Log(std::string("citybus-collector: stopping (") + stopSignals.Wait() + ")");
    // The server works on *store, so it must be stopped before store.reset() destroys that object.
    server.Stop();
    server.Log("citybus-collector: stopped after " + std::to_string(server.Requests()) + " requests");
    store.reset();
    platform::WebRequest::Shutdown();
    return 0;
}

// Prints the figures once and returns the exit code: 0 when they were computed, 1 when a query
// failed.
int Report(const std::string& storeAddress, const std::string& since, bool json) {
    std::string error;
    std::unique_ptr<EventStore> store = OpenStore(storeAddress, error);
    if (!store) return app::RefuseToStart(kProgram, error);
    std::optional<std::int64_t> sinceDay;
    if (!since.empty()) sinceDay = ParseDate(since);
    // The integer division turns milliseconds into whole UTC days since 1970: 1,700,000,000,000 ms
    // gives day 19675. An empty `since` leaves sinceDay unset, which means from the start.
    const Figures f = ComputeFigures(*store, sinceDay, NowMs() / 86'400'000);
    if (!f.status.ok()) {
        // The failure goes to stderr, so a program reading the output of --json gets no stray text
        // on stdout.
        std::fprintf(stderr, "citybus-collector: %s\n", f.status.error.c_str());
        return 1;
    }
    std::cout << (json ? f.ToJson() + "\n" : f.ToText()) << std::flush;
    store.reset();
    platform::WebRequest::Shutdown();
    return 0;
}

}  // namespace

// Declares the options, parses them, then acts in a fixed order: argument errors, help, version, a
// subcommand, and serving when none was named. A wrong argument is therefore reported even when
// --help is also given.
int main(int argc, char** argv) {
    CLI::App app{"citybus-collector - the maker's analytics service: takes the games' batches, stores each event "
                 "once, serves a dashboard\n",
                 kProgram};
    // Removes CLI11's built-in help flag, which would break off the parse. Help is an ordinary
    // flag here, shared by the subcommands and answered after parsing.
    app.set_help_flag();
    bool help = false, version = false;
    app.add_flag("--help,-h", help, "print this text (with a subcommand, its own) and exit");
    app.add_flag("--version", version, "print the version and exit");
    std::string store = "sqlite:citybus-collector.sqlite3";
    CollectorOptions options;
    std::string tokenFile;
    // Kept as a whole number for the option's range check; it is converted to the limiter's
    // doubles just before serving.
    long long rate = 50;
    app.add_option("--store", store, "sqlite:FILE (the default: sqlite:citybus-collector.sqlite3) or "
                                     "clickhouse://HOST:PORT/DATABASE")->check(kStore)->type_name("STORE");
    app.add_option("--bind", options.bindAddress, "address to listen on (default 127.0.0.1)")->type_name("ADDR");
    app.add_option("--port", options.port, "port (default 8090; 0: any free port, printed at start)")
        ->transform(app::PortNumber())->type_name("N");
    app.add_option("--dashboard-token-file", tokenFile,
                   "a file holding the token the dashboard and its API ask for (needed beyond loopback)")
        ->type_name("FILE");
    // The upper bound, 64 << 20, is 67,108,864 bytes (64 MiB).
    app.add_option("--max-body-bytes", options.maxBodyBytes, "largest batch taken, in bytes (default 1048576; more: 413)")
        ->transform(app::WholeNumber(1024, 64 << 20))->type_name("N");
    app.add_option("--rate", rate, "requests a second from one address (default 50, twice that in a burst; 0: no limit)")
        ->transform(app::WholeNumber(0, 1'000'000))->type_name("N");
    app.add_option("--idle-seconds", options.idleSeconds, "idle or stalled connections are closed after this (default 2)")
        ->transform(app::WholeNumber(1, 300))->type_name("N");

    CLI::App* report = app.add_subcommand("report", "the dashboard's figures on the terminal");
    std::string since;
    bool json = false;
    report->add_flag("--help,-h", help, "print this text and exit");
    // Bound to the same variable as the main --store, so the store can be named before or after
    // the word report.
    report->add_option("--store", store, "the store, as for serving")->check(kStore)->type_name("STORE");
    report->add_option("--since", since, "only events from this day on (YYYY-MM-DD)")->check(kDate)->type_name("DATE");
    report->add_flag("--json", json, "one JSON object");

    CLI::App* simulate = app.add_subcommand("simulate", "synthetic players sent through the game's upload protocol");
    SimulateOptions sim;
    simulate->add_flag("--help,-h", help, "print this text and exit");
    simulate->add_option("--installs", sim.installs, "players (default 100)")
        ->transform(app::WholeNumber(1, 10'000'000))->type_name("N");
    simulate->add_option("--days", sim.days, "days they play over, ending today (default 14)")
        ->transform(app::WholeNumber(1, 3650))->type_name("N");
    simulate->add_option("--url", sim.url, "the collector's /collect address (required)")->type_name("URL");
    simulate->add_option("--seed", sim.seed, "the same seed, the same players (default 1)")
        ->transform(app::WholeNumber(0, 1'000'000'000))->type_name("N");
    simulate->add_option("--threads", sim.threads, "installs uploaded side by side (default 4)")
        ->transform(app::WholeNumber(1, 256))->type_name("N");
    // At most one subcommand; none at all means serve.
    app.require_subcommand(0, 1);

    std::string error = app::ParseArguments(app, {argv + 1, argv + argc});
    // Checked by hand because marking the option as required would make `simulate --help` fail for
    // want of a URL.
    if (error.empty() && *simulate && simulate->get_option("--url")->count() == 0 && !help) error = "--url is required";
    if (!error.empty()) return app::RefuseToStart(kProgram, error);
    if (help) {
        // With a subcommand chosen, CLI11 prints that subcommand's help; otherwise the All mode
        // writes out the options of the subcommands too.
        std::fputs(app.help("", *report || *simulate ? CLI::AppFormatMode::Normal : CLI::AppFormatMode::All).c_str(),
                   stdout);
        return 0;
    }
    if (version) {
        std::printf("citybus-collector %s\n", CITYBUS_VERSION);
        return 0;
    }
    if (*report) return Report(store, since, json);
    if (*simulate) return Simulate(sim, &std::cout).error.empty() ? 0 : 1;
    options.rates.requestsPerSecond = static_cast<double>(rate);
    // The default rate of 50 gives a burst of 100. A rate of 0 sets both fields to 0, and the
    // limiter takes a rate of 0 as no limit. The byte budgets are left at their defaults, as no
    // option sets them.
    options.rates.requestBurst = static_cast<double>(rate * 2);
    return Serve(store, options, tokenFile);
}
