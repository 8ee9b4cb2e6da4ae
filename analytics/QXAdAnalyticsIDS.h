#pragma once
// The analytics services' identifiers as the configuration delivers them.
#include <optional>
#include <string>

namespace analytics {

struct QXAdAnalyticsIDS {
    /// The application's Flurry API key; absent when the document's
    /// "AnalyticsIDs" has no "FlurryID".
    std::optional<std::string> _FlurryID;
};

}  // namespace analytics
