#pragma once
// The kinds of pedestrian; SessionManager::publicHold holds one of them.
namespace gameplay {

enum class PublicType : int {
    boy = 0,
    girl = 1,
    man = 2,
    women = 3,
    oldman = 4,
    oldwomen = 5,
};

}  // namespace gameplay
