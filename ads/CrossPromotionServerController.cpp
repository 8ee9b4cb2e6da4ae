/*
 * Turns the server's answers into two lists of store pages with decoded pictures, one of icons and
 * one of full-screen images. Activation starts a chain of coroutines: the group and switch answers
 * decide whether the promotion list is fetched, and that list feeds two picture routines sharing
 * one loader. The chain passes the group on through the `group` field, so it must be set before
 * the list is read. Each picture routine stores its list first and then raises its event, which
 * lets late listeners pick up the stored copy. Checking a promotion list offline goes through the
 * same entry filter as the download, so both accept the same identifiers.
 */
#include "ads/CrossPromotionServerController.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <unordered_map>
#include <utility>

#include "ads/PackageIdentifier.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/core/debug.h"
#include "platform/json/findings.h"
#include "platform/json/json.h"
#include "platform/net/web_request.h"
#include "platform/net/web_request_await.h"

namespace ads {
namespace {

using analytics::QXLogsManager;
using platform::WebRequest;
using platform::WebRequestResult;

// Server texts logged as they came would let a server write arbitrary lines
// (or megabytes) into the log.
std::string ForLog(const std::string& text) { return EscapeForLog(text, 80); }

// Gives a noun phrase with its article, ready to open a finding or follow "Skipped ". Whatever
// fails all five tests is called a text, so a string needs no test of its own.
std::string KindOf(const platform::JsonValue& v) {
    if (v.IsNull()) return "null";
    if (v.IsNumber()) return "a number";
    if (v.IsBool()) return "a boolean";
    if (v.IsObject()) return "an object";
    if (v.IsArray()) return "an array";
    return "a text";
}

// Starts from the process-wide defaults and replaces only the body cap, so the other limits still
// hold for the list and the pictures.
platform::WebRequestOptions DownloadOptions() {
    platform::WebRequestOptions options = WebRequest::Defaults();
    options.maxBodyBytes = CrossPromotionServerController::kMaxDownloadBytes;
    return options;
}

}  // namespace

// One of the two picture routines: where its pictures live, what it logs,
// whom it tells.
struct CrossPromotionServerController::PictureKind {
    std::string folder;
    std::string extension;
    // The package identifier is appended directly to this text, so it has to bring its own
    // separator at the end.
    std::string startLine;
    std::string errorLine;
    // Points at one of the static events and owns nothing. The loader dereferences it without a
    // null test, so every kind must set it.
    platform::Event<const std::vector<AppDetails>&>* loaded = nullptr;
    // Chooses the decode limits, the byte budget and which stored list receives the result.
    PictureSlot slot = PictureSlot::FullScreen;
};

// Members are initialised in declaration order, so `googleStoreBaseURL` has to stay declared
// before `storeBaseURL`, which copies it here.
CrossPromotionServerController::CrossPromotionServerController()
    : storeBaseURL(googleStoreBaseURL),
      baseURL(BaseUrlFor(platform::Application::settings().crossPromoServer)) {}

// Drops every trailing slash before adding the folder, so "server", "server/" and "server//" all
// give "server/CrossPromotion/".
std::string CrossPromotionServerController::BaseUrlFor(const std::string& server) {
    if (server.empty()) return {};
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/CrossPromotion/";
}

// Repeats the constructor's copy: a `googleStoreBaseURL` changed between construction and waking
// takes effect, while a `storeBaseURL` set directly in that time is overwritten.
void CrossPromotionServerController::Awake() { storeBaseURL = googleStoreBaseURL; }

// Each activation runs the whole chain again, so listeners have to accept a further list that
// replaces the one they hold.
void CrossPromotionServerController::OnEnable() { GetApps(); }

void CrossPromotionServerController::GetApps() { StartCoroutine(GetGroup()); }

platform::Routine CrossPromotionServerController::GetGroup() {
    // Ends the chain before any request is made; no list is stored and no event goes out.
    if (baseURL.empty()) {
        platform::Debug::Log("No cross-promotion server configured");
        co_return;
    }
    const std::string& id = platform::Application::identifier();
    // Both answers are awaited before either is read, so `group` and `IsEnabled` are filled
    // together with no wait between them.
    auto groupRequest = WebRequest::Get(baseURL + controllerName + id);
    auto switchRequest = WebRequest::Get(baseURL + controllerName2 + id);
    co_await groupRequest;
    co_await switchRequest;

    if (groupRequest->Result() != WebRequestResult::Success) {
        platform::Debug::Log(groupRequest->Error());
        co_return;
    }
    group = groupRequest->Text();
    IsEnabled = switchRequest->Text();
    platform::Debug::Log(ForLog(IsEnabled));
    platform::Debug::Log(ForLog(group));

    // The match is exact and case-sensitive: "group1" or an answer with a trailing line break ends
    // the chain here. Past this point `group` can serve as the member name to look up in the
    // promotion list.
    if (group == Name1 || group == Name2 || group == Name3 || group == Name4 || group == Name5) {
        // Only the one-character text "1" passes; "true" or an empty answer counts as off.
        if (IsEnabled == "1") StartCoroutine(GetJSON());
        else platform::Debug::Log("Cross Promotion Is Disabled From Server Side");
    } else {
        platform::Debug::Log("PackageName Missmatch");
    }
}

platform::Routine CrossPromotionServerController::GetJSON() {
    auto request = WebRequest::Get(baseURL + packagesURL, DownloadOptions());
    co_await request;
    if (request->Result() != WebRequestResult::Success) {
        platform::Debug::Log(request->Error());
        co_return;
    }
    const platform::JsonDocument doc = platform::JsonDocument::Parse(request->Text());
    // A text that does not parse ends the routine without a log line.
    if (!doc.IsValid()) co_return;
    // A document that is no object, or has no array for the group, promotes
    // nothing: both picture loops run zero times.
    std::size_t skipped = 0;
    std::vector<std::string> packages = PromotedPackages(
        UsablePackages(doc.Root()[group], group, packagesURL, this, nullptr), platform::Application::identifier(),
        skipped);
    if (skipped > 0)
        QXLogsManager::DebugLog(this, "Promoting the first " + std::to_string(packages.size()) + " applications of " +
                                          ForLog(group) + " in " + packagesURL + "; the other " +
                                          std::to_string(skipped) + " are skipped");
    // The first call copies `packages` and the second takes it over, so the move must stay in the
    // last use.
    StartCoroutine(LoadIcons(packages, group));
    StartCoroutine(LoadInterstitials(std::move(packages), group));
}

// Removes the application itself before cutting, so it never uses up a place. With 20 usable
// entries, one of them `own`, 19 remain, `skipped` becomes 3 and the first 16 are returned.
std::vector<std::string> CrossPromotionServerController::PromotedPackages(std::vector<std::string> packages,
                                                                          const std::string& own, std::size_t& skipped) {
    // Takes out every occurrence of `own`; repeats of other identifiers stay and count towards the
    // limit.
    packages.erase(std::remove(packages.begin(), packages.end(), own), packages.end());
    skipped = packages.size() > kMaxPromotedApps ? packages.size() - kMaxPromotedApps : 0;
    packages.resize(packages.size() - skipped);
    return packages;
}

// Filters without changing the order or removing repeats. Anything but an array gives an empty
// result with no log line or finding, so a caller that wants that reported must test for it first.
std::vector<std::string> CrossPromotionServerController::UsablePackages(const platform::JsonValue& entries,
                                                                        const std::string& group,
                                                                        const std::string& fileName,
                                                                        const CrossPromotionServerController* logAs,
                                                                        platform::Findings* findings) {
    std::vector<std::string> packages;
    if (!entries.IsArray()) return packages;
    const std::vector<platform::JsonValue> elements = entries.Elements();
    const std::string groupAt = findings ? platform::PointerChild("", group) : std::string();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const platform::JsonValue& entry = elements[i];
        // The index is the position in the file's array, counting skipped entries, so it leads
        // straight to the entry concerned.
        const std::string where = " at " + ForLog(group) + "[" + std::to_string(i) + "] of " + fileName;
        if (!entry.IsString()) {
            if (logAs) QXLogsManager::DebugLog(logAs, "Skipped " + KindOf(entry) + where + ": not a package identifier");
            if (findings)
                findings->Add(platform::PointerChild(groupAt, i),
                              KindOf(entry) + " where a package identifier belongs: the game skips it");
            continue;
        }
        std::string id = entry.Text();
        // Accepted identifiers are later joined unchanged into picture addresses and the store
        // address, so the form is checked before anything else sees them.
        if (!IsPackageIdentifier(id)) {
            if (logAs)
                QXLogsManager::DebugLog(logAs, "Skipped \"" + ForLog(id) + "\"" + where +
                                                   ": not a well-formed package identifier");
            if (findings)
                findings->Add(platform::PointerChild(groupAt, i),
                              platform::QuoteJson(id) + " is not a well-formed package identifier (" +
                                  kPackageIdentifierRule + "): the game skips it");
            continue;
        }
        packages.push_back(std::move(id));
    }
    return packages;
}

