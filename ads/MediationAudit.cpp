/*
 * Works out what the game would get from a mediation configuration and words each problem as a
 * finding at a JSON pointer. The settings come from the record, while the document supplies the
 * names as written, and the two are matched by position. The banner and the asked placeholders go
 * first, since they record which networks are reached and from where. The identifier check comes
 * last and reads that shared map, so a missing identifier can name the places that need it.
 * Entries sitting in the wrong table are reported in between.
 */
#include "ads/MediationAudit.h"

#include <map>
#include <string>
#include <vector>

#include "ads/GamePlaceholders.h"
#include "ads/NetworkIdentifier.h"
#include "ads/QXAdsManager.h"
#include "ads/QXConstants.h"
#include "ads/TestIdentifiers.h"

namespace ads {
namespace {

using platform::PointerChild;
using platform::QuoteJson;
using Config = AdMediationServerController::MediationConfig;
using Networks = std::vector<AdNetworkName>;

// An element as the document wrote it: the network's text, or the text
// that read as NONE.
std::string ElementName(const MediationDocument::Networks& written, std::size_t i, AdNetworkName read) {
    // A network that was read keeps its document text. One that read as NONE is quoted as it was
    // written, so the maker can find it; a null element has no text and comes out as the bare word
    // NONE.
    if (read != AdNetworkName::NONE) return DocumentText(read);
    if (i < written.elements.size() && written.elements[i]) return QuoteJson(*written.elements[i]);
    return "NONE";
}

// The last name is joined with "and", the ones before it with commas: for three names, i = 1 gives
// ", " and i = 2 gives " and ", so "A, B and C". One name stands alone, and an empty list gives an
// empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// Made to be appended to a message: it brings its own leading "; ", and adds nothing when no
// network is left over. One name gives "; A is never tried", two give "; A and B are never tried".
std::string NeverTried(const std::vector<std::string>& rest) {
    if (rest.empty()) return {};
    return "; " + JoinNames(rest) + (rest.size() == 1 ? " is" : " are") + " never tried";
}

// Where each network is tried: the banner, and the placeholders whose
// waterfall reaches it.
struct Uses {
    bool banner = false;
    std::vector<std::string> interstitial, rewarded;
};

// Serves for one run: `uses_` starts empty and fills as the lists are walked, so a second run on
// the same object would add the placeholder names again.
class Audit {
public:
    Audit(const MediationDocument& document, const Config& config, platform::Findings& findings)
        : document_(document), config_(config), findings_(findings) {}

    void Run() {
        // `Banner` and `Asked` fill `uses_`, which `Identifiers` reads, so they must come before
        // it. Run the other way round, each network would look unreached and no missing identifier
        // would be tied to a place.
        Banner();
        for (const PlaceholderAsk& ask : kGamePlaceholders) Asked(ask);
        Misplaced(false);
        Misplaced(true);
        Identifiers();
    }

private:
    static std::string TablePointer(bool rewarded) {
        return platform::Pointer({QXConstants::KEY_ADTYPE,
                                  rewarded ? QXConstants::KEY_Rewarded : QXConstants::KEY_Interstitial,
                                  QXConstants::KEY_placeholder});
    }
    // A table absent from the record is answered with a shared empty one, so callers can walk it
    // without a check. It is static because a reference to it is returned.
    const std::vector<PlaceHolder>& Table(bool rewarded) const {
        static const std::vector<PlaceHolder> kNone;
        const auto& table = rewarded ? config_._qXAdType._qXRewardedMediation._placeHolder
                                     : config_._qXAdType._qXInterstitialMediation._placeHolder;
        return table ? *table : kNone;
    }
    const MediationDocument::Table& Written(bool rewarded) const {
        return rewarded ? document_.rewarded : document_.interstitial;
    }
    // The member name of entry `i`, as written.
    std::string EntryName(bool rewarded, std::size_t i) const {
        const auto& written = Written(rewarded).placeholders;
        return i < written.size() ? written[i].name : std::string();
    }

    // Whether `network` has what it needs to show `format`.
    bool HasIdentifier(AdNetworkName network, AdFormat format) const {
        // One missing identifier that serves the format is enough for a no. A network with no row
        // for the format needs nothing, and so counts as able to show.
        for (const NetworkIdentifier& need : kNetworkIdentifiers)
            if (need.network == network && need.Serves(format) && IsMissing(config_._qXAdNetworkIDS.*need.field))
                return false;
        return true;
    }

