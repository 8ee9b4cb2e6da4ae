// citybus-devserver: a maker's folder served on loopback as the game's ads,
// analytics and cross-promotion servers and an analytics collector, with
// faults from a faults file, until SIGINT or SIGTERM.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli_validators.h"
#include "app/collector/collector_server.h"
#include "app/devserver/dev_server.h"
#include "app/devserver/options.h"
#include "app/http/http_service.h"
#include "app/http/stop_signals.h"

// Help, version and an ordinary stop return 0; a bad command line or a failed start returns what
// RefuseToStart gives. Requests are served on other threads, so this one only waits for the
// signal.
int main(int argc, char** argv) {
    using namespace app::devserver;
    constexpr const char* kProgram = "citybus-devserver";
    CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!cl.error.empty()) return app::RefuseToStart(kProgram, cl.error);
    if (cl.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("citybus-devserver %s\n", CITYBUS_VERSION);
        return 0;
    }

    // Declared before the server, so it exists before any server thread starts and is destroyed
    // after the server.
    const app::http::StopSignals stopSignals;
    cl.options.echo = &std::cout;
    cl.options.echoErrors = &std::cerr;
    DevServer server(cl.options);
    std::string error;
    if (!server.Start(&error)) return app::RefuseToStart(kProgram, error);
    const std::string& bind = cl.options.bindAddress;
    // The port is asked of the started server, as a requested port 0 is bound to any free one.
    const std::string host = app::http::HostAndPort(bind, server.Port());
    RequestLog& log = server.Log();
    log.Info("citybus-devserver: serving " + server.Root().string() + " on http://" + host);
    // The first three options take a bare host and port, the collector a full URL. collectPath is
    // appended without a separator, so it must bring its own leading slash.
    log.Info("  the game: --ads-server " + host + " --analytics-server " + host + " --crosspromo-server " + host +
             " --analytics-collector http://" + host + cl.options.collectPath);
    log.Info("  collector: POST http://" + host + cl.options.collectPath + " -> " + server.CollectedFile().string());
    log.Info("  faults: " + (cl.options.faultsFile.empty() ? std::string("none")
                                                            : cl.options.faultsFile.string() + " (watched)"));
    if (!app::collector::IsLoopback(bind)) {
        log.Error("listening on " + bind + ", not loopback: anyone who can reach this machine can read " +
                  server.Root().string() + " and post to the collector");
    }

    // Wait() is evaluated before Info is called, so the line is written when the signal arrives.
    log.Info(std::string("citybus-devserver: stopping (") + stopSignals.Wait() + ")");
    // Stopped here, not left to the destructor, so that the count below is read after the stop.
    server.Stop();
    log.Info("citybus-devserver: stopped after " + std::to_string(server.Requests()) + " requests");
    return 0;
}
