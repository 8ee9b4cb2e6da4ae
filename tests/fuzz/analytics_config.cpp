// The analytics configuration: any text, read as the server's document or
// the built-in copy, switches analytics on only when it says so and leaves
// the manager in one of the documented states.
#include <cstdint>
#include <string>

#include "analytics/QXAnalyticsManager.h"
#include "analytics/QXAnalyticsServerController.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/maker_fixture.h"

namespace {

int announced = 0;
void OnApplied() { ++announced; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using analytics::QXAnalyticsServerController;
    citybus::fuzz::Log();
    auto& manager = citybus::fuzz::InactiveComponent<analytics::QXAnalyticsManager>("QXAllPlugins");
    static const bool subscribed = [] {
        QXAnalyticsServerController::onPopulateQXAdsParmsCallback.Subscribe(
            QXAnalyticsServerController::OnPopulateQXAdsParm::Bind<&OnApplied>());
        return true;
    }();
    (void)subscribed;

    manager._AnalyticsEnabled = false;
    manager._DebugMode = false;
    manager._adAnalyticsIDS.reset();
    announced = 0;
    QXAnalyticsServerController::Instance().populateQXAnalyticsParamsFromFile(
        std::string(citybus::fuzz::AsText(data, size)), &manager);
    citybus::fuzz::Require(announced <= 1, "a configuration is applied at most once");
    citybus::fuzz::Require(manager._AnalyticsEnabled == (announced == 1),
                           "analytics are on exactly when the services are told to start");
    return 0;
}
