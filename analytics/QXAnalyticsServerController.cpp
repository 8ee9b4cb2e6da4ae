#include "analytics/QXAnalyticsServerController.h"

#include "analytics/QXAnalyticConstants.h"
#include "analytics/QXAnalyticsManager.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "platform/net/web_request.h"

namespace analytics {

using platform::JsonValue;

QXAnalyticsServerController& QXAnalyticsServerController::Instance() {
    static QXAnalyticsServerController controller;
    return controller;
}

QXAnalyticsServerController::QXAnalyticsServerController() : baseURL(BaseUrlFromSettings()) {}

std::string QXAnalyticsServerController::BaseUrlFromSettings() {
    std::string host = platform::Application::settings().analyticsServer;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host.empty() ? std::string() : host + "/QXAnalytics/";
}

void QXAnalyticsServerController::DownloadAllJsonData(QXAnalyticsManager* manager) {
    if (!manager) return;
    baseURL = BaseUrlFromSettings();
    packagesURL = platform::Application::identifier() + ".json";
    if (baseURL.empty()) {
        // A build without a server is a setting, not a failure: the built-in
        // copy applies at once, as after a network failure.
        QXLogsManager::DebugLog(this, "No analytics server is configured; using the built-in configuration");
        manager->ReadJsonAdsDataFromFile();
        return;
    }

    platform::WebRequestOptions options = platform::WebRequest::Defaults();
    options.maxBodyBytes = kMaxDocumentBytes;
    auto request = manager->GetAdsJson(platform::WebRequest::Get(baseURL + packagesURL, options));

    if (request->Result() == platform::WebRequestResult::ProtocolError) {
        QXLogsManager::DebugLogError(manager->gameObject(), request->Error());
        QXLogsManager::DebugLogError(this, "Package Name: " + packagesURL + " not Found On Server");
        manager->ReadJsonAdsDataFromFile();
        return;
    }
    if (request->Result() != platform::WebRequestResult::Success) {
        QXLogsManager::DebugLogError(this, request->Error());
        manager->ReadJsonAdsDataFromFile();
        return;
    }
    const std::string& text = request->Text();
    QXLogsManager::DebugLog(manager->gameObject(), "AllJsonData: " + text);
    const platform::JsonDocument document = platform::JsonDocument::Parse(text);
    if (!document.IsValid()) {
        QXLogsManager::DebugLogError(manager->gameObject(), "Error in json response format");
        return;
    }
    populateQXAnalyticsParamsFromResponse(document.Root(), manager);
}

void QXAnalyticsServerController::populateQXAnalyticsParamsFromResponse(const JsonValue& root,
                                                                        QXAnalyticsManager* manager) {
    if (!manager) return;
    const JsonValue enabled = root[QXAnalyticConstants::KEY_AnalyticsEnabled];
    if (!enabled.Exists() || !enabled.AsBool(false)) {
        QXLogsManager::DebugLog(manager, "Ads are Disabled From Server Side");
        return;
    }
    manager->_AnalyticsEnabled = true;
    QXLogsManager::DebugLog(manager, "Analytics are enabled From Server Side");

    if (const JsonValue debug = root[QXAnalyticConstants::KEY_DebugMode]; debug.Exists())
        manager->_DebugMode = debug.AsBool(false);

    if (const JsonValue ids = root[QXAnalyticConstants::KEY_AnalyticsIDs]; ids.Exists()) {
        QXAdAnalyticsIDS record;
        // Objects and arrays have no string value: read as an empty key.
        if (const JsonValue flurry = ids[QXAnalyticConstants::KEY_FlurryID]; flurry.Exists() && !flurry.IsNull())
            record._FlurryID = flurry.Text();
        manager->_adAnalyticsIDS = std::move(record);
    } else {
        QXLogsManager::DebugLogError(this, "Error in json response format");
    }

    if (onPopulateQXAdsParmsCallback.HasSubscribers()) onPopulateQXAdsParmsCallback.Raise();
}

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
    manager->_adAnalyticsIDS = QXAdAnalyticsIDS{std::string()};
}

}  // namespace analytics