    void Banner() {
        const QXBannerMediation& banner = config_._qXAdType._qXBannerMediation;
        // A disabled banner is passed over in full: its list gives no findings, and its networks
        // are not marked as used by the banner.
        if (!banner._isEnabled) return;
        const std::string at =
            platform::Pointer({QXConstants::KEY_ADTYPE, QXConstants::KEY_BanerAd, QXConstants::KEY_Network});
        const Networks list = banner._adNetworkName.value_or(Networks{});
        if (list.empty()) {
            findings_.Add(at, "empty: the banner is enabled, but none shows");
            return;
        }
        const MediationDocument::Networks& written = document_.bannerNetwork;
        // Only the first element decides. With a first network that has no banners and a second
        // that has, there are two findings: no banner shows (at 0), and the second is never tried
        // (at 1).
        if (QXAdsManager::ServesBanner(list[0])) {
            uses_[list[0]].banner = true;
        } else {
            findings_.Add(PointerChild(at, std::size_t{0}),
                          "no banner shows: only Admob, Facebook and IronSource have banners, and the first network "
                          "here is " + ElementName(written, 0, list[0]));
        }
        if (list.size() > 1) {
            std::vector<std::string> rest;
            for (std::size_t i = 1; i < list.size(); ++i) rest.push_back(ElementName(written, i, list[i]));
            findings_.Add(PointerChild(at, std::size_t{1}), "only the first banner network is used" + NeverTried(rest));
        }
    }

    // Finds the entry in the table this ask reads and hands its list to the check for that format.
    // The first entry with the name counts. An absent table is seen as empty, so each placeholder
    // asked from it is reported missing.
    void Asked(const PlaceholderAsk& ask) {
        const std::vector<PlaceHolder>& table = Table(ask.rewarded);
        std::size_t index = 0;
        while (index < table.size() && table[index]._placeholderName != ask.name) ++index;
        const std::string name = EnumName(ask.name);
        if (index == table.size()) {
            findings_.Add(TablePointer(ask.rewarded), "placeholder " + name + " is missing: the game asks for it " +
                                                          ask.when + "; no " +
                                                          (ask.rewarded ? "rewarded video" : "interstitial") +
                                                          " will show there");
            return;
        }
        const std::string at = PointerChild(PointerChild(TablePointer(ask.rewarded), EntryName(ask.rewarded, index)),
                                            QXConstants::KEY_Network);
        // A list that was never set is treated like an empty one. The written entry is taken at
        // the same `index` as the record, so the two tables must keep the same order and length.
        const Networks list = table[index]._adNetworkName.value_or(Networks{});
        const MediationDocument::Networks& written = Written(ask.rewarded).placeholders[index].network;
        if (ask.rewarded) RewardedList(name, ask.when, at, list, written);
        else InterstitialList(name, ask.when, at, list);
    }

    // The interstitial waterfall passes over a network it cannot serve and goes on to the next, so
    // a bad element costs only itself. The rewarded one stops there instead.
    void InterstitialList(const std::string& name, const char* when, const std::string& at, const Networks& list) {
        if (list.empty()) {
            findings_.Add(at, std::string("empty: no interstitial shows ") + when);
            return;
        }
        bool canShow = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const AdNetworkName network = list[i];
            if (!QXAdsManager::InterstitialShowFor(network)) {
                // Only Applovin gets a finding of its own here. Other elements that cannot be
                // served, such as those that read as NONE, are passed over without a word.
                if (network == AdNetworkName::APPLOVIN)
                    findings_.Add(PointerChild(at, i), "Applovin is accepted, but nothing serves it: the game skips it");
                continue;
            }
            // Recorded even when the network lacks its identifier: that is how `Identifiers` can
            // later name this placeholder as a place that needs it.
            uses_[network].interstitial.push_back(name);
            canShow = canShow || HasIdentifier(network, AdFormat::Interstitial);
        }
        if (!canShow)
            findings_.Add(at, std::string("no network in this list can show an interstitial: none shows ") + when);
    }

    void RewardedList(const std::string& name, const char* when, const std::string& at, const Networks& list,
                      const MediationDocument::Networks& written) {
        if (list.empty()) {
            findings_.Add(at, std::string("empty: ") + when + ", the player gets \"" + QXAdsManager::kNoRewardedVideo +
                                  "\" instead of a video");
            return;
        }
        // True once a network reached so far has its identifiers. If the list stops early, this
        // tells whether a video can still play from the part before the stop.
        bool canShow = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const AdNetworkName network = list[i];
            if (QXAdsManager::RewardedShowFor(network)) {
                uses_[network].rewarded.push_back(name);
                canShow = canShow || HasIdentifier(network, AdFormat::Rewarded);
                continue;
            }
            // The first network that cannot serve ends the list. For a list of Unity, QXAds, Admob
            // where Unity is served and has its identifiers, the finding sits at index 1 and says
            // Admob is never tried, without adding that no video plays. Admob is not recorded in
            // `uses_` for this placeholder.
            const std::string stop = ElementName(written, i, network);
            std::string reason = network == AdNetworkName::QXADS      ? "QXAds serves no rewarded video"
                                 : network == AdNetworkName::APPLOVIN ? "nothing serves Applovin"
                                                                      : stop + " is no network";
            std::vector<std::string> rest;
            for (std::size_t j = i + 1; j < list.size(); ++j) rest.push_back(ElementName(written, j, list[j]));
            findings_.Add(PointerChild(at, i), "rewarded list of " + name + " stops at " + stop + ": " + reason +
                                                   NeverTried(rest) +
                                                   (canShow ? "" : std::string("; no rewarded video plays ") + when));
            // Leaves before the closing check, because the finding above has already said when no
            // video plays.
            return;
        }
        if (!canShow)
            findings_.Add(at, std::string("no network in this list can play a rewarded video: ") + when +
                                  ", the player gets \"" + QXAdsManager::kNoRewardedVideo + "\" instead of a video");
    }

