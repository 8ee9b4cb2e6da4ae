#include "app/cli_validators.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/app/checked_input.h"

namespace app {
namespace {

std::vector<CLI::App*> Subcommands(CLI::App& app) {
    return app.get_subcommands([](CLI::App*) { return true; });
}

CLI::App* Subcommand(CLI::App& app, const std::string& name) {
    for (CLI::App* sub : Subcommands(app))
        if (sub->check_name(name)) return sub;
    return nullptr;
}

void TriggerOnParse(CLI::App& app) {
    for (CLI::Option* option : app.get_options()) option->trigger_on_parse();
    for (CLI::App* sub : Subcommands(app)) TriggerOnParse(*sub);
}

}  // namespace

std::string Refusal(const std::string& phrase, const std::string& text) { return phrase + ", got '" + text + "'"; }

CLI::Validator Accepting(std::function<bool(const std::string&)> accepts, std::string phrase) {
    return CLI::Validator(
        [accepts = std::move(accepts), phrase = std::move(phrase)](std::string& text) {
            return accepts(text) ? std::string() : Refusal(phrase, text);
        },
        "");
}

CLI::Validator WholeNumber(std::int64_t lo, std::int64_t hi, std::string phrase) {
    if (phrase.empty()) phrase = "needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, phrase = std::move(phrase)](std::string& text) {
            const auto n = platform::ParseWholeNumber(text, lo, hi);
            if (!n) return Refusal(phrase, text);
            text = std::to_string(*n);
            return std::string();
        },
        "");
}

CLI::Validator PortNumber() { return WholeNumber(0, 65535, "takes a number from 0 to 65535"); }

std::string ParseArguments(CLI::App& app, const std::vector<std::string>& args) {
    // CLI11 would take "--flag=value", read "--" as the end of the flags and
    // leave out what it does not know until the end; here the first argument
    // that is no flag stops the reading, and CLI11 reads what comes before.
    std::vector<std::string> known;
    std::string stop;
    const CLI::App* at = &app;
    for (std::size_t i = 0; i < args.size() && stop.empty(); ++i) {
        const std::string& a = args[i];
        const CLI::Option* flag = a.size() > 1 && a[0] == '-' ? at->get_option_no_throw(a) : nullptr;
        if (CLI::App* sub = at == &app ? Subcommand(app, a) : nullptr) {
            at = sub;
            known.push_back(a);
        } else if (!flag) {
            // An empty or spaced argument is quoted so that it shows.
            const bool quoted = a.empty() || a.find_first_of(" \t\n") != std::string::npos;
            stop = "unknown option " + (quoted ? "'" + a + "'" : a) + " (see --help)";
        } else if (flag->get_items_expected_max() == 0) {
            known.push_back(a);
        } else if (i + 1 == args.size()) {
            stop = a + " needs a value";
        } else {
            known.push_back(a);
            known.push_back(args[++i]);  // CLI11 takes it as it is
        }
    }
    TriggerOnParse(app);
    std::reverse(known.begin(), known.end());  // CLI11 reads the vector from its end
    try {
        app.parse(known);
    } catch (const CLI::ValidationError& e) {
        // CLI11 says "--flag: PHRASE".
        std::string message = e.what();
        if (const auto colon = message.find(": "); colon != std::string::npos) message.erase(colon, 1);
        return message;
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return stop;
}

int RefuseToStart(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 2;
}

}  // namespace app
