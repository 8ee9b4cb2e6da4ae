#pragma once
// Command line of citybus-devserver.
#include <string>
#include <vector>

#include "app/devserver/dev_server.h"

namespace app::devserver {

struct CommandLine {
    DevServerOptions options;
    bool help = false;
    bool version = false;
    std::string error;  ///< empty when the command line is valid
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace app::devserver
