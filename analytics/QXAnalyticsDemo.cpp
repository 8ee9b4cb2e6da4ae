/*
 * Reports a button press under the button's scene object name, which is read at the click, so
 * renaming the object in a scene renames the event.
 */
#include "analytics/QXAnalyticsDemo.h"

#include "analytics/QXAnalyticsManager.h"
#include "analytics/QXLogsManager.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace analytics {

void QXAnalyticsDemo::FlurryEventsBtnClick(platform::Button* button) {
    if (!button) {
        QXLogsManager::DebugLogError(this, "FlurryEventsBtnClick: no button given; no event sent");
        return;
    }
    if (QXAnalyticsManager* manager = QXAnalyticsManager::Instance()) manager->LogEvent(button->gameObject()->name);
}

}  // namespace analytics
