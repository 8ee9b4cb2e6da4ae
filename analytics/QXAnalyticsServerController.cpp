/*
 * Loads a small JSON document that switches analytics on or off, sets debug mode and names the
 * Flurry key, and copies it into the manager. BeginDownload can send the request early;
 * DownloadAllJsonData takes that request or sends its own, then applies a readable body or, when
 * no server is set or the request failed, has the manager read the built-in copy. A parsed
 * document passes through Apply for the switch and ApplyMembers for the rest. Both are templates
 * over their target, so ReadConfiguration judges a plain config by the same rules.
 */
#include "analytics/QXAnalyticsServerController.h"

#include <algorithm>
#include <initializer_list>

#include "analytics/QXAnalyticConstants.h"
#include "analytics/QXAnalyticsManager.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "platform/json/findings.h"
#include "platform/net/web_request.h"

namespace analytics {

using platform::JsonValue;

namespace {
constexpr const char* kFormatError = "Error in json response format";
}  // namespace

QXAnalyticsServerController& QXAnalyticsServerController::Instance() {
    static QXAnalyticsServerController controller;
    return controller;
}

// The settings are read on the first Instance() call, so baseURL reflects whatever they held at
// that moment until a download reads them again.
QXAnalyticsServerController::QXAnalyticsServerController() : baseURL(BaseUrlFromSettings()) {}

std::string QXAnalyticsServerController::BaseUrlFromSettings() {
    std::string host = platform::Application::settings().analyticsServer;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host.empty() ? std::string() : host + "/QXAnalytics/";
}

// Shared by the early and the late request, so both run under the same body limit; the other
// options stay at the platform defaults.
platform::WebRequestOptions QXAnalyticsServerController::RequestOptions() {
    platform::WebRequestOptions options = platform::WebRequest::Defaults();
    options.maxBodyBytes = kMaxDocumentBytes;
    return options;
}

// Builds the same address that DownloadAllJsonData later passes to Take, from the settings and the
// identifier, and leaves baseURL and packagesURL untouched.
void QXAnalyticsServerController::BeginDownload(QXAnalyticsManager* manager) {
    const std::string base = BaseUrlFromSettings();
    if (!manager || base.empty()) return;
    begun_.Send(base + platform::Application::identifier() + ".json", RequestOptions(), manager);
}

void QXAnalyticsServerController::ForgetDownload(QXAnalyticsManager* manager) { begun_.Drop(manager); }

void QXAnalyticsServerController::DownloadAllJsonData(QXAnalyticsManager* manager) {
    if (!manager) return;
    baseURL = BaseUrlFromSettings();
    packagesURL = platform::Application::identifier() + ".json";
    // Taken before the check for a missing server, so baseURL may be empty here and the address is
    // then the bare file name.
    std::shared_ptr<platform::WebRequest> begun = begun_.Take(baseURL + packagesURL, manager);
    if (baseURL.empty()) {
        // A build without a server is a setting, not a failure: the built-in
        // copy applies at once, as after a network failure.
        QXLogsManager::DebugLog(this, "No analytics server is configured; using the built-in configuration");
        manager->ReadJsonAdsDataFromFile();
        return;
    }

    // A new request is created only when none was begun. The result is read straight afterwards,
    // so GetAdsJson must not return before the request has ended.
    auto request = manager->GetAdsJson(begun ? begun : platform::WebRequest::Get(baseURL + packagesURL, RequestOptions()));

    // An HTTP error status gets its own branch because it adds a line naming the document, for
    // example "Package Name: com.citybus.game.json not Found On Server".
    if (request->Result() == platform::WebRequestResult::ProtocolError) {
        QXLogsManager::DebugLogError(manager->gameObject(), request->Error());
        QXLogsManager::DebugLogError(this, "Package Name: " + packagesURL + " not Found On Server");
        manager->ReadJsonAdsDataFromFile();
        return;
    }
    // The remaining failures, such as the time limit or a body over the limit, end in the same
    // fallback without the package line.
    if (request->Result() != platform::WebRequestResult::Success) {
        QXLogsManager::DebugLogError(this, request->Error());
        manager->ReadJsonAdsDataFromFile();
        return;
    }
    const std::string& text = request->Text();
    QXLogsManager::DebugLog(manager->gameObject(), "AllJsonData: " + text);
    const platform::JsonDocument document = platform::JsonDocument::Parse(text);
    // A body that arrived but does not parse changes nothing: the manager keeps its fields and the
    // built-in copy is not read.
    if (!document.IsValid()) {
        QXLogsManager::DebugLogError(manager->gameObject(), kFormatError);
        return;
    }
    populateQXAnalyticsParamsFromResponse(document.Root(), manager);
}

void QXAnalyticsServerController::populateQXAnalyticsParamsFromResponse(const JsonValue& root,
                                                                        QXAnalyticsManager* manager) {
    if (!manager) return;
    // The event is raised after Apply has filled the fields, so subscribers already find the new
    // configuration. A document that leaves analytics off raises nothing.
    if (Apply(root, *manager, true, nullptr) && onPopulateQXAdsParmsCallback.HasSubscribers())
        onPopulateQXAdsParmsCallback.Raise();
}

bool QXAnalyticsServerController::ReadConfiguration(const JsonValue& root, QXAnalyticsConfig& config,
                                                    platform::Findings* findings) {
    return Apply(root, config, false, findings);
}

namespace {

// The last return covers lists by elimination, so a new kind of value needs its own test above it.
// Callers check Exists first where a member may be missing.
const char* TypeName(const JsonValue& v) {
    if (v.IsNull()) return "null";
    if (v.IsBool()) return "a boolean";
    if (v.IsNumber()) return "a number";
    if (v.IsString()) return "a text";
    if (v.IsObject()) return "an object";
    return "a list";
}

// A boolean member as written: plain when it is a JSON boolean; a text
// "true" or "false" reads as that word; anything else reads as false.
std::string BoolNote(const JsonValue& v) {
    if (v.IsBool()) return {};
    const bool reads = v.AsBool(false);
    const std::string shown = v.IsString() ? platform::QuoteJson(v.Text()) : v.IsNumber() ? v.Text() : TypeName(v);
    // Asking with both defaults tells a recognised word from other text. "false" gives false even
    // with the default true, so it is named as the word; "yes" gives back whichever default was
    // passed and falls through to the last message.
    if (v.IsString() && (reads || v.AsBool(true) == false))
        return shown + " is a text where true or false belongs; it reads as " + (reads ? "true" : "false");
    return shown + " reads as false (only true, or the text \"true\", is true)";
}

// Accepts null findings, so callers may use it unguarded. Unknown does not, and must be called
// only with a list present.
void Note(platform::Findings* findings, const std::string& pointer, const std::string& message) {
    if (findings) findings->Add(pointer, message);
}

void Unknown(platform::Findings* findings, const JsonValue& object, const std::string& at,
             std::initializer_list<std::string_view> known) {
    for (const auto& member : object.Members()) {
        if (std::find(known.begin(), known.end(), member.key) != known.end()) continue;
        const std::string near = platform::ClosestName(member.key, known);
        findings->Add(platform::PointerChild(at, member.key),
                      "unknown key: the game ignores it" +
                          (near.empty() ? std::string() : " (did you mean " + platform::QuoteJson(near) + "?)"));
    }
}

}  // namespace

// `m` is the manager or a config: both have the three fields by name.
template <class Target>
bool QXAnalyticsServerController::Apply(const JsonValue& root, Target& m, bool log, platform::Findings* findings) {
    using K = QXAnalyticConstants;
    const std::string enabledAt = platform::Pointer({K::KEY_AnalyticsEnabled});
    const JsonValue enabled = root[K::KEY_AnalyticsEnabled];
    // The empty pointer stands for the whole document. The missing-switch note below is held back
    // for such a root, so the fault is reported once.
    if (findings && !root.IsObject())
        Note(findings, "", std::string(TypeName(root)) + " where the document's object belongs: analytics are off "
                                                          "for every player; no event is sent");
    // This path returns without writing to the target, so a manager configured earlier keeps its
    // values; they are not reset to off.
    if (!enabled.Exists() || !enabled.AsBool(false)) {
        if (log) QXLogsManager::DebugLog(&m, "Ads are Disabled From Server Side");
        if (findings && root.IsObject()) {
            const std::string how = !enabled.Exists() ? "missing" : enabled.IsBool() ? "false" : BoolNote(enabled);
            Note(findings, enabledAt, how + ": analytics are off for every player; no event is sent");
            // Nothing more is read; the rest is judged as it would be read.
            QXAnalyticsConfig rest;
            // The members go into a throwaway config: their findings are collected while the
            // caller's config stays as it was.
            ApplyMembers(root, rest, false, findings);
        }
        return false;
    }
    // Only a text that reads as true gets this far without being a boolean, so the note says how
    // it was read.
    if (findings && !enabled.IsBool()) Note(findings, enabledAt, BoolNote(enabled));
    // Set before the other members are read, so a document without the IDs still counts as enabled
    // and still raises the event.
    m._AnalyticsEnabled = true;
    if (log) QXLogsManager::DebugLog(&m, "Analytics are enabled From Server Side");
    ApplyMembers(root, m, log, findings);
    return true;
}

template <class Target>
void QXAnalyticsServerController::ApplyMembers(const JsonValue& root, Target& m, bool log, platform::Findings* findings) {
    using K = QXAnalyticConstants;
    if (findings) {
        // The switch is listed although Apply has already read it; otherwise it would be reported
        // as unknown.
        Unknown(findings, root, "", {K::KEY_AnalyticsEnabled, K::KEY_DebugMode, K::KEY_AnalyticsIDs});
    }
    // A missing member keeps the target's present debug mode, whereas one that is present but
    // unreadable, such as null, sets it to false.
    if (const JsonValue debug = root[K::KEY_DebugMode]; debug.Exists()) {
        m._DebugMode = debug.AsBool(false);
        if (findings && !debug.IsBool())
            Note(findings, platform::Pointer({K::KEY_DebugMode}), BoolNote(debug));
    }

    const std::string idsAt = platform::Pointer({K::KEY_AnalyticsIDs});
    const std::string noFlurry = std::string(": Flurry starts without a key (\"") + QXAnalyticsManager::kFlurryIdEmpty +
                                  "\") and gets no events";
    if (const JsonValue ids = root[K::KEY_AnalyticsIDs]; ids.Exists()) {
        // Starts from a fresh record that replaces the old one as a whole, so an ID object without
        // a Flurry key does not keep the key of an earlier document.
        QXAdAnalyticsIDS record;
        // Objects and arrays have no string value: read as an empty key.
        const JsonValue flurry = ids[K::KEY_FlurryID];
        // Null is treated like a missing key. A number is kept as its text, so 42 becomes the key
        // "42".
        if (flurry.Exists() && !flurry.IsNull()) record._FlurryID = flurry.Text();
        if (findings) {
            const std::string flurryAt = platform::PointerChild(idsAt, K::KEY_FlurryID);
            if (!ids.IsObject()) {
                Note(findings, idsAt, std::string(TypeName(ids)) + " where an object belongs" + noFlurry);
            } else {
                Unknown(findings, ids, idsAt, {K::KEY_FlurryID});
                if (!flurry.Exists() || flurry.IsNull())
                    Note(findings, flurryAt, std::string(flurry.Exists() ? "null" : "missing") + noFlurry);
                else if (flurry.IsNumber() || flurry.IsBool())
                    Note(findings, flurryAt, std::string(TypeName(flurry)) + " where a text belongs reads as " +
                                                 platform::QuoteJson(flurry.Text()));
                // Covers an empty text as well as an object or a list, whose text is empty too. A
                // number or boolean has text and so gets only the note above.
                if (flurry.Exists() && !flurry.IsNull() && flurry.Text().empty())
                    Note(findings, flurryAt,
                         (flurry.IsString() ? std::string("\"\"") : std::string(TypeName(flurry)) + ", an empty key,") +
                             noFlurry);
            }
        }
        m._adAnalyticsIDS = std::move(record);
    } else {
        // Analytics stay enabled here; only the ID record is left as it was.
        if (log) QXLogsManager::DebugLogError(this, kFormatError);
        Note(findings, idsAt,
             std::string("missing: the game logs \"") + kFormatError +
                 "\", and Flurry keeps the key it already holds (none, unless an earlier document gave one: \"" +
                 QXAnalyticsManager::kFlurryIdEmpty + "\", no Flurry events)");
    }
}

// Unlike an unreadable download, an unreadable built-in text resets the manager, since there is
// nothing further to fall back to.
void QXAnalyticsServerController::populateQXAnalyticsParamsFromFile(const std::string& text,
                                                                    QXAnalyticsManager* manager) {
    const platform::JsonDocument document = platform::JsonDocument::Parse(text);
    if (document.IsValid())
        populateQXAnalyticsParamsFromResponse(document.Root(), manager);
    else
        PopulateQXAnalyticsParamsEmpty(manager);
}

void QXAnalyticsServerController::PopulateQXAnalyticsParamsEmpty(QXAnalyticsManager* manager) {
    if (!manager) return;
    manager->_AnalyticsEnabled = false;
    manager->_DebugMode = false;
    // Stores a record with an empty key instead of skipping the field, so a key from an earlier
    // document does not survive.
    manager->_adAnalyticsIDS = QXAdAnalyticsIDS{std::string()};
}

}  // namespace analytics
