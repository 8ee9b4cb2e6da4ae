/*
 * Holds a plain value of four floats, opaque white by default; the constexpr presets build fresh
 * copies, and equality compares the floats exactly, with no tolerance and no clamping to range.
 */
#pragma once
// RGBA colour, each channel 0..1.
namespace platform {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    bool operator==(const Color&) const = default;
};

}  // namespace platform
