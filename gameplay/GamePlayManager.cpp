/*
 * Takes a level from its opening through the countdown to one of two endings, and handles pausing
 * in between. Start arms the session flags and the timer, then FixedUpdate either ticks the clock
 * down or notices that the session was marked complete. Both paths lead to OnLevelComplete or
 * OnLevelFailed, where levelEnded_ lets the first ending through and turns later ones away. The
 * ending then runs as a coroutine that waits before it shows its panel. SessionManager's static
 * flags are the state shared with the rest of the game, while HUD objects are reached through
 * mUImanager, with a missing one reported and its step skipped.
 */
#include "gameplay/GamePlayManager.h"

#include "frontend/LevelRecords.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/ManagerCalls.h"
#include "gameplay/Level.h"
#include "gameplay/PanelText.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/prefs/player_prefs.h"

namespace gameplay {
namespace {

namespace calls = frontend::calls;
using analytics::QXAnalyticsEvent;
using platform::GameObject;
using platform::Text;
using SoundName = frontend::GTSoundManager::SoundName;

constexpr float kCountUpDelay = 0.3f;
// Cash added per step. A reward of 250 passes through 0, 20 and so on to 240, which is 13 steps or
// about 1.3 seconds at the default _speed, before the exact total appears.
constexpr int kCountUpStep = 20;


}  // namespace

void GamePlayManager::ConfigError(const std::string& message) { report_.Error("GamePlayManager", message); }

// Gives callers a record even when the manager or its info is missing, so they can read flags
// without a null test. The fallback is static because a reference to it is returned.
const LevelManager::levels& GamePlayManager::Info() {
    static const LevelManager::levels kNone;
    if (!mLevelthings) {
        ConfigError("mLevelthings is missing; the level has no timer, objective or cutscene");
        return kNone;
    }
    const LevelManager::levels* info = mLevelthings->getInfo();
    return info ? *info : kNone;
}

void GamePlayManager::Awake() {
    if (!Instance) Instance = this;
}

void GamePlayManager::Start() {
    calls::PlayMusic(SoundName::GPMusic);
    SessionManager::GameStart = true;
    calls::HideIcons();
    calls::ShowIcons(ads::ScreeName::GamePlay);

    const LevelManager::levels& info = Info();
    if (!mUImanager) {
        ConfigError("mUImanager is missing; the HUD is not driven");
    } else if (GameObject* panel = mUImanager->GamePlayPanel.Get(); panel && panel->transform()->childCount() > 0) {
        // The countdown display is found by position, as the panel's first child, so reordering
        // the panel's children would switch a different object on or off.
        panel->transform()->children().front()->gameObject()->SetActive(info.useTime);
    } else {
        ConfigError("GamePlayPanel has no countdown display at child 0");
    }
    if (info.useObjective && mUImanager) mUImanager->ShowObjective(info.Objective);
    if (info.useTime) Timee = info.time;
}

// GameStart works as a latch for both branches: whichever ending is handled here clears it, so the
// following steps do not handle it again.
void GamePlayManager::FixedUpdate() {
    if (!SessionManager::GameComplete) {
        // The countdown stops once the level has ended some other way, so a
        // completed level cannot fail behind its complete panel.
        if (levelEnded_ || !SessionManager::GameStart || !Info().useTime) return;
        Timee -= platform::Time::fixedDeltaTime();
        // The cast drops the fraction, so 59.98 seconds left reads as 59, and the display already
        // says 0 from just under one second until the level fails below 0.1.
        SessionManager::timeI = static_cast<int>(Timee);
        if (mUImanager) mUImanager->TimeUI(SessionManager::timeI);
        if (Timee < 0.1f) {
            Timee = 0;
            SessionManager::timeI = 0;
            SessionManager::GameStart = false;
            OnLevelFailed(kTimeRanOut);
        }
    } else if (SessionManager::GameStart) {
        // Parking the last leg or the last kill after the tasks have already
        // ended the level: the panel on screen stays as it is.
        if (!levelEnded_ && mUImanager) mUImanager->OffAllPanels();
        // Safe to reach after another ending, since OnLevelComplete checks levelEnded_ itself and
        // then merely logs.
        OnLevelComplete();
        SessionManager::GameStart = false;
    }
}

void GamePlayManager::AllControlSet(bool punchOn, bool hitcarOn, bool catchnthrowOn, bool jumpOn, bool vehicleDrive) {
    // Pairing buttons with their flags lets one missing button be reported while the others are
    // still set.
    const std::pair<platform::Button*, bool> buttons[] = {
        {punch.Get(), punchOn}, {hitcar.Get(), hitcarOn}, {CatchnThrow.Get(), catchnthrowOn}, {Jump.Get(), jumpOn}};
    for (const auto& [button, on] : buttons) {
        if (button) button->gameObject()->SetActive(on);
        else ConfigError("a control button (punch, hitcar, CatchnThrow or Jump) is missing; not set");
    }
    allowEnteringVehicles = vehicleDrive;
}

void GamePlayManager::ParkingImageFilling(float amount) {
    if (!ParkingImage) {
        ConfigError("ParkingImage is missing; parking progress not shown");
        return;
    }
    ParkingImage->SetActive(true);
    if (auto* image = ParkingImage->GetComponent<platform::Image>()) image->fillAmount = amount;
}

void GamePlayManager::ParkingImageReset() {
    if (!ParkingImage) {
        ConfigError("ParkingImage is missing; parking progress not reset");
        return;
    }
    // Hidden and emptied together, so no progress from an earlier attempt is left in the bar.
    ParkingImage->SetActive(false);
    if (auto* image = ParkingImage->GetComponent<platform::Image>()) image->fillAmount = 0;
}

void GamePlayManager::OnLevelComplete() {
    if (levelEnded_) {
        platform::Debug::Log("Level already ended; level complete ignored");
        return;
    }
    // Set before the routine starts, because the routine waits for seconds and a second ending
    // could arrive in that time. It also stops the countdown in FixedUpdate.
    levelEnded_ = true;
    if (mUImanager) mUImanager->OffAllPanels();
    StartCoroutine(LevelCompleteRoutine());
}

void GamePlayManager::OnLevelFailed(const std::string& why) {
    if (levelEnded_) {
        platform::Debug::Log("Level already ended; level failed ignored");
        return;
    }
    levelEnded_ = true;
    // Copied into a member because LevelFailedRoutine reads it after its wait, when the caller's
    // string may be gone.
    failedBecause_ = why;
    if (mUImanager) mUImanager->OffAllPanels();
    StartCoroutine(LevelFailedRoutine());
}

void GamePlayManager::_OnTaskComplete(Tasktype CompletedTask) {
    GameObject* row = mUImanager ? mUImanager->TaskRow(CompletedTask) : nullptr;
    if (row) {
        if (auto* image = row->GetComponent<platform::Image>(); image && Level::instance)
            image->color = Level::instance->_ColorHitCompletion;
        // The done mark is the fourth child, so a row needs at least four; one with three has
        // indexes 0 to 2 and is reported instead.
        if (row->transform()->childCount() > 3) row->transform()->children()[3]->gameObject()->SetActive(true);
        else ConfigError(std::string(UIManager::TaskRowName(CompletedTask)) + " row has no done mark at child 3");
    }
    calls::PlayMusic(SoundName::GameCmpltSFX);
}

// Progress is saved before the wait, so the reward does not depend on the player staying until the
// panel appears. A missing panel or text ends the routine early, which also skips the count-up and
// its interstitial.
platform::Routine GamePlayManager::LevelCompleteRoutine() {
    const LevelManager::levels& info = Info();
    if (info.HaveCutscene && info.PlayOnLast) {
        if (info.Cutscene) info.Cutscene->SetActive(true);
        else ConfigError("Level " + std::to_string(SessionManager::CurrentLevel) +
                         ": closing Cutscene is missing; not shown");
        waitSec = info.CutsceneTime;
    }
    // Level and reward are read once, up front, so the save, the event and the panel all use the
    // same values even if the session moves on during the wait.
    const int level = SessionManager::CurrentLevel;
    const int reward = frontend::LevelRecords::Reward(level);
    // Unlock, reward and completion are saved together or not at all: a
    // failure between them would keep the unlock without its cash, and no
    // replay pays it back.
    platform::PlayerPrefs::Update([level, reward] {
        // Finishing the newest unlocked level opens the next one. If the total is 4, completing
        // level 4 unlocks another, while replaying level 2 leaves the total alone but still adds
        // cash.
        if (level == frontend::PlayerPrefz::GetTotalUnlockedLevels()) frontend::PlayerPrefz::SetUnlockNextLevel();
        platform::Debug::Log("Next Level Unlocked");
        frontend::PlayerPrefz::AddIntoTotalCash(reward);
        frontend::LevelRecords::MarkCompleted(level);
    });
    // The event carries the level number plus one, so level 0 is logged as 1.
    calls::LogEvent(QXAnalyticsEvent::LevelComplete, level + 1);

    co_await platform::WaitForSeconds{waitSec};

    calls::PlayMusic(SoundName::GameCmpltSFX);
    platform::Debug::Log(std::to_string(platform::Time::timeScale()));
    GameObject* panel = mUImanager ? mUImanager->LevelCompletePanel.Get() : nullptr;
    if (!panel) {
        ConfigError("LevelCompletePanel is missing; reward not shown");
        co_return;
    }
    panel->SetActive(true);
    Text* text = PanelText(panel);
    if (!text) {
        ConfigError("LevelCompletePanel has no reward text at child 0 of child 0");
        co_return;
    }
    // The full reward stands here during the short delay at the start of CountUp, which then
    // restarts the number from 0.
    text->text = RewardText(reward);
    co_await CountUp(text, reward, _speed, kCountUpStep);
}

// Holds the text as a Ref and tests it before each write, since the panel can go away between
// waits.
platform::Routine GamePlayManager::CountUp(platform::Ref<Text> text, int total, float speed, int inc) {
    // Puts time back to normal speed before the timed steps, whatever scale was set earlier.
    platform::Time::SetTimeScale(1);
    co_await platform::WaitForSeconds{kCountUpDelay};
    calls::PlayMusic(SoundName::TypingSoundSFX);
    for (int i = 0;; i += inc) {
        // Tested before drawing, so the last value is the exact total and not a multiple of the
        // step: 50 shows 0, 20, 40, then 50. A reward of 0 finishes on the first pass.
        if (i >= total) {
            if (text) text->text = RewardText(total);
            calls::ShowInterstitial(ads::PlaceholderName::GamePlayComplete);
            co_return;
        }
        // With a speed below 1 the cast drops the added fraction, so 20 + 0.1 shows 20. A speed of
        // 1 or more would shift the numbers shown.
        if (text) text->text = RewardText(static_cast<int>(static_cast<float>(i) + speed));
        co_await platform::WaitForSeconds{speed};
    }
}

platform::Routine GamePlayManager::LevelFailedRoutine() {
    calls::LogEvent(QXAnalyticsEvent::LevelFailed, SessionManager::CurrentLevel + 1);
    calls::ShowInterstitial(ads::PlaceholderName::GamePlayFail);
    co_await platform::WaitForSeconds{waitSec};
    calls::PlayMusic(SoundName::GameOverSFX);
    if (!mUImanager || !mUImanager->LevelFailedPanel) {
        ConfigError("LevelFailedPanel is missing; not shown");
        co_return;
    }
    if (Text* reason = mUImanager->LevelFailedReason.Get()) {
        reason->text = failedBecause_;
        // An empty reason, as the overload without arguments gives, hides the line. This is done
        // before the panel opens, so old text does not flash up.
        reason->gameObject()->SetActive(!failedBecause_.empty());
    }
    mUImanager->LevelFailedPanel->SetActive(true);
}

void GamePlayManager::OnGamePause() {
    calls::ShowInterstitial(ads::PlaceholderName::PauseBtn);
    platform::Debug::Log("GamePaused");
    calls::LogEventByName(QXAnalyticsEvent::OnApplicationPause);
    // Stays at 0 until OnGameResume, or a reward count-up, sets it back to 1.
    platform::Time::SetTimeScale(0);
    if (mUImanager) {
        if (mUImanager->GamePlayPanel) mUImanager->GamePlayPanel->SetActive(false);
        if (mUImanager->PausePanel) mUImanager->PausePanel->SetActive(true);
    }
    Level* level = Level::instance.Get();
    Level::CarsData* leg = level ? level->getlevelThings() : nullptr;
    if (!PauseText) {
        ConfigError("PauseText is missing; pause panel shows no objective");
    } else if (!leg || leg->Objectives.empty()) {
        // Cleared so that the objective of an earlier leg is not left on the panel.
        PauseText->text.clear();
        if (level) level->ConfigError("leg " + std::to_string(SessionManager::VehicleNo) +
                                      " has no Objectives line 0 for the pause panel");
    } else {
        PauseText->text = leg->Objectives.front();
    }
}

void GamePlayManager::OnGameResume() {
    calls::LogEventByName(QXAnalyticsEvent::OnApplicationResume);
    if (mUImanager) {
        if (mUImanager->PausePanel) mUImanager->PausePanel->SetActive(false);
        if (mUImanager->GamePlayPanel) mUImanager->GamePlayPanel->SetActive(true);
    }
    // Restored last, once the HUD is back in place of the pause panel.
    platform::Time::SetTimeScale(1);
}

}  // namespace gameplay
