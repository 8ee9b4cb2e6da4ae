#pragma once
// Fetches this application's mediation document from the maker's
// configuration server at start-up, reads it into the ads manager's four
// configuration fields (_AllEnabled, _TestMode, _qXAdType, _qXAdNetworkIDS)
// and announces a complete read, which is what starts the ad networks.
//
// What it reads from outside: one HTTP GET of baseURL + package identifier
// + ".json", whose body is outside input; the built-in copy "AdsData" when
// the download fails. What it changes: only the manager's four fields,
// replaced record by record as the document is read. What it reports: every
// step through QXLogsManager, and onPopulateQXAdsParmsCallback after a read
// that reached its end.
//
// The request goes out early (BeginDownload: as the splash builds, beside
// the analytics one) and its answer is waited for before the first frame,
// blocking the main thread for what is left of the configured request time
// limit: a server that never answers ends as a network error, and the
// built-in copy is read.
//
// The same read serves the maker's linter (ReadDocument): into a
// MediationConfig instead of a manager, with no log line and no
// notification, and with what each reading rule met going to a Findings
// list (a flag that is neither true nor false, a network or placeholder name
// that reads as NONE, a section that ends the read, ...).
#include <cstddef>
#include <memory>
#include <string>

#include "ads/MediationDocument.h"
#include "ads/QXAdNetworkIDS.h"
#include "ads/QXAdType.h"
#include "platform/core/event.h"
#include "platform/net/early_request.h"

namespace platform {
class Findings;
}

namespace ads {

class QXAdsManager;

/// Handler of the complete-read notification: no arguments, no result.
using OnPopulateQXAdsParm = platform::Delegate<>;

class AdMediationServerController {
public:
    /// The server's address followed by "/AdsMediation/" (from the ads
    /// server setting when the controller is made); empty when no server is
    /// configured. An address without a scheme is fetched over plain HTTP.
    std::string baseURL;
    /// Package identifier + ".json"; set by each download.
    std::string packagesURL;

    /// Largest document body downloaded, in bytes; a larger one ends as a
    /// network error, and the built-in copy is read.
    static constexpr std::size_t kMaxDocumentBytes = std::size_t{8} << 20;

    /// Raised, in subscription order, after a document was read completely.
    static inline platform::Event<> onPopulateQXAdsParmsCallback;

    /// The one controller, made on first use.
    static AdMediationServerController* Instance();

    /// Sends this application's document request for `qXAdsManager` now,
    /// without waiting (nothing without a server). The manager calls it when
    /// woken, so that its download runs while the analytics manager, which
    /// starts first, waits on its own; DownloadAdsData then takes it.
    void BeginDownload(QXAdsManager* qXAdsManager);
    /// Forgets a request begun for `qXAdsManager` and not taken.
    void ForgetDownload(QXAdsManager* qXAdsManager);
    /// Fetches, reads and falls back as described above, on the request
    /// begun for this manager when there is one (its time limit counts from
    /// when it was sent). Called once by the manager before its first frame,
    /// with itself.
    void DownloadAdsData(QXAdsManager* qXAdsManager);
    /// Reads a document given as text; a text that is not a JSON object
    /// installs the empty configuration (ads off).
    void populateQXAdsParamsFromFile(const std::string& jsonAdsDataString, QXAdsManager* qXAdsManager);

    /// The four fields a read fills, as a fresh manager holds them.
    struct MediationConfig {
        bool _AllEnabled = false;
        bool _TestMode = false;
        QXAdType _qXAdType;
        QXAdNetworkIDS _qXAdNetworkIDS;
    };
    /// Where a read ended.
    enum class ReadEnd {
        AdsOff,     ///< "AllEnabled" absent or false: nothing read
        NoAdType,   ///< ads on, but no "AdType": no notification
        Abandoned,  ///< a section of the wrong kind: no notification
        Complete,   ///< read to the end: the notification (networks start)
    };
    /// Reads `document` into `config` by the rules of a download, without a
    /// log line or the notification; what the rules met goes to `findings`
    /// (may be null).
    ReadEnd ReadDocument(const MediationDocument& document, MediationConfig& config, platform::Findings* findings);

private:
    /// Reads a parsed document into the manager; the notification is raised
    /// only when the read reaches its end.
    void populateQXAdsParamsFromResponse(const MediationDocument& responseDic, QXAdsManager* qXAdsManager);
    void populateQXAdsParamsEmpty(QXAdsManager* qXAdsManager);

    template <class Target>
    ReadEnd Read(const MediationDocument& document, Target& m, bool log, platform::Findings* findings);

    static platform::WebRequestOptions RequestOptions();

    static inline std::unique_ptr<AdMediationServerController> _instance;
    platform::EarlyRequest begun_;
};

}  // namespace ads
