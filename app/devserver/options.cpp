/*
 * Turns the command line into a CommandLine value and supplies the help text and the loopback
 * test. Parsing prints nothing and never exits: problems come back as text in `error`, and the
 * caller decides what to show and which status to return. Files and folders named by options are
 * not looked at here.
 */
#include "app/devserver/options.h"

#include <cstdlib>

namespace app::devserver {

// The defaults and the collected file's name are typed into this text by hand, so changing them
// elsewhere means changing them here.
std::string HelpText() {
    return R"(citybus-devserver - serve a maker's folder as the game's three servers, with faults on demand.

Usage: citybus-devserver --root DIR [options]

  --root DIR            the maker's folder: AdsMediation/, QXAnalytics/, CrossPromotion/
  --port N              port to listen on (default 8080; 0: any free port, printed at start)
  --bind ADDR           address to listen on (default 127.0.0.1, reachable from this machine only)
  --faults FILE         a faults file (JSON with comments), read again whenever it changes
  --log FILE            append the request log to FILE as well as printing it
  --collect-path PATH   where the analytics collector takes POSTed batches (default /collect);
                        acknowledged batches are appended to DIR/collected.jsonl
  --help, --version     print and exit

SIGINT or SIGTERM stops the server; requests still held by faults are let go.
)";
}

bool IsLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// Stops at the first error, leaving the options read so far in place. When an option is repeated,
// the last value wins.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    bool haveRoot = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Moves `i` past the value, so the loop goes on with the next option. Whatever follows is
        // taken, even if it looks like an option: "--log --help" logs to a file named "--help".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                c.error = flag + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (flag == "--help" || flag == "-h") {
            c.help = true;
        } else if (flag == "--version") {
            c.version = true;
        } else if (flag == "--root") {
            if (!value(text)) return c;
            c.options.root = text;
            haveRoot = true;
        } else if (flag == "--port") {
            if (!value(text)) return c;
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            // `end` shows where the number stopped, so "80x" is refused. An empty text would
            // otherwise pass as 0, which means any free port.
            if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
                c.error = "--port takes a number from 0 to 65535, not \"" + text + "\"";
                return c;
            }
            c.options.port = static_cast<int>(port);
        } else if (flag == "--bind") {
            if (!value(c.options.bindAddress)) return c;
            if (c.options.bindAddress.empty()) {
                c.error = "--bind needs an address";
                return c;
            }
        } else if (flag == "--faults") {
            if (!value(text)) return c;
            c.options.faultsFile = text;
        } else if (flag == "--log") {
            if (!value(text)) return c;
            c.options.logFile = text;
        } else if (flag == "--collect-path") {
            if (!value(c.options.collectPath)) return c;
            // Request paths are compared with this text as a whole, and they begin with a slash.
            if (c.options.collectPath.empty() || c.options.collectPath[0] != '/') {
                c.error = "--collect-path must start with \"/\"";
                return c;
            }
        } else {
            c.error = "unknown option " + flag;
            return c;
        }
    }
    // Help and version work without a root.
    if (!haveRoot && !c.help && !c.version) c.error = "--root DIR is required";
    return c;
}

}  // namespace app::devserver
