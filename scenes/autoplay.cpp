#include <algorithm>
#include <cstdio>
#include <ostream>

#include "frontend/Constants.h"
#include "gameplay/DriverBot.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/prefs/player_prefs.h"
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

int RunAutoplay(platform::Engine& engine, int first, int last, double frameDt, std::ostream& out,
                const std::function<bool()>& afterFrame) {
    g_results.clear();
    EnableAutoplay(engine, true);
    const bool table = first != last;
    if (table) out << "level  result    seconds  budget  CTOTALCASH  CUNLOCKEDLEVELS\n";
    bool allComplete = true;
    for (int level = first; level <= last; ++level) {
        AutoplayResult r;
        r.level = level;
        const auto& defs = GameplayLevels();
        r.budget = level >= 0 && static_cast<size_t>(level) < defs.size() ? defs[static_cast<size_t>(level)].botBudgetSeconds
                                                                          : 0;
        gameplay::SessionManager::CurrentLevel = level;
        const int unsavedBefore = platform::PlayerPrefs::UnsavedChanges();
        bool stopped = false;
        if (!engine.LoadSceneImmediate(kGameplayScene)) {
            r.result = "failed";
        } else {
            const double start = platform::Time::time();
            double endedAt = -1;
            // Paused game time does not count, but a level left paused must
            // still end the run.
            const long maxFrames = static_cast<long>(std::min((r.budget * 3.0 + 60) / frameDt, 1e9));
            for (long frame = 0;; ++frame) {
                engine.Tick(frameDt);
                if (afterFrame && !afterFrame()) {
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
        out << complete << " of " << (last - first + 1) << " levels complete\n";
    }
    return allComplete && static_cast<int>(g_results.size()) == last - first + 1 ? 0 : 1;
}

}  // namespace scenes
