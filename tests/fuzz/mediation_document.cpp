// The mediation document, from its text to the ads manager's records: any
// text ends in the documented outcome, and a read that announces itself
// complete leaves records the manager can use without further checks.
#include <cstdint>
#include <string>

#include "ads/AdMediationServerController.h"
#include "ads/QXAdsManager.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/maker_fixture.h"

namespace {

using citybus::fuzz::Require;
using namespace ads;

// Counts the announcements made while one input is read. OnRead is bound as a plain function with
// no context, so the count lives at file level and must be reset before each read.
int announced = 0;
void OnRead() { ++announced; }

// The range starts at -1, so that value passes as a name too; -2 or 6 would abort.
bool Known(AdNetworkName n) { return static_cast<int>(n) >= -1 && static_cast<int>(n) <= 5; }
bool Known(PlaceholderName n) { return static_cast<int>(n) >= -1 && static_cast<int>(n) <= 19; }

// Require aborts when the list is absent, so the loop never dereferences an empty optional. A list
// that is present but has no entries passes.
void RequireNetworks(const std::optional<std::vector<AdNetworkName>>& list, const char* where) {
    Require(list.has_value(), where);
    for (AdNetworkName n : *list) Require(Known(n), "network names are members of AdNetworkName");
}

// Applies the same rule one level up: the table must exist but may be empty, and each placeholder
// in it must carry its own network list.
void RequireTable(const std::optional<std::vector<PlaceHolder>>& table, const char* where) {
    Require(table.has_value(), where);
    for (const PlaceHolder& p : *table) {
        Require(Known(p._placeholderName), "placeholder names are members of PlaceholderName");
        RequireNetworks(p._adNetworkName, "every placeholder has its network list");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log();
    QXAdsManager& manager = citybus::fuzz::InactiveComponent<QXAdsManager>("QXAllPlugins");
    // The static initializer subscribes once per process. Subscribing on every input could count
    // one read several times and break the at-most-once check below.
    static const bool subscribed = [] {
        AdMediationServerController::onPopulateQXAdsParmsCallback.Subscribe(OnPopulateQXAdsParm::Bind<&OnRead>());
        return true;
    }();
    (void)subscribed;

    // Every input starts from a fresh manager's configuration.
    manager._AllEnabled = false;
    manager._TestMode = false;
    // The manager is shared by all inputs, so a table left by an earlier document could satisfy
    // the has_value checks for one that wrote none.
    manager._qXAdType = {};
    manager._qXAdNetworkIDS = {};
    announced = 0;
    AdMediationServerController::Instance()->populateQXAdsParamsFromFile(std::string(citybus::fuzz::AsText(data, size)),
                                                                         &manager);
    Require(announced <= 1, "a read is announced at most once");
    // Without an announcement the records are not examined.
    if (announced == 1) {
        Require(manager._AllEnabled, "only an enabling document is announced");
        const QXBannerMediation& banner = manager._qXAdType._qXBannerMediation;
        RequireNetworks(banner._adNetworkName, "the banner has its network list");
        // Unlike the names above, the position may not be -1: only 0 to 5 pass.
        Require(static_cast<int>(banner._position) >= 0 && static_cast<int>(banner._position) <= 5,
                "the banner position is one a document can name");
        Require(banner._size == BannerSize::Banner, "every document yields the Banner size");
        RequireTable(manager._qXAdType._qXInterstitialMediation._placeHolder, "the interstitial table exists");
        RequireTable(manager._qXAdType._qXRewardedMediation._placeHolder, "the rewarded table exists");
    }
    return 0;
}
