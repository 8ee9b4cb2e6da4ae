#pragma once
// Names of the analytics configuration: the built-in resource and the
// members of the document.
namespace analytics {

struct QXAnalyticConstants {
    /// Built-in configuration resource (assets/resources/AnalyticsData.json).
    static constexpr const char* FILE_PATH_AnalyticData = "AnalyticsData";
    /// Top-level boolean; must be true for anything in the document to apply.
    static constexpr const char* KEY_AnalyticsEnabled = "AnalyticsEnabled";
    /// Top-level boolean: the manager's and both services' debug mode.
    static constexpr const char* KEY_DebugMode = "DebugMode";
    /// Top-level object of service identifiers.
    static constexpr const char* KEY_AnalyticsIDs = "AnalyticsIDs";
    /// Declared with the vocabulary; nothing reads it.
    static constexpr const char* KEY_Flurry = "Flurry";
    /// String member of "AnalyticsIDs": the Flurry API key.
    static constexpr const char* KEY_FlurryID = "FlurryID";
};

}  // namespace analytics
