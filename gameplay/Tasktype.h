#pragma once
// The six level tasks; names the task whose target has just been reached.
namespace gameplay {

enum class Tasktype : int {
    bikehit = 0,
    carhit = 1,
    bushit = 2,
    punch = 3,
    catchnthrow = 4,
    snatchvehicle = 5,
};

}  // namespace gameplay
