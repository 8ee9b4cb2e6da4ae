#pragma once
// One error line per distinct scene configuration fault: a behaviour that
// meets a missing reference every frame reports it once and goes on.
#include <string>
#include <vector>

namespace gameplay {

class ConfigReport {
public:
    /// Logs `prefix` + ": " + `message` as an error the first time it is
    /// given; later repeats are dropped.
    void Error(const std::string& prefix, const std::string& message);

private:
    std::vector<std::string> seen_;
};

}  // namespace gameplay
