#pragma once
// The analytics manager as far as the front end reaches it: the registered
// instance and event logging. The services behind it (configuration
// download, Flurry and the platform service) are not wired yet, so events
// handed to it are dropped.
#include <string>

#include "analytics/QXAnalyticsEvent.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace analytics {

class QXAnalyticsManager : public platform::Behaviour {
public:
    /// The registered manager; when none is, the first live one in the loaded
    /// scenes is registered and kept across loads. Null when there is none.
    static QXAnalyticsManager* Instance();

    /// Registers this manager, replacing any earlier one.
    void Awake() override;

    /// Sends `event` with the number 0.
    void LogEvent(QXAnalyticsEvent event);
    /// Sends `event` named with `number` (its absolute value), e.g.
    /// "level-3-complete".
    void LogEvent(QXAnalyticsEvent event, int number);
    /// Sends an event by its name.
    void LogEvent(const std::string& eventName);

    /// The name sent for `event` with `number`; "unrecognized" for a value
    /// outside the enumeration.
    static std::string getStringFromEventType(QXAnalyticsEvent event, int number);

private:
    static inline platform::Ref<QXAnalyticsManager> _instance;
};

}  // namespace analytics
