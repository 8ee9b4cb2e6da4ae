// The cross-promotion list ("MoreApps.json"): the first byte of an input
// picks the group, the rest is the document. Whatever it holds, only
// well-formed package identifiers come out, so none can steer a picture
// request's path or the store address a click opens, and every line logged
// about the others is one printable line.
#include <cstdint>
#include <string>

#include "ads/CrossPromotionServerController.h"
#include "ads/PackageIdentifier.h"
#include "platform/app/application.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/maker_fixture.h"

using citybus::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log().requirePrintable = true;
    auto& controller = citybus::fuzz::InactiveComponent<ads::CrossPromotionServerController>("QXAllPlugins");
    if (size == 0) return 0;
    controller.group = "Group" + std::to_string(1 + data[0] % 5);
    const platform::JsonDocument doc = platform::JsonDocument::Parse(citybus::fuzz::AsText(data + 1, size - 1));
    if (!doc.IsValid()) return 0;  // the routine ends there, without a line

    for (const std::string& id : ads::CrossPromotionServerController::UsablePackages(
             doc.Root()[controller.group], controller.group, controller.packagesURL, &controller, nullptr)) {
        Require(ads::IsPackageIdentifier(id), "only well-formed identifiers are used", id);
        for (char c : id)
            Require((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.',
                    "an identifier holds nothing a path or an address would read", id);
        Require(id.find("..") == std::string::npos, "no empty segment", id);
        const auto address = platform::Application::BrowserAddressFor(controller.storeBaseURL + id);
        Require(address && *address == controller.storeBaseURL + id, "the store address opens as it is", id);
    }
    return 0;
}
