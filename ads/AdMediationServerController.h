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
// The request blocks the main thread, bounded by the configured request
// time limit: a server that never answers ends as a network error, and the
// built-in copy is read.
#include <memory>
#include <string>

#include "ads/MediationDocument.h"
#include "platform/core/event.h"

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

    /// Raised, in subscription order, after a document was read completely.
    static inline platform::Event<> onPopulateQXAdsParmsCallback;

    /// The one controller, made on first use.
    static AdMediationServerController* Instance();

    /// Fetches, reads and falls back as described above. Called once by the
    /// manager before its first frame, with itself.
    void DownloadAdsData(QXAdsManager* qXAdsManager);
    /// Reads a document given as text; a text that is not a JSON object
    /// installs the empty configuration (ads off).
    void populateQXAdsParamsFromFile(const std::string& jsonAdsDataString, QXAdsManager* qXAdsManager);

private:
    /// Reads a parsed document into the manager; the notification is raised
    /// only when the read reaches its end.
    void populateQXAdsParamsFromResponse(const MediationDocument& responseDic, QXAdsManager* qXAdsManager);
    void populateQXAdsParamsEmpty(QXAdsManager* qXAdsManager);

    static inline std::unique_ptr<AdMediationServerController> _instance;
};

}  // namespace ads
