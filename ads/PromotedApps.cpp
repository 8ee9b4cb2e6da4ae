/*
 * Steps a stored index through the promoted applications and opens the tapped one, logging the
 * click first when analytics exists.
 */
#include "ads/PromotedApps.h"

#include "ads/PackageIdentifier.h"
#include "analytics/QXAnalyticsManager.h"
#include "platform/app/application.h"

namespace ads {

std::size_t NextInRotation(int& index, std::size_t count) {
    // With `count` 3, index 2 returns 2 and leaves 0; index 7 returns 0 and leaves 1.
    if (index < 0 || static_cast<std::size_t>(index) >= count) index = 0;
    const auto now = static_cast<std::size_t>(index);
    if (++index >= static_cast<int>(count)) index = 0;
    return now;
}

void OpenPromotedApp(std::string url, const char* eventPrefix) {
    if (url.empty()) return;
    if (auto* manager = analytics::QXAnalyticsManager::Instance())
        manager->LogEvent(eventPrefix + PackageSuffixOf(url));
    platform::Application::OpenURL(url);
}

}  // namespace ads
