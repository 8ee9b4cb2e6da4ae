/*
 * Switches the level's panels and carries out their buttons. Awake brings the panels to a known
 * state; ShowObjective stops time and ExitObjectivePanel starts it again, so the two belong
 * together. Pause and resume are passed on to GamePlayManager, while next level, main menu and
 * restart share the leaving_ latch and end in a scene load. The rest formats the countdown and
 * finds the task rows and their labels.
 */
#include "gameplay/UIManager.h"

#include <algorithm>

#include "frontend/ManagerCalls.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/Level.h"
#include "gameplay/PanelText.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace gameplay {
namespace {

namespace calls = frontend::calls;
using platform::GameObject;
using platform::Text;
using SoundName = frontend::GTSoundManager::SoundName;

constexpr const char* kMainMenuScene = "MainMenu";
constexpr float kLoadingSeconds = 2;


}  // namespace

void UIManager::ConfigError(const std::string& message) { report_.Error("UIManager", message); }

void UIManager::Awake() {
    // Hiding comes first, because the list includes the gameplay and FPS panels that are switched
    // on next.
    OffAllPanels();
    if (GamePlayPanel) GamePlayPanel->SetActive(true);
    if (FPStest && FPSPanel) FPSPanel->SetActive(true);
}

void UIManager::OffAllPanels() {
    const std::pair<const char*, GameObject*> panels[] = {
        {"PausePanel", PausePanel.Get()},       {"LevelFailedPanel", LevelFailedPanel.Get()},
        {"LevelCompletePanel", LevelCompletePanel.Get()}, {"ObjectivePanel", ObjectivePanel.Get()},
        {"FPSPanel", FPSPanel.Get()},           {"LoadingPanel", LoadingPanel.Get()},
        {"GamePlayPanel", GamePlayPanel.Get()},
    };
    for (const auto& [name, panel] : panels) {
        // A missing panel is reported and the loop goes on, so one unassigned reference does not
        // leave the others visible. ControllerUI is not in the list and keeps its state.
        if (panel) panel->SetActive(false);
        else ConfigError(std::string(name) + " is missing; not hidden");
    }
}

void UIManager::ShowObjective(const std::string& objective) {
    platform::Time::SetTimeScale(0);
    if (ControllerUI) ControllerUI->SetActive(false);
    if (GamePlayPanel) GamePlayPanel->SetActive(false);
    if (!ObjectivePanel) {
        ConfigError("ObjectivePanel is missing; objective \"" + objective + "\" not shown");
        return;
    }
    ObjectivePanel->SetActive(true);
    // The text is looked up by position, child 0 of child 0, so rearranging the panel's children
    // breaks it.
    if (Text* text = PanelText(ObjectivePanel.Get())) text->text = objective;
    else ConfigError("ObjectivePanel has no text at child 0 of child 0");
}

void UIManager::ExitObjectivePanel() {
    calls::PlayMusic(SoundName::BTNClickSFX);
    if (ObjectivePanel) ObjectivePanel->SetActive(false);
    if (GamePlayPanel) GamePlayPanel->SetActive(true);
    if (ControllerUI) ControllerUI->SetActive(true);
    platform::Time::SetTimeScale(1);
    Level::objconv = false;
}

void UIManager::BTNclickGamePause() {
    calls::PlayMusic(SoundName::BTNClickSFX);
    if (GamePlayManager* manager = GamePlayManager::Instance.Get()) manager->OnGamePause();
}

void UIManager::BTNclickResumeGame() {
    calls::PlayMusic(SoundName::BTNClickSFX);
    if (GamePlayManager* manager = GamePlayManager::Instance.Get()) manager->OnGameResume();
}

// True for the first caller only. Nothing here resets the latch, so a second click, or a click on
// another leaving button during the loading delay, cannot raise CurrentLevel twice or start a
// second load.
bool UIManager::LeaveOnce() {
    if (leaving_) return false;
    leaving_ = true;
    return true;
}

