#pragma once
// Fetches the application's analytics configuration from the maker's
// analytics server and writes it into the analytics manager; falls back to
// the built-in "AnalyticsData" document when the server cannot be reached or
// does not know the application.
//
// What it reads from outside: the answer to one GET of
// <analytics server>/QXAnalytics/<package id>.json, made once per run. The
// answer is outside input: whatever its status or body (HTML, an array,
// wrong types, oversize, cut short) it ends in the lines and the outcome of
// the table below and never blocks longer than the request time limit
// (Application::settings().requestTimeoutMs), counted from when the request
// went out (BeginDownload, as the splash builds); a body over 64 KiB is refused
// as a network failure. With no server configured the download falls back at
// once, as after a network failure, and says so in an information line.
//
// What it may change: the manager's _AnalyticsEnabled, _DebugMode and
// _adAnalyticsIDS, and nothing else.
//
// What it reports: every line through QXLogsManager, and
// onPopulateQXAdsParmsCallback after a document that switches analytics on
// has been applied, on which the manager starts the services.
//
//   outcome                          lines                                       applied       event
//   HTTP error status                error text; "Package Name: <id>.json not    built-in      if it enables
//                                    Found On Server"; "jsonString: <resource>"
//   network failure / time limit     error text; "jsonString: <resource>"        built-in      if it enables
//   body that is not JSON            "AllJsonData: <body>"; "Error in json       nothing       no
//                                    response format"
//   "AnalyticsEnabled" missing/false "AllJsonData: <body>"; "Ads are Disabled    nothing       no
//                                    From Server Side"
//   enabled, no "AnalyticsIDs"       "AllJsonData: <body>"; "Analytics are       switch and    yes
//                                    enabled From Server Side"; "Error in json   debug mode
//                                    response format"
//   built-in not JSON or missing     "jsonString: <resource>" (when present)     all off       no
//
// The same read serves the maker's linter (ReadConfiguration): into a
// QXAnalyticsConfig instead of a manager, with no log line and no event,
// and with what each rule met going to a Findings list.
#include <memory>
#include <optional>
#include <string>

#include "analytics/QXAdAnalyticsIDS.h"
#include "platform/core/event.h"
#include "platform/json/json.h"
#include "platform/net/early_request.h"

namespace platform {
class Findings;
}

namespace analytics {

class QXAnalyticsManager;

class QXAnalyticsServerController {
public:
    /// The event's delegate type: no arguments, no result.
    using OnPopulateQXAdsParm = platform::Delegate<>;

    /// The single controller, made on first use and kept for the run.
    static QXAnalyticsServerController& Instance();

    /// The analytics server followed by "/QXAnalytics/"; without a scheme an
    /// address is plain HTTP. Empty when no server is configured. Read from
    /// the settings when the controller is made and again at each download.
    std::string baseURL;
    /// Package id + ".json", set at each download; empty before.
    std::string packagesURL;

    /// Raised after a configuration that switches analytics on was applied.
    static inline platform::Event<> onPopulateQXAdsParmsCallback;

    /// Sends the configuration request for `manager` now, without waiting
    /// (nothing without a server): the manager calls it when woken, so that
    /// the mediation download runs at the same time. DownloadAllJsonData
    /// then takes it.
    void BeginDownload(QXAnalyticsManager* manager);
    /// Forgets a request begun for `manager` and not taken.
    void ForgetDownload(QXAnalyticsManager* manager);
    /// Fetches and applies the configuration for `manager`, on the request
    /// begun for it when there is one (its time limit counts from when it was
    /// sent); returns once the request has ended and its outcome has been
    /// handled.
    void DownloadAllJsonData(QXAnalyticsManager* manager);
    /// Applies a parsed document.
    void populateQXAnalyticsParamsFromResponse(const platform::JsonValue& root, QXAnalyticsManager* manager);
    /// Parses and applies the built-in resource's text; all off when it is
    /// not JSON.
    void populateQXAnalyticsParamsFromFile(const std::string& text, QXAnalyticsManager* manager);
    /// All off: not enabled, no debug mode, an empty Flurry key. No event.
    void PopulateQXAnalyticsParamsEmpty(QXAnalyticsManager* manager);

    /// The three fields a read fills, as a fresh manager holds them.
    struct QXAnalyticsConfig {
        bool _AnalyticsEnabled = false;
        bool _DebugMode = false;
        std::optional<QXAdAnalyticsIDS> _adAnalyticsIDS;
    };
    /// Reads `root` into `config` by the rules of a download, without a log
    /// line or the event; what the rules met goes to `findings` (may be
    /// null), the members after a switch that is off included. True when the
    /// document switches analytics on (a download would raise the event).
    bool ReadConfiguration(const platform::JsonValue& root, QXAnalyticsConfig& config, platform::Findings* findings);

    /// Largest configuration body accepted, in bytes.
    static constexpr std::size_t kMaxDocumentBytes = 64 * 1024;

    virtual ~QXAnalyticsServerController() = default;

private:
    QXAnalyticsServerController();
    static std::string BaseUrlFromSettings();
    static platform::WebRequestOptions RequestOptions();
    platform::EarlyRequest begun_;
    template <class Target>
    bool Apply(const platform::JsonValue& root, Target& manager, bool log, platform::Findings* findings);
    template <class Target>
    void ApplyMembers(const platform::JsonValue& root, Target& manager, bool log, platform::Findings* findings);
};

}  // namespace analytics