// Works on the file alone, without knowing which application will read it, and never stops at a
// bad group: it adds a finding and goes on to the next member.
void CrossPromotionServerController::ReadPromotionList(const platform::JsonDocument& list, platform::Findings& findings) {
    const platform::JsonValue root = list.Root();
    if (!root.IsObject()) {
        findings.Add("", KindOf(root) + " where the list's object belongs: no application is promoted");
        return;
    }
    // The running game compares with `Name1` to `Name5`, which start from these same constants.
    // The finding below spells the range out in words, so it has to change along with them.
    const std::initializer_list<std::string_view> groups = {kGroupNames[0], kGroupNames[1], kGroupNames[2],
                                                            kGroupNames[3], kGroupNames[4]};
    for (const auto& [name, entries] : root.Members()) {
        const std::string at = platform::PointerChild("", name);
        if (std::find(groups.begin(), groups.end(), name) == groups.end()) {
            const std::string near = platform::ClosestName(name, groups);
            findings.Add(at, "no application is in this group (the game accepts Group1 to Group5), so its list is "
                             "never read" +
                                 (near.empty() ? std::string() : " (did you mean " + platform::QuoteJson(near) + "?)"));
            continue;
        }
        if (!entries.IsArray()) {
            findings.Add(at, KindOf(entries) + " where a list belongs: the applications of " + name +
                                 " promote nothing");
            continue;
        }
        // No log target is passed, so skipped entries appear only as findings, and they come
        // before any finding about the group as a whole.
        const std::vector<std::string> packages = UsablePackages(entries, name, "MoreApps.json", nullptr, &findings);
        if (packages.empty()) {
            findings.Add(at, "no application to promote: the applications of " + name +
                                 " show no icon and no QXAds interstitial");
            continue;
        }
        const std::vector<platform::JsonValue> elements = entries.Elements();
        // The reader's own entry is still counted here. With 17 usable entries, an application in
        // the list loads all 16 others, while one outside it loses the last.
        if (packages.size() > kMaxPromotedApps) {
            // At the first entry past the limit (for an application listed
            // before it, the one after).
            std::size_t usable = 0, beyond = 0;
            // Counts only usable entries but keeps the raw index: with one malformed entry near
            // the start, the 17th usable one sits at index 17. Zero can stand for "not found yet"
            // because the entry sought is never at index 0.
            for (std::size_t i = 0; i < elements.size() && beyond == 0; ++i)
                if (elements[i].IsString() && IsPackageIdentifier(elements[i].Text()) && ++usable > kMaxPromotedApps)
                    beyond = i;
            findings.Add(platform::PointerChild(at, beyond),
                         std::to_string(packages.size()) + " applications to promote: the game loads the first " +
                             std::to_string(kMaxPromotedApps) + " other than the reading application itself and "
                             "skips the rest");
        }
        // Remembers the index where each identifier first appeared. For A, B, A, A the findings
        // fall on indexes 2 and 3, and both name index 0 as the first.
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // The same two tests as in UsablePackages; they must stay in step, or repeats would be
            // reported for entries the game skips.
            if (!elements[i].IsString() || !IsPackageIdentifier(elements[i].Text())) continue;
            const auto [it, added] = first.try_emplace(elements[i].Text(), i);
            if (!added)
                findings.Add(platform::PointerChild(at, i),
                             platform::QuoteJson(elements[i].Text()) + " is listed again (first at " +
                                 platform::PointerChild(at, it->second) +
                                 "): the game downloads it twice and shows it twice in each round");
        }
    }
}

