#include "ads/AdMediationServerController.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "ads/QXAdsManager.h"
#include "ads/QXConstants.h"
#include "ads/QXUtils.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/net/web_request.h"

namespace ads {
namespace {

using analytics::QXLogsManager;
using platform::JsonValue;

constexpr const char* kFormatError = "Error in json response format";

std::string BaseUrlFromSettings() {
    std::string server = platform::Application::settings().adsServer;
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server.empty() ? std::string() : server + "/AdsMediation/";
}

// JSON null counts as absent, as a missing member does.
bool Present(const JsonValue& v) { return v.Exists() && !v.IsNull(); }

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
// arrays have none. Absent is false.
bool ReadFlag(const JsonValue& v) {
    if (!Present(v)) return false;
    const std::string text = v.Text();
    const std::string_view word = Trim(text);
    if (EqualsIgnoreCase(word, "true")) return true;
    if (EqualsIgnoreCase(word, "false")) return false;
    return !text.empty();
}

std::optional<std::string> ReadText(const JsonValue& v) {
    if (!Present(v)) return std::nullopt;
    return v.Text();
}

// The document is read section by section; a section of the wrong kind
// abandons the read where it is, with one error line naming it.
class Reader {
public:
    explicit Reader(AdMediationServerController* controller) : controller_(controller) {}

    bool Section(const JsonValue& v, const std::string& path) const {
        if (v.IsObject()) return true;
        Abandon(path, "an object");
        return false;
    }

    /// "Network": the elements in order, each converted; absent: empty.
    bool Networks(const JsonValue& v, const std::string& path, std::vector<AdNetworkName>& out) const {
        out.clear();
        if (!Present(v)) return true;
        if (!v.IsArray()) {
            Abandon(path, "a list");
            return false;
        }
        out.reserve(v.Size());
        for (size_t i = 0; i < v.Size(); ++i) {
            const JsonValue element = v[i];
            out.push_back(QXUtils::GetNetworkNameEnumFromString(
                Present(element) ? std::optional<std::string>(element.Text()) : std::nullopt));
        }
        return true;
    }

