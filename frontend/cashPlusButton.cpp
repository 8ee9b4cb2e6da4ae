/*
 * Keeps cash labels in step with the stored balance, which refreshCash reads through PlayerPrefz.
 * Refreshes arrive two ways: refreshSt pushes one to the registered displays, and Update starts
 * one when it sees the store change. The val passed along only chooses between a plain and an
 * animated refresh; it is never an amount. The shared instances list decides which displays take
 * part, and shown_ stops Update from repeating a refresh that has already been made.
 */
#include "frontend/cashPlusButton.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "frontend/ManagerCalls.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/cashBundlesManager.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

// kVideoMessage spells this amount out by hand, so the two must change together.
constexpr std::int32_t kVideoReward = 100;
constexpr const char* kVideoMessage = "100 cash!";
constexpr float kCountUpDelay = 2.7f;
constexpr int kCountUpSteps = 20;
constexpr float kCountUpStep = 0.025f;

// The amount a label shows, without surrounding spaces and a trailing "$";
// empty when it is no whole number.
std::optional<std::int32_t> ShownAmount(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // One "$" goes after the trailing spaces, so both label forms parse: "1200 " gives 1200 and
    // "995$" gives 995. A space before the "$" would remain and make the text unreadable.
    if (!text.empty() && text.back() == '$') text.remove_suffix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check rejects "12a"; a
    // number too large for 32 bits sets error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool cashPlusButton::Registered() const {
    return std::any_of(instances.begin(), instances.end(),
                       [this](const platform::Ref<cashPlusButton>& r) { return r.Get() == this; });
}

void cashPlusButton::addInList(cashPlusButton* obj) {
    // Runs before the null check, so even a null obj clears out dead entries.
    std::erase_if(instances, [](const platform::Ref<cashPlusButton>& r) { return !r; });
    if (!obj) return;
    if (std::any_of(instances.begin(), instances.end(),
                    [obj](const platform::Ref<cashPlusButton>& r) { return r.Get() == obj; }))
        return;
    instances.emplace_back(obj);
    platform::Debug::Log("added!");
}

void cashPlusButton::refreshSt(std::int32_t val) {
    // A refresh may register or destroy displays; walk a copy.
    const std::vector<platform::Ref<cashPlusButton>> displays = instances;
    // The copy can still hold a display that an earlier refresh in this loop destroyed, hence the
    // check on each turn.
    for (const auto& display : displays)
        if (display && display->cashText) display->refreshCash(val);
}

void cashPlusButton::Awake() {
    if (!dontAddInRefreshList) addInList(this);
    // Goes through the list, so a display with dontAddInRefreshList set does not get its own label
    // written here.
    refreshSt(0);
}

void cashPlusButton::OnDestroy() {
    std::erase_if(instances, [this](const platform::Ref<cashPlusButton>& r) { return !r || r.Get() == this; });
}

void cashPlusButton::OnApplicationQuit() {
    if (instances.empty()) return;
    instances.clear();
    platform::Debug::Log("quit");
}

void cashPlusButton::Update() {
    if (!cashText || !Registered()) return;
    // The balance is read again only when the store changed (here or in
    // another instance sharing the data folder).
    const std::uint64_t revision = platform::PlayerPrefs::Revision();
    if (revision == seenRevision_) return;
    // Stored before the balance is read: a write landing between the two moves the revision on
    // again, and the next Update compares once more.
    seenRevision_ = revision;
    const std::int32_t balance = PlayerPrefz::GetTotalCash();
    // After refreshSt has run, shown_ already equals the balance, so the same grant does not start
    // a second count-up here. A change to some other stored key ends here too.
    if (shown_ && *shown_ != balance) refreshCash(balance > *shown_ ? 1 : 0);
}

void cashPlusButton::SetLabel(const std::string& text) {
    if (cashText) cashText->text = text;
}

void cashPlusButton::refreshCash(std::int32_t val) {
    if (!cashText) {
        platform::Debug::LogError("cashPlusButton on '" + gameObject()->name + "': cashText is not set; not refreshed");
        return;
    }
    const std::int32_t balance = PlayerPrefz::GetTotalCash();
    // Must come before SetLabel overwrites the old text. If a count-up has reached "950$" when the
    // next rise arrives, the new one starts from 950. An unreadable label falls back to the
    // balance, so the number stands still.
    const std::optional<std::int32_t> previous = val == 1 ? ShownAmount(cashText->text) : std::nullopt;
    SetLabel(std::to_string(balance) + " ");
    shown_ = balance;
    // Routines run only on active objects; a hidden display just takes the
    // new balance.
    if (val == 1 && isActiveAndEnabled()) StartCoroutine(incWithAnim(previous.value_or(balance), balance));
}

platform::Routine cashPlusButton::incWithAnim(std::int32_t prevCash, std::int32_t newCash) {
    co_await platform::WaitForSeconds{kCountUpDelay};
    for (int i = 0; i < kCountUpSteps; ++i) {
        co_await platform::WaitForSeconds{kCountUpStep};
        // In doubles: the difference of two 32-bit balances may not fit one.
        const double step = static_cast<double>(prevCash) +
                            (static_cast<double>(newCash) - static_cast<double>(prevCash)) * i / kCountUpSteps;
        // Truncated to whole cash: from 900 to 950, step 1 is 902.5 and shows "902$".
        SetLabel(std::to_string(static_cast<std::int64_t>(std::trunc(step))) + "$");
    }
    // The loop stops one step short, at 900 + 100 * 19 / 20 = 995 for a rise to 1000, so the exact
    // target is written here.
    SetLabel(std::to_string(newCash) + "$");
    co_await platform::WaitForSeconds{1};
}

void cashPlusButton::zCashBundles() { cashBundlesManager::showCashBundle(); }

void cashPlusButton::zWatchVideo() {
    // The ads manager keeps the callback; an earned reward is paid even when
    // this display went with its scene meanwhile.
    calls::ShowRewardedVideo(ads::PlaceholderName::RewardedLocation1,
                             [self = platform::Ref<cashPlusButton>(this)](const std::string& adState, const std::string&) {
                                 if (adState != calls::kRewardComplete) return;
                                 // The captured Ref tests false once the display is destroyed,
                                 // where a raw pointer would dangle. In that case the cash is
                                 // added without the confirmation message.
                                 if (self) self->OnRewardedVideo(adState);
                                 else cashBundlesManager::addCash(kVideoReward);
                             });
    // Logged on every request, whatever the outcome of the video.
    calls::LogEvent(analytics::QXAnalyticsEvent::WatchVideoEarnCoins);
}

void cashPlusButton::OnRewardedVideo(const std::string& adState) {
    if (adState == calls::kRewardComplete) giveReward();
}

void cashPlusButton::giveReward() {
    cashBundlesManager::addCash(kVideoReward);
    if (message_to_show.empty()) message_to_show = kVideoMessage;
    cashBundlesManager::popub_message(message_to_show);
}

void cashPlusButton::panelOff() {
    if (popup_confirmation) popup_confirmation->SetActive(false);
}

}  // namespace frontend
