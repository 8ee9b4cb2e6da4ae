#pragma once
// The input values the player's controls write and the package reads. The
// HUD's bridge writes these statics (its fields are these very variables);
// in `touch` mode vehicles and the walking character read them, in `simple`
// mode they read the keyboard instead. Main thread only.
namespace platform::vehicles {

/// Where the package takes the player's input from. There is no value 0.
enum class ControlMode { simple = 1, touch = 2 };

/// Process-wide control state, alive for the whole process: nothing resets
/// it between levels or scenes. Names follow the HUD bridge that writes them.
struct TouchControls {
    /// Input source for vehicles and the walking character.
    static inline ControlMode controlMode = ControlMode::simple;

    /// Throttle, -1..1; used when not 0.
    static inline float accelFwd = 0;
    /// Reverse pedal, -1..1; the throttle value while accelFwd is 0.
    static inline float accelBack = 0;
    /// Steering target, -1 (left) .. 1 (right); the wheels turn toward it step by step.
    static inline float steerAmount = 0;
    /// Gear-shift control held: extra engine force (the package's boost).
    static inline bool shift = false;
    /// Handbrake held.
    static inline bool brake = false;
    /// The player wants to be in a vehicle: seated at the next door zone;
    /// false takes the player out.
    static inline bool driving = false;

    // One-shot requests, consumed by the player's walking character (jump and
    // punch in touch mode only, hold and catch in both modes).
    static inline bool jump = false;
    static inline bool Punching = false;
    static inline bool hold = false;
    static inline bool Catching = false;
    /// A pedestrian is held (the catch button then throws); set by the game.
    static inline bool catched = false;

    /// Entering vehicles is allowed: true at process start, set by the game
    /// at each level's start. While false no get-in is offered.
    static inline bool allowEntering = true;

    /// The throttle the vehicles see in touch mode.
    static float Throttle() { return accelFwd != 0 ? accelFwd : accelBack; }
};

/// What a driver (player, AI, bot) asks of a vehicle for the next step.
struct VehicleInput {
    /// -1..1: forward drive; against the motion it brakes, then reverses.
    float throttle = 0;
    /// 0..1 service brake on every wheel.
    float brake = 0;
    /// -1 (full left) .. 1 (full right); the steering moves toward it.
    float steer = 0;
    bool handbrake = false;
    /// The shift control: more engine force while held.
    bool boost = false;
};

}  // namespace platform::vehicles
