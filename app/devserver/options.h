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
/// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& address);

}  // namespace app::devserver
