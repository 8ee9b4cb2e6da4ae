#pragma once
// Runs one level from its start to its end: music, countdown, opening
// objective, task completion marks, pause and resume, and the level-complete
// (unlock, reward, count-up, interstitial) and level-failed routines.
#include <string>

#include "gameplay/ConfigReport.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Tasktype.h"
#include "gameplay/UIManager.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/controls.h"

namespace gameplay {

class GamePlayManager : public platform::Behaviour {
public:
    /// The first controller created; later ones do not replace it.
    static inline platform::Ref<GamePlayManager> Instance;

    /// Whether the player may get into vehicles: the door zones offer the
    /// get-in button only while it is true. True at process start, set by
    /// AllControlSet on tutorial levels and back to true by every other
    /// level's start; kept across scenes. The vehicle package's own switch,
    /// under the game's name.
    static inline bool& allowEnteringVehicles = platform::vehicles::TouchControls::allowEntering;

    platform::Ref<UIManager> mUImanager;
    platform::Ref<LevelManager> mLevelthings;
    /// Text on the pause panel: line 0 of the current leg's objectives.
    platform::Ref<platform::Text> PauseText;
    platform::Ref<platform::Button> punch;
    platform::Ref<platform::Button> hitcar;
    platform::Ref<platform::Button> CatchnThrow;
    platform::Ref<platform::Button> Jump;
    /// Parking progress bar: an object with a filled Image.
    platform::Ref<platform::GameObject> ParkingImage;
    /// Seconds the end routines wait before their panel; replaced by the
    /// closing cutscene's duration when that cutscene plays.
    float waitSec = 2;
    /// Seconds between two steps of the reward count-up.
    float _speed = 0.1f;
    /// Seconds left on a timed level.
    float Timee = 0;

    /// Shows or hides the punch, hit-vehicle, catch-and-throw and jump
    /// buttons and sets whether vehicles may be entered.
    void AllControlSet(bool punch, bool hitcar, bool catchnthrow, bool jump, bool vehicleDrive);
    /// Shows the parking bar filled to `amount` (0..1, and beyond while the
    /// player stays).
    void ParkingImageFilling(float amount);
    void ParkingImageReset();
    /// Ends the level as complete: hides the panels and runs the complete
    /// routine. A level ends once; later calls (a second task, parking after
    /// a task completion) are logged and ignored.
    void OnLevelComplete();
    /// Ends the level as failed, unless it has already ended; the failed
    /// panel says `why` ("Time ran out.").
    void OnLevelFailed(const std::string& why);
    void OnLevelFailed() { OnLevelFailed(""); }
    /// What the countdown running out gives as the reason.
    static constexpr const char* kTimeRanOut = "Time ran out.";
    /// The complete panel's reward text: the cash, "250 $".
    static std::string RewardText(int cash) { return std::to_string(cash) + " $"; }
    /// Marks the HUD row of `CompletedTask` done and plays the completion sound.
    void _OnTaskComplete(Tasktype CompletedTask);
    void OnGamePause();
    void OnGameResume();

    /// True once the level has ended, complete or failed.
    bool HasLevelEnded() const { return levelEnded_; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

private:
    /// The current level's record, or an empty one (the manager or the index
    /// is wrong; that has been reported).
    const LevelManager::levels& Info();
    platform::Routine LevelCompleteRoutine();
    platform::Routine LevelFailedRoutine();
    platform::Routine CountUp(platform::Ref<platform::Text> text, int total, float speed, int inc);
    void ConfigError(const std::string& message);

    bool levelEnded_ = false;
    std::string failedBecause_;
    ConfigReport report_;
};

}  // namespace gameplay
