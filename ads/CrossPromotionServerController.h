#pragma once
// Fetches the maker's other applications from its cross-promotion server and
// hands them on as two lists of AppDetails: the icons (to
// CrossPromoClientController) and the full-screen pictures (to
// CrossPromoInterstitial).
//
// Reads from outside: the group and switch answers, "MoreApps.json" and the
// pictures, all below `baseURL`, with the process-wide request limits (time
// limit and body cap). A package identifier from the list is used only when
// it is well formed (IsPackageIdentifier); any other is skipped with a log
// line. What a server can make the game hold is bounded: the first
// kMaxPromotedApps applications of the group, each picture decoded within
// its slot's limits (kIconLimits, kFullScreenLimits: a larger JPEG is
// decoded scaled down, a larger PNG refused), and each list's pictures
// within its budget in all; what passes a bound is skipped with one line.
// Changes: nothing but its own fields. Reports: the two static events, each
// raised at most once per run and only with a list that is not empty; the
// platform log for the group, switch and list steps, QXLogsManager for the
// pictures.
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

namespace platform {
class Findings;
}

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
    /// The group names the game accepts, as Name1 ... Name5 start.
    static constexpr const char* kGroupNames[5] = {"Group1", "Group2", "Group3", "Group4", "Group5"};
    /// The only group names accepted.
    std::string Name1 = kGroupNames[0], Name2 = kGroupNames[1], Name3 = kGroupNames[2], Name4 = kGroupNames[3],
                Name5 = kGroupNames[4];
    /// Group name answered by the server.
    std::string group;
    /// Switch text answered by the server; exactly "1" means on.
    std::string IsEnabled;
    /// Picture of the most recent successful download.
    std::shared_ptr<platform::Texture2D> texture;

    /// Most applications of a group that are promoted: the first ones of its
    /// usable entries (the application's own left out); the rest are
    /// skipped with one line.
    static constexpr std::size_t kMaxPromotedApps = 16;
    /// Which of the two lists a picture is for.
    enum class PictureSlot { Icon, FullScreen };
    /// An icon shows at most a few hundred pixels wide, even on a large
    /// screen: 512 x 512 pixels at most.
    static constexpr platform::ImageLimits kIconLimits{4096, 512, 512 * 512};
    /// A full-screen picture needs no more pixels than a 1920 x 1080 screen
    /// has, in either orientation.
    static constexpr platform::ImageLimits kFullScreenLimits{4096, 1920, 1920 * 1080};
    /// Decoded bytes each list holds at most (16 icons of 512 x 512 take 16
    /// MiB; 8 full-screen pictures of 1920 x 1080, 64 MiB); the picture that
    /// would pass its list's budget and those after it are skipped with one
    /// line.
    static constexpr std::size_t kMaxIconListBytes = std::size_t{16} << 20;
    static constexpr std::size_t kMaxFullScreenListBytes = std::size_t{64} << 20;
    /// Largest "MoreApps.json" and picture file the game downloads; a larger
    /// one ends as a network error.
    static constexpr std::size_t kMaxDownloadBytes = std::size_t{8} << 20;
    static const platform::ImageLimits& LimitsOf(PictureSlot slot) {
        return slot == PictureSlot::Icon ? kIconLimits : kFullScreenLimits;
    }
    static std::size_t BudgetOf(PictureSlot slot) {
        return slot == PictureSlot::Icon ? kMaxIconListBytes : kMaxFullScreenListBytes;
    }

    /// The icons are ready (CrossPromoClientController listens).
    static inline platform::Event<const std::vector<AppDetails>&> _onCrossPromoIconLoaded;
    /// The full-screen pictures are ready (CrossPromoInterstitial listens).
    static inline platform::Event<const std::vector<AppDetails>&> _onInterstitialLoaded;

    CrossPromotionServerController();

    /// What the last icon and full-screen routines loaded, for a listener
    /// that subscribes after the event went out (the lists can be in before
    /// the listeners' first frame).
    const std::vector<AppDetails>& LoadedIcons() const { return loadedIcons_; }
    const std::vector<AppDetails>& LoadedInterstitials() const { return loadedInterstitials_; }

    /// Starts the group routine.
    void GetApps();

    /// "<server>/CrossPromotion/" for a configured host (with or without a
    /// scheme and a trailing slash); empty for an empty host.
    static std::string BaseUrlFor(const std::string& server);

    /// Decodes one downloaded picture for `slot` as the game does: within
    /// the slot's limits (a larger JPEG scaled down on decode). An error
    /// result for bytes that are not a PNG or JPEG picture, are damaged, or
    /// exceed the limits.
    static platform::ImageLoadResult DecodePicture(const std::string& bytes, PictureSlot slot);
    /// The same as a texture; null, with the reason in `error`.
    static std::shared_ptr<platform::Texture2D> DecodePicture(const std::string& bytes, std::string& error,
                                                              PictureSlot slot = PictureSlot::FullScreen);
    /// The group's entries the picture routines load, in order: `packages`
    /// (UsablePackages) without the application's own identifier `own`, cut
    /// to kMaxPromotedApps. `skipped` is how many were cut.
    static std::vector<std::string> PromotedPackages(std::vector<std::string> packages, const std::string& own,
                                                     std::size_t& skipped);

    void Awake() override;
    void OnEnable() override;

    /// The entries of `group`'s array in a promotion list that the game
    /// downloads: the well-formed package identifiers, in list order. Every
    /// other entry is skipped with a log line through `logAs` (none when
    /// null) and a finding (when `findings` is given).
    static std::vector<std::string> UsablePackages(const platform::JsonValue& list, const std::string& group,
                                                   const std::string& fileName,
                                                   const CrossPromotionServerController* logAs,
                                                   platform::Findings* findings);
    /// Judges a whole promotion list ("MoreApps.json", one file for all the
    /// maker's applications) as the game reads it, for every group: members
    /// that are no group, groups that are no list or promote nothing,
    /// entries skipped or listed twice.
    static void ReadPromotionList(const platform::JsonDocument& list, platform::Findings& findings);

private:
    platform::Routine GetGroup();
    platform::Routine GetJSON();
    /// `packages` holds the group's well-formed identifiers in list order;
    /// `Group` is the group's name (for nothing but symmetry with the list).
    platform::Routine LoadIcons(std::vector<std::string> packages, std::string Group);
    platform::Routine LoadInterstitials(std::vector<std::string> packages, std::string Group);

    struct PictureKind;
    platform::Routine LoadPictures(std::vector<std::string> packages, PictureKind kind);

    std::vector<AppDetails> loadedIcons_, loadedInterstitials_;
};

}  // namespace ads