// Not a coroutine itself: it hands back the loader's routine. The loader takes its arguments by
// value, so they outlive this call while downloads are pending.
platform::Routine CrossPromotionServerController::LoadIcons(std::vector<std::string> packages, std::string /*Group*/) {
    return LoadPictures(std::move(packages),
                        PictureKind{iconsURL, iconsExtention, "icon Loading start For Package .... ",
                                    "Load Cross Promo Icon Error: ", &_onCrossPromoIconLoaded, PictureSlot::Icon});
}

platform::Routine CrossPromotionServerController::LoadInterstitials(std::vector<std::string> packages,
                                                                    std::string /*Group*/) {
    return LoadPictures(std::move(packages),
                        PictureKind{InterStitialURL, InterStitialExtention,
                                    "interstitial Loading start For Package .... ", "LoadInterstitials: ",
                                    &_onInterstitialLoaded, PictureSlot::FullScreen});
}

// Downloads one picture at a time, in list order. A failed download or decode costs only that
// entry, so the result may be shorter than `packages`.
platform::Routine CrossPromotionServerController::LoadPictures(std::vector<std::string> packages, PictureKind kind) {
    std::vector<AppDetails> result;
    const std::string own = platform::Application::identifier();
    std::size_t held = 0;  // decoded bytes of `result`
    for (const std::string& id : packages) {
        if (id == own) continue;
        QXLogsManager::DebugLog(this, kind.startLine + id);
        auto request = WebRequest::Get(baseURL + kind.folder + id + kind.extension, DownloadOptions());
        co_await request;
        if (request->Result() != WebRequestResult::Success) {
            QXLogsManager::DebugLog(this, kind.errorLine + request->Error());
            continue;
        }
        // From the finished download to the appended entry nothing waits, so
        // the other routine never sees this picture in `texture`.
        std::string error;
        std::shared_ptr<platform::Texture2D> picture = DecodePicture(request->Text(), error, kind.slot);
        if (!picture) {
            QXLogsManager::DebugLog(this, kind.errorLine + error);
            continue;
        }
        // Tested before adding, so the total never passes the budget. At four bytes a pixel a 1920
        // x 1080 picture takes 8,294,400 bytes: eight make 66,355,200 and fit in 67,108,864, a
        // ninth does not. The loop then ends, even if a later picture would be small enough.
        if (held + picture->Pixels().size() > BudgetOf(kind.slot)) {
            QXLogsManager::DebugLog(this, kind.errorLine + "the pictures of " + id + " and after are skipped: " +
                                              std::to_string(BudgetOf(kind.slot) >> 20) +
                                              " MiB of decoded pictures is the most this list holds");
            break;
        }
        held += picture->Pixels().size();
        texture = std::move(picture);
        result.emplace_back(storeBaseURL + id, platform::Sprite::Create(texture));
    }
    // With nothing loaded, an earlier stored list stays in place and listeners hear nothing.
    if (result.empty()) co_return;
    (kind.slot == PictureSlot::Icon ? loadedIcons_ : loadedInterstitials_) = result;
    // The list is already stored at this point, so a handler that asks for the loaded list sees
    // the one it is being given.
    if (kind.loaded->HasSubscribers()) kind.loaded->Raise(result);
}

// The span only views `bytes` without copying, so the string must stay alive and unchanged during
// the decode.
platform::ImageLoadResult CrossPromotionServerController::DecodePicture(const std::string& bytes, PictureSlot slot) {
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return platform::LoadImage(data, LimitsOf(slot));
}

// Writes `error` only on failure; after a success it keeps whatever the caller had in it.
std::shared_ptr<platform::Texture2D> CrossPromotionServerController::DecodePicture(const std::string& bytes,
                                                                                    std::string& error,
                                                                                    PictureSlot slot) {
    platform::ImageLoadResult loaded = DecodePicture(bytes, slot);
    if (!loaded.Ok()) {
        error = std::move(loaded.error);
        return nullptr;
    }
    // A member of a local object is not moved implicitly on return, hence the explicit move.
    return std::move(loaded.texture);
}

}  // namespace ads
