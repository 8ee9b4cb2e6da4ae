#include "ads/AdMediationServerController.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "ads/QXAdsManager.h"
#include "ads/QXConstants.h"
#include "ads/QXUtils.h"
#include "ads/MediationDocument.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/net/web_request.h"

namespace ads {
namespace {

using analytics::QXLogsManager;

constexpr const char* kFormatError = "Error in json response format";

std::string BaseUrlFromSettings() {
    std::string server = platform::Application::settings().adsServer;
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server.empty() ? std::string() : server + "/AdsMediation/";
}

using Kind = MediationDocument::Kind;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A flag: "true" / "false" in any letter case around blanks, else true for
// any non-empty text. Booleans and numbers read by their text; objects and
// lists have none. Absent is false.
bool ReadFlag(const MediationDocument::Value& v) {
    if (!v.Present()) return false;
    const std::string_view word = Trim(v.text);
    if (EqualsIgnoreCase(word, "true")) return true;
    if (EqualsIgnoreCase(word, "false")) return false;
    return !v.text.empty();
}

// The document is read section by section; a section of the wrong kind
// abandons the read where it is, with one error line naming it.
class Rules {
public:
    explicit Rules(AdMediationServerController* controller) : controller_(controller) {}

    bool Section(Kind kind, const std::string& path) const {
        if (kind == Kind::Object) return true;
        Abandon(path, "an object");
        return false;
    }

    /// "Network": the elements in order, each converted; absent: empty.
    bool Networks(const MediationDocument::Networks& n, const std::string& path, std::vector<AdNetworkName>& out) const {
        out.clear();
        if (n.kind == Kind::Absent) return true;
        if (n.kind != Kind::List) {
            Abandon(path, "a list");
            return false;
        }
        out.reserve(n.elements.size());
        for (const std::optional<std::string>& element : n.elements)
            out.push_back(QXUtils::GetNetworkNameEnumFromString(element));
        return true;
    }

