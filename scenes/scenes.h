#pragma once
// The three scenes of the game, built in code.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace scenes {

inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kGameplayScene = "Gameplay";

/// Registers every scene's builder with `engine`.
void RegisterScenes(platform::Engine& engine);

/// Loads the first scene of a run: the splash (with the maker's persistent
/// root), then, when `level` is 0..19, straight on to the gameplay scene at
/// that level.
void BootFirstScene(platform::Engine& engine, int level = -1);

// ---- The driver bot ----------------------------------------------------------

/// Hands the player's controls to the driver bot (on) or back (off): in the
/// gameplay scene now running, and in every gameplay scene built later.
/// Always succeeds; the bot waits idle outside the gameplay scene.
bool EnableAutoplay(platform::Engine& engine, bool on);
bool AutoplayEnabled();

/// How one level played by the bot ended.
struct AutoplayResult {
    int level = 0;
    /// "complete", "failed" or "timeout" (the level's botBudgetSeconds of
    /// game time passed first).
    std::string result;
    /// Game seconds from the level's start to its end (paused time excluded).
    double seconds = 0;
    float budget = 0;
    /// "CTOTALCASH" and "CUNLOCKEDLEVELS" as saved in the store afterwards.
    int cash = 0;
    int unlocked = 0;
    /// False when a change the level made could not be saved.
    bool saved = true;
};

/// The line a single autoplayed level prints:
/// "level 0: complete in 31.4 s (budget 50 s), CTOTALCASH 200, CUNLOCKEDLEVELS 1",
/// followed by ", not saved" when the level's changes did not reach the store.
std::string AutoplaySummary(const AutoplayResult& result);
/// The last level the bot finished, as AutoplaySummary; empty before any.
std::string AutoplaySummary();

/// Plays levels `first` to `last` in turn with the bot: each one loaded
/// afresh, ticked in frames of `frameDt` seconds until its end panel shows
/// or its budget runs out. `afterFrame` runs after every frame (a window
/// paces itself there); returning false stops the run. Prints one summary
/// line for a single level, else a table, to `out`; returns 0 when every
/// level completed and was saved, 1 otherwise.
int RunAutoplay(platform::Engine& engine, int first, int last, double frameDt, std::ostream& out,
                const std::function<bool()>& afterFrame = {});
/// Plays `levels` in the order given, starting from the splash and going
/// between them as a player does: the end panel's menu button (or pause,
/// then menu, for a level that ran out of its budget), the main menu's
/// Play, the level's button in the level list (a level the list does not
/// offer, locked or without a button, is chosen all the same). Prints and
/// returns as RunAutoplay; a screen that does not come up within 20 s ends
/// the run with an error line and that level's result "timeout".
int RunAutoplayThroughMenus(platform::Engine& engine, const std::vector<int>& levels, double frameDt, std::ostream& out,
                            const std::function<bool()>& afterFrame = {});
/// The results of the last RunAutoplay, in level order.
const std::vector<AutoplayResult>& AutoplayResults();

// One builder per scene, each in its own file.
void RegisterSplashScene(platform::Engine& engine);
void RegisterMainMenuScene(platform::Engine& engine);
void RegisterGameplayScene(platform::Engine& engine);

}  // namespace scenes
