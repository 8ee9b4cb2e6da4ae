#pragma once
#include "app/cli.h"

namespace app {

/// Sets up the services and runs the game until it quits; the exit code.
int Run(const Options& options);

}  // namespace app