    /// "<section>"/"placeholder": one entry per member, in document order.
    bool Table(const MediationDocument::Table& section, const std::string& path,
               std::optional<std::vector<PlaceHolder>>& table) const {
        if (section.kind == Kind::Absent) {
            table.emplace();
            return true;
        }
        if (!Section(section.kind, path)) return false;
        const std::string at = path + "/" + QXConstants::KEY_placeholder;
        if (section.placeholderKind == Kind::Absent) {
            table.emplace();
            return true;
        }
        if (!Section(section.placeholderKind, at)) return false;
        table.emplace(section.placeholders.size());
        for (size_t i = 0; i < section.placeholders.size(); ++i) {
            const MediationDocument::Placeholder& member = section.placeholders[i];
            PlaceHolder& entry = (*table)[i];
            entry._placeholderName = QXUtils::GetPlaceholderNameEnumFromString(member.name);
            entry._adNetworkName.emplace();
            if (member.kind == Kind::Absent) continue;
            // Paths are spelt out only for an error line.
            if (member.kind != Kind::Object) return Section(member.kind, at + "/" + member.name);
            if (member.network.kind != Kind::Absent && member.network.kind != Kind::List)
                return Networks(member.network, at + "/" + member.name + "/" + QXConstants::KEY_Network,
                                *entry._adNetworkName);
            Networks(member.network, {}, *entry._adNetworkName);
        }
        return true;
    }

private:
    void Abandon(const std::string& path, const char* kind) const {
        QXLogsManager::DebugLogError(controller_, std::string(kFormatError) + ": \"" + path + "\" is not " + kind +
                                                      "; the rest of the document is not read");
    }
    AdMediationServerController* controller_;
};

}  // namespace

AdMediationServerController* AdMediationServerController::Instance() {
    if (!_instance) {
        _instance.reset(new AdMediationServerController());
        _instance->baseURL = BaseUrlFromSettings();
    }
    return _instance.get();
}

void AdMediationServerController::DownloadAdsData(QXAdsManager* qXAdsManager) {
    if (!qXAdsManager) return;
    packagesURL = platform::Application::identifier() + ".json";
    if (baseURL.empty()) {
        // Nothing to ask (the default set-up): the built-in copy at once.
        QXLogsManager::DebugLog(this, "No ads server is configured; reading the built-in " +
                                          std::string(QXConstants::FILE_PATH_ADSDATA));
        qXAdsManager->ReadJsonAdsDataFromFile();
        return;
    }
    std::shared_ptr<platform::WebRequest> www = qXAdsManager->GetAdsJson(platform::WebRequest::Get(baseURL + packagesURL));
    switch (www->Result()) {
        case platform::WebRequestResult::ProtocolError:
            QXLogsManager::DebugLogError(qXAdsManager->gameObject(), www->Error());
            QXLogsManager::DebugLogError(this, "Package Name: " + packagesURL + " not Found On Server");
            qXAdsManager->ReadJsonAdsDataFromFile();
            return;
        case platform::WebRequestResult::Success: break;
        default:
            QXLogsManager::DebugLogError(this, www->Error());
            qXAdsManager->ReadJsonAdsDataFromFile();
            return;
    }
    const std::string& body = www->Text();
    QXLogsManager::DebugLog(qXAdsManager->gameObject(), "AllDataJson: " + body);
    // The document is an object; anything else (a list, a bare value) is no
    // mediation document either.
    MediationDocument document;
    if (!MediationDocument::Parse(body, document)) {
        QXLogsManager::DebugLogError(qXAdsManager->gameObject(), kFormatError);
        return;
    }
    populateQXAdsParamsFromResponse(document, qXAdsManager);
    qXAdsManager->SaveAdsDataToFile(body);
}

void AdMediationServerController::populateQXAdsParamsFromFile(const std::string& jsonAdsDataString,
                                                             QXAdsManager* qXAdsManager) {
    if (!qXAdsManager) return;
    MediationDocument document;
    if (MediationDocument::Parse(jsonAdsDataString, document))
        populateQXAdsParamsFromResponse(document, qXAdsManager);
    else
        populateQXAdsParamsEmpty(qXAdsManager);
}

void AdMediationServerController::populateQXAdsParamsFromResponse(const MediationDocument& responseDic,
                                                                  QXAdsManager* qXAdsManager) {
    QXAdsManager& m = *qXAdsManager;
    const Rules read(this);

    if (!ReadFlag(responseDic.allEnabled)) {
        QXLogsManager::DebugLog(&m, "Ads are Disabled From Server Side");
        return;
    }
    m._AllEnabled = true;
    QXLogsManager::DebugLog(&m, "Ads are enabled From Server Side");

    if (responseDic.testMode.Present()) m._TestMode = ReadFlag(responseDic.testMode);

    if (responseDic.adIdsKind != Kind::Absent) {
        m._qXAdNetworkIDS = QXAdNetworkIDS{};
        if (!read.Section(responseDic.adIdsKind, QXConstants::KEY_AdIDs)) return;
        QXAdNetworkIDS& id = m._qXAdNetworkIDS;
        std::optional<std::string>* fields[9] = {&id._admobAppID, &id._admobBannerID, &id._admobInterstitialID,
                                                 &id._admobRewardedID, &id._unityAppID, &id._fbBannerID,
                                                 &id._fbInterID, &id._fbRewardedID, &id._ISAPPID};
        for (int i = 0; i < 9; ++i) *fields[i] = responseDic.ids[i].Text();
    } else {
        QXLogsManager::DebugLogError(this, kFormatError);
    }

    if (responseDic.adTypeKind == Kind::Absent) return;
    // The new records are in place before their sections are read: a read
    // abandoned half-way leaves what it had replaced.
    m._qXAdType = QXAdType{};
    if (!read.Section(responseDic.adTypeKind, QXConstants::KEY_ADTYPE)) return;

    QXBannerMediation& banner = m._qXAdType._qXBannerMediation;
    const std::string bannerPath = std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_BanerAd;
    banner._position = BannerPosition::Top;
    banner._size = QXUtils::GetBannerSizeEnumFromString(std::nullopt);
    banner._adNetworkName.emplace();
    if (responseDic.bannerKind != Kind::Absent) {
        if (!read.Section(responseDic.bannerKind, bannerPath)) return;
        banner._isEnabled = ReadFlag(responseDic.bannerEnabled);
        banner._position = QXUtils::GetBannerPositionEnumFromString(responseDic.bannerPosition.Text());
        banner._size = QXUtils::GetBannerSizeEnumFromString(responseDic.bannerSize.Text());
        if (!read.Networks(responseDic.bannerNetwork, bannerPath + "/" + QXConstants::KEY_Network, *banner._adNetworkName))
            return;
    }

    if (!read.Table(responseDic.interstitial, std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_Interstitial,
                    m._qXAdType._qXInterstitialMediation._placeHolder))
        return;
    if (!read.Table(responseDic.rewarded, std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_Rewarded,
                    m._qXAdType._qXRewardedMediation._placeHolder))
        return;

    if (onPopulateQXAdsParmsCallback.HasSubscribers()) onPopulateQXAdsParmsCallback.Raise();
}

void AdMediationServerController::populateQXAdsParamsEmpty(QXAdsManager* qXAdsManager) {
    QXAdsManager& m = *qXAdsManager;
    m._AllEnabled = false;
    m._TestMode = false;
    m._qXAdNetworkIDS = QXAdNetworkIDS{};
    m._qXAdNetworkIDS._admobAppID = "";
    m._qXAdNetworkIDS._admobBannerID = "";
    m._qXAdNetworkIDS._admobInterstitialID = "";
    m._qXAdNetworkIDS._admobRewardedID = "";
    m._qXAdNetworkIDS._unityAppID = "";
    m._qXAdType = QXAdType{};
}

}  // namespace ads
