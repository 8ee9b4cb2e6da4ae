// citybus: the game executable. Parses the command line, sets up the
// services, registers the scenes and runs the frame loop, headless (fixed
// frame step, reproducible) or in a window.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/lint/lint.h"
#include "app/runner.h"

int main(int argc, char** argv) {
    // A write past a file-size limit (ulimit -f) then fails with EFBIG as a
    // write to a full disk fails, and takes the same path (progress not
    // saved, the run goes on), instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "lint") {
        std::string out, err;
        const int code = app::lint::RunLintCommand({args.begin() + 1, args.end()}, out, err);
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return code;
    }
    app::ParseResult parsed = app::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "citybus: %s\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& o = parsed.options;
    if (o.help) {
        std::fputs(app::HelpText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("citybus %s\n", CITYBUS_VERSION);
        return 0;
    }
    return app::Run(o);
}
