/*
 * Writes the stored cash balance, passes each change on to the displays, and opens or closes the
 * overlay with its offers and messages. The static calls write the store even when no manager
 * exists, but sound, refresh and overlay need the registered instance and are skipped without it.
 * Awake claims that instance and Start then switches the shared key, so a grant made before Start
 * goes to the key in force until then.
 */
#include "frontend/cashBundlesManager.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "frontend/CashPanelController.h"
#include "frontend/Constants.h"
#include "frontend/ManagerCalls.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/cashPlusButton.h"
#include "platform/core/debug.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

// Takes a 64-bit sum so that adding two 32-bit amounts cannot overflow before the clamp. A balance
// of 2147483600 plus 100 makes 2147483700, which comes back as 2147483647.
std::int32_t Saturated(std::int64_t sum) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(sum, lo, hi));
}

}  // namespace

void cashBundlesManager::Awake() {
    if (!instance) {
        instance = this;
        platform::DontDestroyOnLoad(gameObject());
        return;
    }
    // A duplicate is logged but not destroyed here, so its instance methods can still be called;
    // IsRegistered tells it apart.
    if (instance.Get() != this)
        platform::Debug::LogError("Violation of Singelton pattern " + gameObject()->name + " (cashBundlesManager)");
}

void cashBundlesManager::Start() {
    // A duplicate must not replace the key that the registered manager has put in force for every
    // static call.
    if (IsRegistered()) CASH_STR = CASH_STR_ASSIGN;
}

void cashBundlesManager::addCash(std::int32_t cashi) {
    // The wallet key goes through the progress facade, which saturates the
    // same way; any other key is this manager's own.
    if (CASH_STR == Constants::CTOTALCASH) PlayerPrefz::AddIntoTotalCash(cashi);
    else
        platform::PlayerPrefs::Update(
            [cashi] { platform::PlayerPrefs::SetInt(CASH_STR, Saturated(std::int64_t{getCash()} + cashi)); });
    // Has to follow the write, because the displays read the balance from the store and are not
    // handed the amount.
    if (instance) instance->allRefreshes();
}

void cashBundlesManager::setCash(std::int32_t cashi) {
    platform::Debug::Log("prefs   " + std::to_string(cashi));
    platform::PlayerPrefs::SetInt(CASH_STR, cashi);
    if (instance) instance->allRefreshes();
}

std::int32_t cashBundlesManager::getCash() { return platform::PlayerPrefs::GetInt(CASH_STR, 0); }

void cashBundlesManager::showCashBundle() {
    if (instance) instance->showHideCashBundle(true);
}

void cashBundlesManager::hideCashBundleS() {
    if (instance) instance->hideCashBundle();
}

void cashBundlesManager::hideCashBundle() { showHideCashBundle(false); }

void cashBundlesManager::showHideCashBundle(bool booleanV) {
    if (!canvasGameobject) {
        platform::Debug::LogError("cashBundlesManager on '" + gameObject()->name +
                                  "': canvasGameobject is not set; the cash panel cannot show");
        return;
    }
    if (!booleanV) {
        canvasGameobject->SetActive(false);
        return;
    }
    canvasGameobject->SetActive(true);
    // popub_message may have left the page off, and hiding the overlay does not restore it, so
    // each opening switches it on again.
    if (platform::Transform* page = canvasGameobject->transform()->GetChild(0)) page->gameObject()->SetActive(true);
    else
        platform::Debug::LogError("cashBundlesManager on '" + gameObject()->name +
                                  "': canvasGameobject has no main page (first child)");
}

void cashBundlesManager::allRefreshes() {
    calls::PlayMusic(GTSoundManager::SoundName::PurchaseSFX);
    cashPlusButton::refreshSt(1);
    if (!refreshDelegate) return;
    // The balance is stored and the displays are refreshed by now, so a throwing listener is
    // logged and the grant still returns normally to its caller.
    try {
        refreshDelegate();
    } catch (const std::exception& e) {
        platform::Debug::LogWarning(std::string("cashBundlesManager: refreshDelegate failed: ") + e.what());
    } catch (...) {
        platform::Debug::LogWarning("cashBundlesManager: refreshDelegate failed");
    }
}

void cashBundlesManager::setRefreshDelegate(Callback methodName) { refreshDelegate = std::move(methodName); }

void cashBundlesManager::popub_message(const std::string& msg) {
    cashBundlesManager* manager = instance.Get();
    if (!manager) return;
    if (!manager->canvasGameobject) {
        platform::Debug::LogError("cashBundlesManager on '" + manager->gameObject()->name +
                                  "': canvasGameobject is not set; message '" + msg + "' not shown");
        return;
    }
    platform::GameObject* overlay = manager->canvasGameobject.Get();
    // A message for a grant made elsewhere shows on its own, without the
    // offers behind it.
    if (!overlay->activeSelf()) {
        // An overlay that is already open skips this and keeps its page as it was.
        if (platform::Transform* page = overlay->transform()->GetChild(0)) page->gameObject()->SetActive(false);
        overlay->SetActive(true);
    }
    auto* panel = overlay->GetComponentInChildren<CashPanelController>(true);
    if (!panel) {
        platform::Debug::LogError("cashBundlesManager on '" + manager->gameObject()->name +
                                  "': no CashPanelController under canvasGameobject; message '" + msg + "' not shown");
        return;
    }
    panel->popup_dg(msg);
}

// Leaves reward untouched on failure, so a caller must test the result before paying. With the
// default table, index 0 gives 100, 1 gives 1000, and 2 or -1 is refused.
bool cashBundlesManager::RewardFor(std::int32_t index, std::int32_t& reward) const {
    if (index < 0 || static_cast<size_t>(index) >= cashRewards_Videos.size()) {
        platform::Debug::LogError("cashBundlesManager on '" + gameObject()->name + "': offer " + std::to_string(index) +
                                  " is outside cashRewards_Videos (" + std::to_string(cashRewards_Videos.size()) +
                                  " entries); nothing granted");
        return false;
    }
    reward = cashRewards_Videos[static_cast<size_t>(index)];
    return true;
}

}  // namespace frontend