    /// "<section>"/"placeholder": one entry per member, in document order.
    bool Table(const JsonValue& section, const std::string& path, std::optional<std::vector<PlaceHolder>>& table) const {
        if (!Present(section)) {
            table.emplace();
            return true;
        }
        if (!Section(section, path)) return false;
        const JsonValue placeholders = section[QXConstants::KEY_placeholder];
        const std::string at = path + "/" + QXConstants::KEY_placeholder;
        if (!Present(placeholders)) {
            table.emplace();
            return true;
        }
        if (!Section(placeholders, at)) return false;
        const std::vector<platform::JsonMember> members = placeholders.Members();
        table.emplace(members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            PlaceHolder& entry = (*table)[i];
            entry._placeholderName = QXUtils::GetPlaceholderNameEnumFromString(members[i].key);
            const JsonValue& value = members[i].value;
            const std::string where = at + "/" + members[i].key;
            entry._adNetworkName.emplace();
            if (!Present(value)) continue;
            if (!Section(value, where)) return false;
            if (!Networks(value[QXConstants::KEY_Network], where + "/" + QXConstants::KEY_Network, *entry._adNetworkName))
                return false;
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
    const platform::JsonDocument document = platform::JsonDocument::Parse(body);
    // The document is an object; anything else (an array, a bare value) is
    // no mediation document either.
    if (!document.IsValid() || !document.Root().IsObject()) {
        QXLogsManager::DebugLogError(qXAdsManager->gameObject(), kFormatError);
        return;
    }
    populateQXAdsParamsFromResponse(document.Root(), qXAdsManager);
    qXAdsManager->SaveAdsDataToFile(body);
}

void AdMediationServerController::populateQXAdsParamsFromFile(const std::string& jsonAdsDataString,
                                                             QXAdsManager* qXAdsManager) {
    if (!qXAdsManager) return;
    const platform::JsonDocument document = platform::JsonDocument::Parse(jsonAdsDataString);
    if (document.IsValid() && document.Root().IsObject())
        populateQXAdsParamsFromResponse(document.Root(), qXAdsManager);
    else
        populateQXAdsParamsEmpty(qXAdsManager);
}

void AdMediationServerController::populateQXAdsParamsFromResponse(const JsonValue& responseDic,
                                                                  QXAdsManager* qXAdsManager) {
    QXAdsManager& m = *qXAdsManager;
    const Reader read(this);

    if (!ReadFlag(responseDic[QXConstants::KEY_AllEnabled])) {
        QXLogsManager::DebugLog(&m, "Ads are Disabled From Server Side");
        return;
    }
    m._AllEnabled = true;
    QXLogsManager::DebugLog(&m, "Ads are enabled From Server Side");

    if (const JsonValue testMode = responseDic[QXConstants::KEY_TestMode]; Present(testMode))
        m._TestMode = ReadFlag(testMode);

    const JsonValue ids = responseDic[QXConstants::KEY_AdIDs];
    if (Present(ids)) {
        m._qXAdNetworkIDS = QXAdNetworkIDS{};
        if (!read.Section(ids, QXConstants::KEY_AdIDs)) return;
        QXAdNetworkIDS& id = m._qXAdNetworkIDS;
        id._admobAppID = ReadText(ids[QXConstants::KEY_AdmobAppID]);
        id._admobBannerID = ReadText(ids[QXConstants::KEY_AdmobBannerID]);
        id._admobInterstitialID = ReadText(ids[QXConstants::KEY_AdmobInterstitialID]);
        id._admobRewardedID = ReadText(ids[QXConstants::KEY_AdmobRewardedID]);
        id._unityAppID = ReadText(ids[QXConstants::KEY_UnityAppID]);
        id._fbBannerID = ReadText(ids[QXConstants::KEY_FBBannerID]);
        id._fbInterID = ReadText(ids[QXConstants::KEY_FBInterID]);
        id._fbRewardedID = ReadText(ids[QXConstants::KEY_FBRewardedID]);
        id._ISAPPID = ReadText(ids[QXConstants::KEY_ISAPPID]);
    } else {
        QXLogsManager::DebugLogError(this, kFormatError);
    }

    const JsonValue adType = responseDic[QXConstants::KEY_ADTYPE];
    if (!Present(adType)) return;
    // The new records are in place before their sections are read: a read
    // abandoned half-way leaves what it had replaced.
    m._qXAdType = QXAdType{};
    if (!read.Section(adType, QXConstants::KEY_ADTYPE)) return;

    QXBannerMediation& banner = m._qXAdType._qXBannerMediation;
    const JsonValue bannerSection = adType[QXConstants::KEY_BanerAd];
    const std::string bannerPath = std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_BanerAd;
    banner._position = BannerPosition::Top;
    banner._size = QXUtils::GetBannerSizeEnumFromString(std::nullopt);
    banner._adNetworkName.emplace();
    if (Present(bannerSection)) {
        if (!read.Section(bannerSection, bannerPath)) return;
        banner._isEnabled = ReadFlag(bannerSection[QXConstants::KEY_Enabled]);
        const std::optional<std::string> position = ReadText(bannerSection[QXConstants::KEY_Position]);
        banner._position = QXUtils::GetBannerPositionEnumFromString(position);
        const std::optional<std::string> size = ReadText(bannerSection[QXConstants::KEY_Size]);
        banner._size = QXUtils::GetBannerSizeEnumFromString(size);
        if (!read.Networks(bannerSection[QXConstants::KEY_Network], bannerPath + "/" + QXConstants::KEY_Network,
                           *banner._adNetworkName))
            return;
    }

    if (!read.Table(adType[QXConstants::KEY_Interstitial],
                    std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_Interstitial,
                    m._qXAdType._qXInterstitialMediation._placeHolder))
        return;
    if (!read.Table(adType[QXConstants::KEY_Rewarded], std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_Rewarded,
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
