#pragma once
// The screens of the gameplay scene: the in-play HUD with its countdown and
// six task rows, the objective, pause, level-complete, level-failed and
// loading panels, and the buttons on them.
#include <optional>
#include <string>

#include "gameplay/ConfigReport.h"
#include "gameplay/Tasktype.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace gameplay {

class UIManager : public platform::Behaviour {
public:
    platform::Ref<platform::GameObject> PausePanel;
    platform::Ref<platform::GameObject> LevelFailedPanel;
    /// On the failed panel: why the level failed (optional).
    platform::Ref<platform::Text> LevelFailedReason;
    /// Child 0 of its child 0 is the reward text.
    platform::Ref<platform::GameObject> LevelCompletePanel;
    /// Child 0 of its child 0 is the objective text.
    platform::Ref<platform::GameObject> ObjectivePanel;
    platform::Ref<platform::GameObject> LoadingPanel;
    /// The HUD. Child 0 is the countdown display; its child 0 the countdown text.
    platform::Ref<platform::GameObject> GamePlayPanel;
    // The task rows: an Image coloured on completion; child 0 the target
    // text, child 1 the current count, child 3 the done mark.
    platform::Ref<platform::GameObject> TextBusHit;
    platform::Ref<platform::GameObject> TextCarhit;
    platform::Ref<platform::GameObject> TextBikeHit;
    platform::Ref<platform::GameObject> TextPunch;
    platform::Ref<platform::GameObject> TextCatch;
    platform::Ref<platform::GameObject> TextSnatch;
    /// On-screen driving and action controls; hidden under the objective.
    platform::Ref<platform::GameObject> ControllerUI;
    /// Show FPSPanel when the scene starts.
    bool FPStest = false;
    platform::Ref<platform::GameObject> FPSPanel;

    /// 1 after the next-level button, 0 after the main-menu button; read by
    /// the main menu.
    static inline int nextbtn = 0;

    /// Hides every panel, the HUD included; the controls are left alone.
    void OffAllPanels();
    /// Pauses game time and shows `objective` in the objective panel.
    void ShowObjective(const std::string& objective);
    void ExitObjectivePanel();
    void BTNclickGamePause();
    void BTNclickResumeGame();
    void BTNclickNextlevel();
    void BTNclickRestartLevel();
    void BTNclickMainMenu();
    /// Countdown text from whole seconds left, as minutes and seconds
    /// ("1:05"), turning red for the last kTimerWarning seconds.
    void TimeUI(int ShowTime);
    static std::string CountdownText(int seconds);
    static constexpr int kTimerWarning = 10;
    static constexpr platform::Color kTimerWarningColour{1, 0.25f, 0.2f, 1};

    /// The HUD row of `task`, or nullptr when it is not set.
    platform::GameObject* TaskRow(Tasktype task) const;
    /// Field name of the row of `task`, for diagnostics.
    static const char* TaskRowName(Tasktype task);
    /// The Text on child `child` of `row`, or nullptr.
    static platform::Text* RowText(platform::GameObject* row, int child);

    void Awake() override;

private:
    /// A leave button was pressed: the scene is on its way out and further
    /// presses must not advance the level again or restart the wait.
    bool LeaveOnce();
    platform::Routine LoadingRoutine();
    void ConfigError(const std::string& message);

    bool leaving_ = false;
    std::optional<platform::Color> timerColour_;
    platform::Ref<platform::Text> timerText_;  // the countdown as last written
    int timerShown_ = 0;
    std::string timerString_;
    ConfigReport report_;
};

}  // namespace gameplay