void UIManager::BTNclickNextlevel() {
    if (!LeaveOnce()) return;
    calls::PlayMusic(SoundName::BTNClickSFX);
    // From level 18, with TotalLevels at 19, the index becomes 19; there it stays, as 19 is the
    // highest index and not a count.
    if (SessionManager::CurrentLevel < SessionManager::TotalLevels) {
        ++SessionManager::CurrentLevel;
        platform::Debug::Log(std::to_string(SessionManager::CurrentLevel));
    }
    if (LoadingPanel) LoadingPanel->SetActive(true);
    calls::HideIcons();
    calls::ShowIcons(ads::ScreeName::Loading);
    // Next level and main menu load the same scene through LoadingRoutine; this value, 1 here and
    // 0 there, records which button was used.
    nextbtn = 1;
    platform::Time::SetTimeScale(1);
    StartCoroutine(LoadingRoutine());
}

void UIManager::BTNclickMainMenu() {
    if (!LeaveOnce()) return;
    calls::PlayMusic(SoundName::BTNClickSFX);
    if (LoadingPanel) LoadingPanel->SetActive(true);
    nextbtn = 0;
    platform::Time::SetTimeScale(1);
    StartCoroutine(LoadingRoutine());
}

void UIManager::BTNclickRestartLevel() {
    if (!LeaveOnce()) return;
    calls::PlayMusic(SoundName::BTNClickSFX);
    if (LoadingPanel) LoadingPanel->SetActive(true);
    platform::SceneManager::ReloadActiveScene();
}

platform::Routine UIManager::LoadingRoutine() {
    co_await platform::WaitForSeconds{kLoadingSeconds};
    platform::SceneManager::LoadScene(kMainMenuScene);
}

// 125 gives "2:05" and 600 gives "10:00"; negative input is shown as "0:00".
std::string UIManager::CountdownText(int seconds) {
    const int s = std::max(0, seconds);
    return std::to_string(s / 60) + (s % 60 < 10 ? ":0" : ":") + std::to_string(s % 60);
}

void UIManager::TimeUI(int ShowTime) {
    Text* text = PanelText(GamePlayPanel.Get());
    if (!text) {
        ConfigError("GamePlayPanel has no countdown text at child 0 of child 0");
        return;
    }
    // The label's own colour is saved once, before the warning colour can overwrite it; saved
    // later, red could be taken for the normal colour.
    if (!timerColour_) timerColour_ = text->color;
    // Called every fixed step: the label is written when its second changes
    // (or something else wrote it).
    if (text != timerText_.Get() || ShowTime != timerShown_ || text->text != timerString_) {
        timerString_ = CountdownText(ShowTime);
        text->text = timerString_;
        timerText_ = text;
        timerShown_ = ShowTime;
    }
    // Set on each call, so the normal colour returns if the time rises above kTimerWarning again.
    // The limit itself already counts as a warning.
    text->color = ShowTime <= kTimerWarning ? kTimerWarningColour : *timerColour_;
}

GameObject* UIManager::TaskRow(Tasktype task) const {
    switch (task) {
        case Tasktype::bikehit: return TextBikeHit.Get();
        case Tasktype::carhit: return TextCarhit.Get();
        case Tasktype::bushit: return TextBusHit.Get();
        case Tasktype::punch: return TextPunch.Get();
        case Tasktype::catchnthrow: return TextCatch.Get();
        case Tasktype::snatchvehicle: return TextSnatch.Get();
    }
    // Reached only by a value outside the enum. The switch has no default, which lets the compiler
    // warn when a new task is not handled.
    return nullptr;
}

// These strings repeat the field names that TaskRow returns, so a renamed or added row has to be
// changed in both switches.
const char* UIManager::TaskRowName(Tasktype task) {
    switch (task) {
        case Tasktype::bikehit: return "TextBikeHit";
        case Tasktype::carhit: return "TextCarhit";
        case Tasktype::bushit: return "TextBusHit";
        case Tasktype::punch: return "TextPunch";
        case Tasktype::catchnthrow: return "TextCatch";
        case Tasktype::snatchvehicle: return "TextSnatch";
    }
    return "?";
}

Text* UIManager::RowText(GameObject* row, int child) {
    // Accepts a null row, so the result of TaskRow can be passed in unchecked. An index outside
    // the children gives null instead of reading past the list.
    if (!row || child < 0 || child >= row->transform()->childCount()) return nullptr;
    return row->transform()->children()[static_cast<size_t>(child)]->gameObject()->GetComponent<Text>();
}

}  // namespace gameplay
