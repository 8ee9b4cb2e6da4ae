#pragma once
// The screens on which the cross-promotion icon is placed.
#include <cstdint>

namespace ads {

enum class ScreeName : std::int32_t {
    MainMenu = 0,
    Loading = 1,
    GamePlay = 2,
    ItemSelection = 3,
};

}  // namespace ads
