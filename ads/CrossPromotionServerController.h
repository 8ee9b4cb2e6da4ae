#pragma once
// Fetches the maker's other applications from its cross-promotion server and
// hands them on as two lists of AppDetails: the icons (to
// CrossPromoClientController) and the full-screen pictures (to
// CrossPromoInterstitial).
//
// Reads from outside: the group and switch answers, "MoreApps.json" and the
// pictures, all below `baseURL`, with the process-wide request limits (time
// limit and body cap); pictures also pass the image decoder's size cap. A
// package identifier from the list is used only when it is well formed
// (IsPackageIdentifier); any other is skipped with a log line. Changes:
// nothing but its own fields. Reports: the two static events, each raised at
// most once per run and only with a list that is not empty; the platform log
// for the group, switch and list steps, QXLogsManager for the pictures.
//
// Work starts by itself whenever the component becomes active (once per run
// on the maker's persistent root). Nothing is cached between runs.
#include <memory>
#include <string>
#include <vector>

#include "ads/AppDetails.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/image/texture.h"
#include "platform/json/json.h"

namespace ads {

class CrossPromotionServerController : public platform::Behaviour {
public:
    /// Google Play's public application page, up to and including "id=".
    std::string googleStoreBaseURL = "https://play.google.com/store/apps/details?id=";
    /// Prefix of every AppDetails.url; takes googleStoreBaseURL at creation.
    std::string storeBaseURL;
    /// The configured cross-promotion server + "/CrossPromotion/"; empty when
    /// no server is configured, and then the group request fails at once.
    std::string baseURL;
    std::string controllerName = "GroupsController.php?unique_identifier=";
    std::string controllerName2 = "EnableController.php?unique_identifier=";
    std::string packagesURL = "MoreApps.json";
    std::string iconsURL = "Icons/";
    std::string iconsExtention = ".png";
    std::string InterStitialURL = "Interstitials/";
    std::string InterStitialExtention = ".jpg";
    /// The only group names accepted.
    std::string Name1 = "Group1", Name2 = "Group2", Name3 = "Group3", Name4 = "Group4", Name5 = "Group5";
    /// Group name answered by the server.
    std::string group;
    /// Switch text answered by the server; exactly "1" means on.
    std::string IsEnabled;
    /// Picture of the most recent successful download.
    std::shared_ptr<platform::Texture2D> texture;

    /// The icons are ready (CrossPromoClientController listens).
    static inline platform::Event<const std::vector<AppDetails>&> _onCrossPromoIconLoaded;
    /// The full-screen pictures are ready (CrossPromoInterstitial listens).
    static inline platform::Event<const std::vector<AppDetails>&> _onInterstitialLoaded;

    CrossPromotionServerController();

    /// Starts the group routine.
    void GetApps();

    /// "<server>/CrossPromotion/" for a configured host (with or without a
    /// scheme and a trailing slash); empty for an empty host.
    static std::string BaseUrlFor(const std::string& server);

    /// Decodes one downloaded picture into an entry of a delivered list: the
    /// store address of `packageId` and a sprite over the whole picture,
    /// pivot at the centre. Null, with the reason in `error`, for bytes that
    /// are not a PNG or JPEG picture, are damaged, or exceed the size cap.
    std::shared_ptr<platform::Texture2D> DecodePicture(const std::string& bytes, std::string& error) const;

    void Awake() override;
    void OnEnable() override;

private:
    platform::Routine GetGroup();
    platform::Routine GetJSON();
    /// `packages` holds the group's well-formed identifiers in list order;
    /// `Group` is the group's name (for nothing but symmetry with the list).
    platform::Routine LoadIcons(std::vector<std::string> packages, std::string Group);
    platform::Routine LoadInterstitials(std::vector<std::string> packages, std::string Group);

    struct PictureKind;
    platform::Routine LoadPictures(std::vector<std::string> packages, PictureKind kind);
    /// The group's array of "MoreApps.json" reduced to usable identifiers;
    /// every other entry is logged and left out.
    std::vector<std::string> UsablePackages(const platform::JsonDocument& doc);
};

}  // namespace ads
