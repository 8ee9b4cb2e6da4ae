/*
 * Offers the finish button in place of the next button on the last level, and fills and opens the
 * closing panel when Show is called. The choice is made once, in Start, so SessionManager's level
 * values must be set before then.
 */
#include "gameplay/ClosingScreen.h"

#include <string>

#include "frontend/PlayerPrefz.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/SessionManager.h"
#include "platform/core/game_object.h"

namespace gameplay {

// TotalLevels serves as the highest level index, not as a count: at 9, level 9 is the last and
// Show reports 10 levels.
bool ClosingScreen::IsLastLevel() { return SessionManager::CurrentLevel >= SessionManager::TotalLevels; }

void ClosingScreen::Start() {
    const bool last = IsLastLevel();
    if (nextButton) nextButton->SetActive(!last);
    if (finishButton) finishButton->SetActive(last);
    if (last && completeScreen && finishButton) completeScreen->firstSelected = finishButton->GetComponent<platform::Button>();
}

void ClosingScreen::Show() {
    if (GamePlayManager* m = GamePlayManager::Instance.Get())
        if (UIManager* ui = m->mUImanager.Get(); ui && ui->LevelCompletePanel) ui->LevelCompletePanel->SetActive(false);
    if (summary)
        summary->text = "You have driven all " + std::to_string(SessionManager::TotalLevels + 1) +
                        " levels of the city.\nCash in the wallet: " + std::to_string(frontend::PlayerPrefz::GetTotalCash()) +
                        " $";
    if (panel) panel->SetActive(true);
}

}  // namespace gameplay
