/*
 * Logs each distinct line once per ConfigReport object; the prefix is part of the comparison, so
 * the same message under another prefix is still logged.
 */
#include "gameplay/ConfigReport.h"

#include <algorithm>

#include "platform/core/debug.h"

namespace gameplay {

void ConfigReport::Error(const std::string& prefix, const std::string& message) {
    std::string line = prefix + ": " + message;
    if (std::find(seen_.begin(), seen_.end(), line) != seen_.end()) return;
    platform::Debug::LogError(line);
    seen_.push_back(std::move(line));
}

}  // namespace gameplay
