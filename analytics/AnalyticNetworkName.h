#pragma once
// The analytics networks of the SDK's vocabulary; no operation consults it.
#include <cstdint>

namespace analytics {

enum class AnalyticNetworkName : std::int32_t {
    NONE = -1,
    Flurry = 0,
};

}  // namespace analytics
