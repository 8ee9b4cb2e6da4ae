/*
 * Records analytics events in an outbox and wakes an uploader to send them on. Both clients,
 * Flurry and the platform's own, pass their events through one AnalyticsDelivery, which stamps
 * them with session, time and install and drops them while sharing is off. One Context owns the
 * whole chain; Open replaces it, Close destroys it, and other calls create an in-memory one on
 * demand. References obtained from the accessors end with that Context, so they must not be kept
 * across Open or Close.
 */
#include "platform/analyticsclients/analytics_clients.h"

#include <chrono>

#include "platform/analyticsclients/install_id.h"
#include "platform/core/debug.h"

namespace platform {
namespace {

// Cut at a character boundary: a multi-byte UTF-8 sequence is not split.
std::string_view CutName(std::string_view name) {
    if (name.size() <= AnalyticsDelivery::kMaxNameBytes) return name;
    // Looks at the first byte left out. While it is a continuation byte (10xxxxxx) the cut moves
    // back to the character's lead byte, which is dropped too. A three-byte character starting at
    // the last allowed byte therefore shortens the name by one byte.
    std::size_t end = AnalyticsDelivery::kMaxNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// For log output: "abcdef" becomes "****cdef", "abc" becomes "***".
std::string MaskedKey(std::string_view key) {
    if (key.size() <= 4) return std::string(key.size(), '*');
    return "****" + std::string(key.substr(key.size() - 4));
}

struct Context {
    // Declared first so that it is destroyed last: the delivery and the uploader hold references
    // to it, and the clients refer to the delivery.
    std::unique_ptr<AnalyticsOutbox> outbox;
    std::unique_ptr<AnalyticsDelivery> delivery;
    std::unique_ptr<FlurryClient> flurry;
    std::unique_ptr<PlatformAnalytics> platform;
    std::unique_ptr<AnalyticsUploader> uploader;
    UploaderOptions uploaderOptions;

    Context(std::unique_ptr<AnalyticsOutbox> box, std::string version) : outbox(std::move(box)) {
        delivery = std::make_unique<AnalyticsDelivery>(*outbox, RandomHexId(), std::move(version));
        flurry = std::make_unique<FlurryClient>(*delivery);
        platform = std::make_unique<PlatformAnalytics>(*delivery);
    }
    ~Context() { StopUploader(); }

    void StartUploader() {
        // Does nothing when one is already running. Without a collector URL none is started, and
        // events just stay in the outbox.
        if (uploader || uploaderOptions.collectorUrl.empty()) return;
        uploader = std::make_unique<AnalyticsUploader>(*outbox, uploaderOptions);
        delivery->SetUploader(uploader.get());
    }
    void StopUploader() {
        // The uploader reads the outbox until it has stopped.
        delivery->SetUploader(nullptr);
        // The delivery was detached first, so no new event can notify an uploader that is
        // stopping.
        if (uploader) uploader->Stop();
        uploader.reset();
    }
};

std::unique_ptr<Context>& Current() {
    static std::unique_ptr<Context> current;
    return current;
}

Context& Get() {
    auto& current = Current();
    if (!current) current = std::make_unique<Context>(AnalyticsOutbox::InMemory(), std::string());
    return *current;
}

}  // namespace

// True means the event was added to the outbox, not that it was sent.
bool AnalyticsDelivery::Deliver(const char* service, std::int64_t seq, std::string_view name,
                                std::optional<std::int64_t> number) {
    if (!sharing_) return false;
    OutboxEvent e;
    e.service = service;
    e.session = session_;
    e.seq = seq;
    e.time = FormatIsoUtc(std::chrono::system_clock::now());
    e.event = CutName(name);
    e.number = number;
    e.install = outbox_.InstallId();
    if (!version_.empty()) e.version = version_;
    if (!outbox_.Append(e)) return false;
    if (uploader_) uploader_->Notify();
    return true;
}

bool FlurryClient::Start(std::string_view apiKey, const FlurryOptions& options) {
    if (started_) {
        Debug::LogWarning("Flurry: already started; the second start is ignored");
        return false;
    }
    // Leaves the client unstarted, so a later call with a key can still succeed.
    if (apiKey.empty()) {
        Debug::LogError("Flurry: no API key; the session is not started and events are dropped");
        return false;
    }
    started_ = true;
    apiKey_ = apiKey;
    options_ = options;
    if (Writes(FlurryLogLevel::Info))
        Debug::Log("Flurry: session " + delivery_.session() + " started for API key " + MaskedKey(apiKey_) +
                   ", crash reporting " + (options_.crashReporting ? "on" : "off"));
    return true;
}

void FlurryClient::LogEvent(std::string_view name, std::optional<std::int64_t> number) {
    if (!started_) return;
    // The next number is only offered here and counted after success. If event 4 is refused, the
    // next accepted event is 4 again, so refusals leave no gaps in the sequence.
    if (!delivery_.Deliver(kService, seq_ + 1, name, number)) return;
    ++seq_;
    if (Writes(FlurryLogLevel::Debug)) Debug::Log("Flurry: event '" + std::string(CutName(name)) + "' logged");
}

void PlatformAnalytics::GameStart() {
    // Set even if the start event is not delivered; custom events are dropped until then.
    initialised_ = true;
    Deliver(kGameStartEvent, std::nullopt);
}

void PlatformAnalytics::CustomEvent(std::string_view name, std::optional<std::int64_t> number) {
    if (!initialised_) return;
    Deliver(name, number);
}

void PlatformAnalytics::Deliver(std::string_view name, std::optional<std::int64_t> number) {
    if (!delivery_.Deliver(kService, seq_ + 1, name, number)) return;
    ++seq_;
    if (debugMode_) Debug::Log("PlatformAnalytics: event '" + std::string(CutName(name)) + "' sent");
}

bool AnalyticsClients::Open(const AnalyticsClientsOptions& options) {
    auto& current = Current();
    current.reset();  // the old uploader stops before its outbox closes
    auto outbox = options.dataDir.empty() ? AnalyticsOutbox::InMemory(options.outbox)
                                          : AnalyticsOutbox::Open(options.dataDir, options.outbox);
    current = std::make_unique<Context>(std::move(outbox), options.version);
    // Has to be in place before SetSharing, which may start the uploader with these options.
    current->uploaderOptions = options.uploader;
    SetSharing(options.sharing);
    return current->outbox->IsPersistent();
}

void AnalyticsClients::Close() { Current().reset(); }

// Switching on affects only events from then on, because switching off discards the waiting ones.
// The uploader is stopped before the outbox is cleared, so it is not reading events as they are
// deleted.
void AnalyticsClients::SetSharing(bool on) {
    Context& c = Get();
    c.delivery->SetSharing(on);
    if (on) {
        c.StartUploader();
        return;
    }
    // Nothing leaves the machine from now on, and nothing recorded is kept.
    c.StopUploader();
    if (c.outbox->Clear() && c.outbox->IsPersistent())
        Debug::Log("Analytics: usage data is not shared; the waiting events were deleted");
}

bool AnalyticsClients::Sharing() { return Get().delivery->sharing(); }

FlurryClient& AnalyticsClients::Flurry() { return *Get().flurry; }
PlatformAnalytics& AnalyticsClients::Platform() { return *Get().platform; }
AnalyticsOutbox& AnalyticsClients::Outbox() { return *Get().outbox; }
// Null while sharing is off or no collector URL is set.
AnalyticsUploader* AnalyticsClients::Uploader() { return Get().uploader.get(); }
const std::string& AnalyticsClients::SessionId() { return Get().delivery->session(); }
const std::string& AnalyticsClients::InstallId() { return Get().outbox->InstallId(); }

}  // namespace platform