    // Entries of placeholders the game asks for from the other table.
    void Misplaced(bool rewarded) {
        const std::vector<PlaceHolder>& table = Table(rewarded);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const PlaceholderAsk* ask = FindGamePlaceholder(table[i]._placeholderName);
            // Entries the game never asks for are left alone, as are those in the right table.
            // RewardedLocation1 under Interstitial is reported, since its ask is for a rewarded
            // video.
            if (!ask || ask->rewarded == rewarded) continue;
            findings_.Add(PointerChild(TablePointer(rewarded), EntryName(rewarded, i)),
                          std::string("the game asks for ") + EnumName(ask->name) + " only for " +
                              (ask->rewarded ? "a rewarded video (the Rewarded table)"
                                             : "an interstitial (the Interstitial table)") +
                              ": this entry is never used");
        }
    }

    // Goes by identifier, not by network: a network with separate identifiers per format has
    // several rows, and each collects only the places whose format it serves.
    void Identifiers() {
        const std::string ids = platform::Pointer({QXConstants::KEY_AdIDs});
        for (const NetworkIdentifier& need : kNetworkIdentifiers) {
            const std::optional<std::string>& value = config_._qXAdNetworkIDS.*need.field;
            const std::string at = PointerChild(ids, need.key);
            // A network no list reached gets an empty `Uses` here, so its `where` stays empty.
            const Uses& use = uses_[need.network];
            std::vector<std::string> where;
            if (use.banner && need.Serves(AdFormat::Banner)) where.push_back("the banner");
            if (need.Serves(AdFormat::Interstitial))
                where.insert(where.end(), use.interstitial.begin(), use.interstitial.end());
            if (need.Serves(AdFormat::Rewarded))
                where.insert(where.end(), use.rewarded.begin(), use.rewarded.end());
            if (IsMissing(value)) {
                // A missing identifier matters only if some place needs it. With no such place, an
                // absent one is passed over, while one written as "" is still reported because the
                // game treats it as missing.
                if (!where.empty())
                    findings_.Add(at, std::string(value ? "\"\"" : "missing") + ": " + need.effect + " (\"" +
                                          need.LineSeen() + "\"), though the document asks for it at " +
                                          JoinNames(where));
                else if (value)
                    findings_.Add(at, "\"\": an empty identifier, which the game treats as missing");
                continue;
            }
            // From here the value is set and not empty. Neither test-identifier check looks at
            // `where`, so they also cover networks that no list reaches.
            if (!config_._TestMode && TestIdentifiers::IsTestIdentifier(*value))
                findings_.Add(at, QuoteJson(*value) +
                                      " is a test identifier and TestMode is off: players get test ads, which earn "
                                      "nothing");
            // Test mode puts Audience Network's test prefix before the
            // placement as written, prefixed or not.
            if (config_._TestMode && need.network == AdNetworkName::FACEBOOK &&
                !TestIdentifiers::FBTestType(*value).empty())
                findings_.Add(at, QuoteJson(*value) + " already starts with the test-ad type " +
                                      QuoteJson(std::string(TestIdentifiers::FBTestType(*value))) +
                                      ", and TestMode adds one: the game asks for " +
                                      QuoteJson(TestIdentifiers::FBTestModePlacement(
                                          *value, need.format == AdFormat::Banner)) +
                                      "; write the placement without a prefix");
        }
    }

    const MediationDocument& document_;
    const Config& config_;
    platform::Findings& findings_;
    // Filled by the banner and placeholder checks, read by `Identifiers`.
    std::map<AdNetworkName, Uses> uses_;
};

}  // namespace

void AuditMediation(const MediationDocument& document, const Config& config, platform::Findings& findings) {
    Audit(document, config, findings).Run();
}

}  // namespace ads
