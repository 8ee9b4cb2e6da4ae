#pragma once
// The two analytics services the game reports to, our own clients shaped
// after what the game calls:
//
//   FlurryClient       start with an API key and options, log an event by name
//   PlatformAnalytics  the platform's built-in service: its standard
//                      game-start event (which starts it), a debug-mode flag,
//                      custom events by name
//
// A service delivers an event by committing it to the outbox (outbox.h)
// before the call returns; the uploader (uploader.h) takes it from there to
// the collector, if one is configured. A service that was not started
// delivers and stores nothing: the events handed to it are dropped.
//
// Events carry no parameters. Beside the name the outbox keeps the number
// the game logged the event with, where there is one ("level-3-complete": 3),
// so a collector can count by number without parsing names, the data
// folder's install identifier (install_id.h) and the game's version. Names
// longer than 255 bytes are cut there, as analytics services do.
//
// The player's consent ("Share anonymous usage data", SetSharing) comes
// before all of it: while it is off nothing is delivered, stored or sent.
//
// Threading: the services are called on the main thread; delivery takes the
// outbox's lock for one insert.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/analyticsclients/outbox.h"
#include "platform/analyticsclients/uploader.h"

namespace platform {

/// Where both services deliver: the outbox, the run's session, the install
/// and the game's version, and whether the player shares usage data.
class AnalyticsDelivery {
public:
    static constexpr std::size_t kMaxNameBytes = 255;

    AnalyticsDelivery(AnalyticsOutbox& outbox, std::string session, std::string version)
        : outbox_(outbox), session_(std::move(session)), version_(std::move(version)) {}
    /// The uploader to wake after each delivery; null for none.
    void SetUploader(AnalyticsUploader* uploader) { uploader_ = uploader; }
    const std::string& session() const { return session_; }
    /// Off: nothing is delivered (AnalyticsClients::SetSharing).
    void SetSharing(bool on) { sharing_ = on; }
    bool sharing() const { return sharing_; }

    /// Commits one event of `service` with sequence number `seq`; false when
    /// the outbox refused it or the player shares no usage data.
    bool Deliver(const char* service, std::int64_t seq, std::string_view name, std::optional<std::int64_t> number);

private:
    AnalyticsOutbox& outbox_;
    AnalyticsUploader* uploader_ = nullptr;
    std::string session_;
    std::string version_;
    bool sharing_ = true;
};

/// Verbosity of the Flurry client's own log output, most verbose first.
enum class FlurryLogLevel { Verbose, Debug, Info, Warning, Error };

struct FlurryOptions {
    /// Kept with the session and reported in its start line; this client
    /// installs no crash handler of its own.
    bool crashReporting = false;
    /// The client's own log lines ("Flurry: ..."); off: it writes none.
    bool logEnabled = false;
    /// With logEnabled: Info and below write the start line, Verbose and
    /// Debug also one line per event.
    FlurryLogLevel logLevel = FlurryLogLevel::Warning;
};

class FlurryClient {
public:
    static constexpr const char* kService = "flurry";

    explicit FlurryClient(AnalyticsDelivery& delivery) : delivery_(delivery) {}

    /// Starts the session under `apiKey`. An empty key is refused with an
    /// error line; a second start is ignored (the first key and options
    /// stay). The key is never logged whole.
    bool Start(std::string_view apiKey, const FlurryOptions& options);
    bool IsStarted() const { return started_; }
    const std::string& apiKey() const { return apiKey_; }
    const FlurryOptions& options() const { return options_; }

    /// Delivers the event `name`; dropped before Start.
    void LogEvent(std::string_view name, std::optional<std::int64_t> number = std::nullopt);
    /// Events delivered in this run.
    std::int64_t delivered() const { return seq_; }

private:
    bool Writes(FlurryLogLevel level) const { return options_.logEnabled && options_.logLevel <= level; }

    AnalyticsDelivery& delivery_;
    bool started_ = false;
    std::string apiKey_;
    FlurryOptions options_;
    std::int64_t seq_ = 0;
};

class PlatformAnalytics {
public:
    static constexpr const char* kService = "platform";
    /// Name of the service's standard game-start event.
    static constexpr const char* kGameStartEvent = "gameStart";

    explicit PlatformAnalytics(AnalyticsDelivery& delivery) : delivery_(delivery) {}

    /// Sends the standard game-start event; the first one initialises the
    /// service.
    void GameStart();
    bool IsInitialised() const { return initialised_; }
    /// In debug mode the service logs one line per event it delivers.
    void SetDebugMode(bool on) { debugMode_ = on; }
    bool debugMode() const { return debugMode_; }

    /// Delivers the custom event `name`; dropped while not initialised.
    void CustomEvent(std::string_view name, std::optional<std::int64_t> number = std::nullopt);
    std::int64_t delivered() const { return seq_; }

private:
    void Deliver(std::string_view name, std::optional<std::int64_t> number);

    AnalyticsDelivery& delivery_;
    bool initialised_ = false;
    bool debugMode_ = false;
    std::int64_t seq_ = 0;
};

struct AnalyticsClientsOptions {
    /// Folder of the outbox file and the install identifier; empty keeps
    /// events in memory.
    std::filesystem::path dataDir;
    /// uploader.collectorUrl empty: no uploads, events stay in the outbox.
    UploaderOptions uploader;
    OutboxOptions outbox;
    /// The game's version, carried by every event (empty: none carried).
    std::string version = {};
    /// The player's "Share anonymous usage data" setting (SetSharing).
    bool sharing = true;
};

/// The process's services, outbox and uploader. `Open` once at start; until
/// then (and after `Close`) the services deliver to an outbox in memory.
/// Main thread.
class AnalyticsClients {
public:
    /// Opens the outbox in `options.dataDir`, starts a new session (fresh,
    /// unstarted services) and, with a collector, the uploader. Replaces an
    /// earlier Open. False when the outbox fell back to memory.
    static bool Open(const AnalyticsClientsOptions& options);
    /// Stops the uploader and closes the outbox; delivered events are already
    /// committed and stay for the next run.
    static void Close();
    /// The player's consent to usage data. Off: both services deliver
    /// nothing from now on, the uploader stops and every event waiting in
    /// the outbox is deleted. On again: new events are recorded and sent.
    static void SetSharing(bool on);
    static bool Sharing();

    static FlurryClient& Flurry();
    static PlatformAnalytics& Platform();
    static AnalyticsOutbox& Outbox();
    /// Null without a collector.
    static AnalyticsUploader* Uploader();
    /// The session id of this run: 32 hex digits, random.
    static const std::string& SessionId();
    /// The install identifier every event carries (InstallId).
    static const std::string& InstallId();
};

}  // namespace platform
