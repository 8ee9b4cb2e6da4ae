#include "ads/CrossPromotionServerController.h"

#include <span>
#include <utility>

#include "ads/PackageIdentifier.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/core/debug.h"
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

std::string KindOf(const platform::JsonValue& v) {
    if (v.IsNull()) return "null";
    if (v.IsNumber()) return "a number";
    if (v.IsBool()) return "a boolean";
    if (v.IsObject()) return "an object";
    if (v.IsArray()) return "an array";
    return "not a string";
}

}  // namespace

// One of the two picture routines: where its pictures live, what it logs,
// whom it tells.
struct CrossPromotionServerController::PictureKind {
    std::string folder;
    std::string extension;
    std::string startLine;
    std::string errorLine;
    platform::Event<const std::vector<AppDetails>&>* loaded = nullptr;
};

CrossPromotionServerController::CrossPromotionServerController()
    : storeBaseURL(googleStoreBaseURL),
      baseURL(BaseUrlFor(platform::Application::settings().crossPromoServer)) {}

std::string CrossPromotionServerController::BaseUrlFor(const std::string& server) {
    if (server.empty()) return {};
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/CrossPromotion/";
}

void CrossPromotionServerController::Awake() { storeBaseURL = googleStoreBaseURL; }

void CrossPromotionServerController::OnEnable() { GetApps(); }

void CrossPromotionServerController::GetApps() { StartCoroutine(GetGroup()); }

platform::Routine CrossPromotionServerController::GetGroup() {
    if (baseURL.empty()) {
        platform::Debug::Log("No cross-promotion server configured");
        co_return;
    }
    const std::string& id = platform::Application::identifier();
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

    if (group == Name1 || group == Name2 || group == Name3 || group == Name4 || group == Name5) {
        if (IsEnabled == "1") StartCoroutine(GetJSON());
        else platform::Debug::Log("Cross Promotion Is Disabled From Server Side");
    } else {
        platform::Debug::Log("PackageName Missmatch");
    }
}

platform::Routine CrossPromotionServerController::GetJSON() {
    auto request = WebRequest::Get(baseURL + packagesURL);
    co_await request;
    if (request->Result() != WebRequestResult::Success) {
        platform::Debug::Log(request->Error());
        co_return;
    }
    const platform::JsonDocument doc = platform::JsonDocument::Parse(request->Text());
    if (!doc.IsValid()) co_return;
    std::vector<std::string> packages = UsablePackages(doc);
    StartCoroutine(LoadIcons(packages, group));
    StartCoroutine(LoadInterstitials(std::move(packages), group));
}

std::vector<std::string> CrossPromotionServerController::UsablePackages(const platform::JsonDocument& doc) {
    std::vector<std::string> packages;
    // A document that is no object, or has no array for the group, promotes
    // nothing: both picture loops run zero times.
    const platform::JsonValue entries = doc.Root()[group];
    if (!entries.IsArray()) return packages;
    const std::vector<platform::JsonValue> elements = entries.Elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const platform::JsonValue& entry = elements[i];
        const std::string where = " at " + ForLog(group) + "[" + std::to_string(i) + "] of " + packagesURL;
        if (!entry.IsString()) {
            QXLogsManager::DebugLog(this, "Skipped " + KindOf(entry) + where + ": not a package identifier");
            continue;
        }
        std::string id = entry.Text();
        if (!IsPackageIdentifier(id)) {
            QXLogsManager::DebugLog(this, "Skipped \"" + ForLog(id) + "\"" + where +
                                              ": not a well-formed package identifier");
            continue;
        }
        packages.push_back(std::move(id));
    }
    return packages;
}

platform::Routine CrossPromotionServerController::LoadIcons(std::vector<std::string> packages, std::string /*Group*/) {
    return LoadPictures(std::move(packages), PictureKind{iconsURL, iconsExtention,
                                                         "icon Loading start For Package .... ",
                                                         "Load Cross Promo Icon Error: ", &_onCrossPromoIconLoaded});
}

platform::Routine CrossPromotionServerController::LoadInterstitials(std::vector<std::string> packages,
                                                                    std::string /*Group*/) {
    return LoadPictures(std::move(packages),
                        PictureKind{InterStitialURL, InterStitialExtention,
                                    "interstitial Loading start For Package .... ", "LoadInterstitials: ",
                                    &_onInterstitialLoaded});
}

platform::Routine CrossPromotionServerController::LoadPictures(std::vector<std::string> packages, PictureKind kind) {
    std::vector<AppDetails> result;
    const std::string own = platform::Application::identifier();
    for (const std::string& id : packages) {
        if (id == own) continue;
        QXLogsManager::DebugLog(this, kind.startLine + id);
        auto request = WebRequest::Get(baseURL + kind.folder + id + kind.extension);
        co_await request;
        if (request->Result() != WebRequestResult::Success) {
            QXLogsManager::DebugLog(this, kind.errorLine + request->Error());
            continue;
        }
        // From the finished download to the appended entry nothing waits, so
        // the other routine never sees this picture in `texture`.
        std::string error;
        std::shared_ptr<platform::Texture2D> picture = DecodePicture(request->Text(), error);
        if (!picture) {
            QXLogsManager::DebugLog(this, kind.errorLine + error);
            continue;
        }
        texture = std::move(picture);
        result.emplace_back(storeBaseURL + id, platform::Sprite::Create(texture));
    }
    if (!result.empty() && kind.loaded->HasSubscribers()) kind.loaded->Raise(result);
}

std::shared_ptr<platform::Texture2D> CrossPromotionServerController::DecodePicture(const std::string& bytes,
                                                                                    std::string& error) const {
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    platform::ImageLoadResult loaded = platform::LoadImage(data);
    if (!loaded.Ok()) {
        error = std::move(loaded.error);
        return nullptr;
    }
    return std::move(loaded.texture);
}

}  // namespace ads
