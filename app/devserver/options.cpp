/*
 * Turns the arguments into a CommandLine by binding each flag to one of its fields. Parsing and
 * the help text are built from the same set of flags, so the two cannot drift apart. A bad command
 * line comes back as text in the error field.
 */
#include "app/devserver/options.h"

#include <memory>

#include "app/cli_validators.h"

namespace app::devserver {
namespace {

// The flags, read into `c`.
std::unique_ptr<CLI::App> Flags(CommandLine& c) {
    auto cli = std::make_unique<CLI::App>(
        "citybus-devserver - serve a maker's folder as the game's three servers, with faults on demand.\n",
        "citybus-devserver");
    // The parser writes through references into `c`, so `c` must outlive it. A flag that is not
    // given leaves its field as it was, so the defaults quoted in the texts below have to match
    // those of DevServerOptions.
    DevServerOptions& o = c.options;
    // Called without a name, this removes CLI11's built-in help flag, which would end parsing with
    // an exception; --help can then be an ordinary bool.
    cli->set_help_flag();
    cli->get_formatter()->column_width(26);
    cli->add_flag("--help,-h", c.help, "print this text and exit");
    cli->add_flag("--version", c.version, "print the version and exit");
    cli->add_option("--root", o.root, "the maker's folder (required): AdsMediation/, QXAnalytics/, CrossPromotion/")
        ->type_name("DIR");
    cli->add_option("--port", o.port, "port to listen on (default 8080; 0: any free port, printed at start)")
        ->transform(PortNumber())
        ->type_name("N");
    cli->add_option("--bind", o.bindAddress, "address to listen on (default 127.0.0.1, reachable from this machine only)")
        ->check(Accepting([](const std::string& text) { return !text.empty(); }, "needs an address"))
        ->type_name("ADDR");
    cli->add_option("--faults", o.faultsFile, "a faults file (JSON with comments), read again whenever it changes")
        ->type_name("FILE");
    cli->add_option("--log", o.logFile, "append the request log to FILE as well as printing it")->type_name("FILE");
    cli->add_option("--collect-path", o.collectPath,
                    "where the analytics collector takes POSTed batches (default /collect);\n"
                    "acknowledged batches are appended to DIR/collected.jsonl")
        ->check(Accepting([](const std::string& text) { return text.starts_with("/"); }, "must start with \"/\""))
        ->type_name("PATH");
    cli->footer("SIGINT or SIGTERM stops the server; requests still held by faults are let go.");
    return cli;
}

}  // namespace

std::string HelpText() {
    CommandLine c;
    return Flags(c)->help();
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    const std::unique_ptr<CLI::App> cli = Flags(c);
    c.error = ParseArguments(*cli, args);
    // Tested after parsing, and not marked as required, so that --help or --version alone is valid
    // and a parse error takes precedence over a missing root.
    if (c.error.empty() && cli->get_option("--root")->count() == 0 && !c.help && !c.version)
        c.error = "--root DIR is required";
    return c;
}

}  // namespace app::devserver
