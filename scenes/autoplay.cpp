#include <algorithm>
#include <cstdio>
#include <ostream>

#include "frontend/Constants.h"
#include "frontend/LevelSelection.h"
#include "frontend/PlayerPrefz.h"
#include "gameplay/DriverBot.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scenes.h"

namespace scenes {
namespace {

bool g_autoplay = false;
std::vector<AutoplayResult> g_results;

bool Shown(const platform::Ref<platform::GameObject>& panel) { return panel && panel->activeSelf(); }

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

// Frames of the run, each followed by the caller's afterFrame.
struct Frames {
    platform::Engine& engine;
    double dt;
    const std::function<bool()>& afterFrame;
    bool stopped = false;

    bool Tick() {
        engine.Tick(dt);
        if (afterFrame && !afterFrame()) stopped = true;
        return !stopped;
    }
    /// Ticks until `ready` holds, for at most `seconds` of frames (real
    /// time: an ad may hold game time still). False when it never did.
    template <class Ready>
    bool Until(Ready ready, double seconds) {
        for (long n = static_cast<long>(seconds / dt); n >= 0 && !stopped; --n) {
            if (ready()) return true;
            Tick();
        }
        return !stopped && ready();
    }
};

platform::Button* ClickableAt(const std::string& path) {
    platform::GameObject* go = platform::GameObject::Find(path);
    auto* button = go ? go->GetComponent<platform::Button>() : nullptr;
    return button && button->IsClickable() ? button : nullptr;
}

// Seconds each screen of the menus gets to come up.
constexpr double kScreenWait = 20;

// From wherever the run stands (the splash, or a level that has ended or
// run out of time) to `level`'s start, as a player goes: the end panel's
// menu button (or pause, then menu), the main menu's Play, the level's
// button in the list. False, with an error line, when a screen did not come
// up.
bool ThroughMenusTo(Frames& frames, int level) {
    auto fail = [](const std::string& what) {
        platform::Debug::LogError("Autoplay: " + what + " did not come up within " + Seconds(kScreenWait) + " s");
        return false;
    };
    if (gameplay::GamePlayManager::Instance) {
        // The bot would resume a paused level: it lets go first.
        for (auto* bot : platform::FindObjectsOfType<gameplay::DriverBot>()) bot->SetEnabled(false);
        const char* menus[] = {"HUD/LevelCompletePanel/MainMenuButton", "HUD/LevelFailedPanel/MainMenuButton"};
        bool left = false;
        for (const char* path : menus)
            if (platform::Button* b = ClickableAt(path)) left = b->Click();
        if (!left) {
            // Still running, or between its end and its panel.
            const bool paused = frames.Until(
                [] {
                    for (const char* path : {"HUD/LevelCompletePanel/MainMenuButton", "HUD/LevelFailedPanel/MainMenuButton",
                                             "HUD/GamePlayPanel/PauseButton"})
                        if (ClickableAt(path)) return true;
                    return false;
                },
                kScreenWait);
            if (!paused) return fail("the pause button of level " + std::to_string(gameplay::SessionManager::CurrentLevel));
            if (platform::Button* pause = ClickableAt("HUD/GamePlayPanel/PauseButton")) pause->Click();
            for (const char* path : {"HUD/PausePanel/MainMenuButton", menus[0], menus[1]})
                if (platform::Button* b = ClickableAt(path); b && !left) left = b->Click();
            if (!left) return fail("the menu button of level " + std::to_string(gameplay::SessionManager::CurrentLevel));
        }
    }
    auto list = [] {
        auto* selection = platform::FindObjectOfType<frontend::LevelSelection>();
        return selection && selection->isActiveAndEnabled() ? selection : nullptr;
    };
    // The main menu; it opens on the level list itself after a next-level button.
    if (!frames.Until([&] { return ClickableAt("MainMenu/MainPanel/PlayButton") || list(); }, kScreenWait))
        return fail("the main menu");
    if (!list()) ClickableAt("MainMenu/MainPanel/PlayButton")->Click();
    if (!frames.Until([&] { return list() != nullptr; }, kScreenWait)) return fail("the level list");
    frontend::LevelSelection* selection = list();
    const auto k = static_cast<size_t>(level);
    platform::GameObject* entry = k < selection->Levels.size() ? selection->Levels[k].Get() : nullptr;
    auto* button = entry ? entry->GetComponent<platform::Button>() : nullptr;
    if (button && button->IsClickable()) {
        button->Click();
    } else {
        // What a tester means by naming the level: it is played even when
        // the list would not offer it (locked, or without a button).
        platform::Debug::Log("Autoplay: level " + std::to_string(level) + " is not offered by the level list (" +
                             (button ? "locked" : "no button") + "); chosen all the same");
        selection->LevelClicked(level);
    }
    if (!frames.Until([] { return static_cast<bool>(gameplay::GamePlayManager::Instance); }, kScreenWait))
        return fail("level " + std::to_string(level));
    return true;
}

}  // namespace

bool EnableAutoplay(platform::Engine& engine, bool on) {
    g_autoplay = on;
    engine.ForEachObject(
        [on](platform::GameObject& go) {
            if (auto* bot = go.GetComponent<gameplay::DriverBot>()) bot->SetEnabled(on);
        },
        true);
    platform::Debug::Log(on ? "Autoplay on" : "Autoplay off");
    return true;
}

bool AutoplayEnabled() { return g_autoplay; }

std::string AutoplaySummary(const AutoplayResult& r) {
    return "level " + std::to_string(r.level) + ": " + r.result + " in " + Seconds(r.seconds) + " s (budget " +
           Seconds(r.budget) + " s), CTOTALCASH " + std::to_string(r.cash) + ", CUNLOCKEDLEVELS " +
           std::to_string(r.unlocked) + (r.saved ? "" : ", not saved");
}

std::string AutoplaySummary() { return g_results.empty() ? std::string() : AutoplaySummary(g_results.back()); }

const std::vector<AutoplayResult>& AutoplayResults() { return g_results; }

namespace {

int RunLevels(platform::Engine& engine, const std::vector<int>& levels, bool throughMenus, double frameDt,
              std::ostream& out, const std::function<bool()>& afterFrame) {
    g_results.clear();
    EnableAutoplay(engine, true);
    Frames frames{engine, frameDt, afterFrame};
    const bool table = levels.size() > 1;
    if (table) out << "level  result    seconds  budget  CTOTALCASH  CUNLOCKEDLEVELS\n";
    bool allComplete = true;
    for (const int level : levels) {
        AutoplayResult r;
        r.level = level;
        const auto& defs = GameplayLevels();
        r.budget = level >= 0 && static_cast<size_t>(level) < defs.size() ? defs[static_cast<size_t>(level)].botBudgetSeconds
                                                                          : 0;
        const int unsavedBefore = platform::PlayerPrefs::UnsavedChanges();
        bool stopped = false;
        bool reached = false;
        if (throughMenus) {
            reached = ThroughMenusTo(frames, level);
            stopped = frames.stopped || !reached;
            if (!reached) r.result = "timeout";
        } else {
            gameplay::SessionManager::CurrentLevel = level;
            reached = engine.LoadSceneImmediate(kGameplayScene);
            if (!reached) r.result = "failed";
        }
        if (reached) {
            const double start = platform::Time::time();
            double endedAt = -1;
            // Paused game time does not count, but a level left paused must
            // still end the run.
            const long maxFrames = static_cast<long>(std::min((r.budget * 3.0 + 60) / frameDt, 1e9));
            for (long frame = 0;; ++frame) {
                if (!frames.Tick()) {
                    stopped = true;
                    r.result = "timeout";
                    break;
                }
                const double elapsed = platform::Time::time() - start;
                gameplay::GamePlayManager* manager = gameplay::GamePlayManager::Instance.Get();
                if (manager && manager->HasLevelEnded() && endedAt < 0) endedAt = elapsed;
                gameplay::UIManager* ui = manager ? manager->mUImanager.Get() : nullptr;
                if (ui && Shown(ui->LevelCompletePanel)) {
                    r.result = "complete";
                    break;
                }
                if (ui && Shown(ui->LevelFailedPanel)) {
                    r.result = "failed";
                    break;
                }
                if ((endedAt < 0 && elapsed > r.budget) || frame > maxFrames) {
                    r.result = "timeout";
                    break;
                }
            }
            r.seconds = endedAt >= 0 ? endedAt : platform::Time::time() - start;
            if (r.result == "complete" && r.seconds > r.budget) r.result = "timeout";
        }
        // What the store holds, not what this session believes: a player
        // whose progress was not saved must not be told otherwise.
        r.cash = platform::PlayerPrefs::GetSavedInt(frontend::Constants::CTOTALCASH, 0);
        r.unlocked = platform::PlayerPrefs::GetSavedInt(frontend::Constants::CUNLOCKEDLEVELS, 0);
        r.saved = platform::PlayerPrefs::UnsavedChanges() == unsavedBefore;
        g_results.push_back(r);
        allComplete = allComplete && r.result == "complete" && r.saved;
        if (table) {
            char row[160];
            std::snprintf(row, sizeof row, "%5d  %-8s  %7.1f  %6.0f  %10d  %15d%s\n", r.level, r.result.c_str(),
                          r.seconds, r.budget, r.cash, r.unlocked, r.saved ? "" : "  not saved");
            out << row;
        } else {
            out << AutoplaySummary(r) << "\n";
        }
        out.flush();
        if (stopped) break;
    }
    if (table) {
        int complete = 0;
        for (const AutoplayResult& r : g_results) complete += r.result == "complete";
        out << complete << " of " << levels.size() << " levels complete\n";
    }
    return allComplete && g_results.size() == levels.size() ? 0 : 1;
}

}  // namespace

int RunAutoplay(platform::Engine& engine, int first, int last, double frameDt, std::ostream& out,
                const std::function<bool()>& afterFrame) {
    std::vector<int> levels;
    for (int level = first; level <= last; ++level) levels.push_back(level);
    return RunLevels(engine, levels, false, frameDt, out, afterFrame);
}

int RunAutoplayThroughMenus(platform::Engine& engine, const std::vector<int>& levels, double frameDt, std::ostream& out,
                            const std::function<bool()>& afterFrame) {
    return RunLevels(engine, levels, true, frameDt, out, afterFrame);
}

}  // namespace scenes
