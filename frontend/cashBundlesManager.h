#pragma once
// The cash panel manager: the one long-lived object that owns the cash panel
// overlay (its offers, its confirmation popup), adds the cash that overlay
// grants, plays the coin sound and refreshes every registered cash display
// (cashPlusButton). One per process: the first one created registers and
// survives scene loads; a later one logs "Violation of Singelton pattern "
// with its own description and stays inert.
//
// What it reads and writes: the balance under CASH_STR in the progress
// store. That key is "PlayerCash" until the manager starts, then the scene's
// CASH_STR_ASSIGN, which the scenes set to "CTOTALCASH" so that every grant
// lands in the wallet the displays and the garage read. The balance
// saturates at the limits of a 32-bit integer; nothing wraps.
//
// What it may change on screen: the overlay (shown, hidden), the
// confirmation popup's text, the registered displays' labels. It never
// loads scenes and never reaches the ads manager itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace frontend {

class cashBundlesManager : public platform::Behaviour {
public:
    using Callback = std::function<void()>;

    /// Extra listener run after every refresh of the displays; a listener
    /// that throws, or none, changes nothing.
    static inline Callback refreshDelegate;
    static inline Callback TestDelegate;  // not used
    /// The registered manager; empty until the first one wakes.
    static inline platform::Ref<cashBundlesManager> instance;

    /// The cash panel overlay; its first child is the panel's main page.
    platform::Ref<platform::GameObject> canvasGameobject;
    /// Cash per rewards-panel offer, by offer index.
    std::vector<std::int32_t> cashRewards_Videos{100, 1000};
    /// Unused: the coin sound of a grant plays through the sound manager,
    /// which honours the player's effects switch.
    platform::Ref<platform::AudioSource> coinRefreshSound;
    /// Scene setting: the preference key of the balance grants add to.
    std::string CASH_STR_ASSIGN = "PlayerCash";
    /// Key in use; CASH_STR_ASSIGN once the registered manager has started.
    static inline std::string CASH_STR = "PlayerCash";

    /// Adds `cashi` (saturating) to the balance under CASH_STR, then, when a
    /// manager is registered, runs its allRefreshes.
    static void addCash(std::int32_t cashi);
    /// Logs "prefs   " + `cashi`, sets the balance, runs allRefreshes.
    static void setCash(std::int32_t cashi);
    /// The balance under CASH_STR, default 0.
    static std::int32_t getCash();
    /// Shows / hides the overlay of the registered manager, if any.
    static void showCashBundle();
    static void hideCashBundleS();
    void hideCashBundle();
    /// true: activates the overlay and its main page; false: hides the
    /// overlay.
    void showHideCashBundle(bool booleanV);
    /// Coin sound, animated refresh of every display, then refreshDelegate.
    void allRefreshes();
    /// Makes `methodName` the only refreshDelegate.
    static void setRefreshDelegate(Callback methodName);
    /// Shows `msg` in the overlay's confirmation popup (opening the overlay).
    static void popub_message(const std::string& msg);

    /// The rewards-panel reward of offer `index`, or an error line naming
    /// the index and false when the index is outside cashRewards_Videos.
    bool RewardFor(std::int32_t index, std::int32_t& reward) const;
    /// True when this is the registered manager (a later copy is inert).
    bool IsRegistered() const { return instance.Get() == this; }

    void Awake() override;
    /// Copies CASH_STR_ASSIGN into CASH_STR.
    void Start() override;
};

}  // namespace frontend
