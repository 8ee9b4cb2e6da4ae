/*
 * Gets the mediation document, parses it and fills the four configuration fields of a manager or
 * of a plain config. A download takes the request sent early, or sends a new one, and passes its
 * body through Parse to Read; without a server or a good answer it hands over to the manager's own
 * file read. Read fixes the order of the sections, and Rules decides how a single value reads and
 * what is logged or noted about it. Fields are written as the read goes, so a read that ends early
 * keeps what it has written, and only a complete one raises the notification.
 */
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
#include "platform/json/findings.h"
#include "platform/net/web_request.h"

namespace ads {
namespace {

using analytics::QXLogsManager;

// Also quoted inside the findings, so that a finding shows the same words the game logs.
constexpr const char* kFormatError = "Error in json response format";

std::string BaseUrlFromSettings() {
    std::string server = platform::Application::settings().adsServer;
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server.empty() ? std::string() : server + "/AdsMediation/";
}

using Kind = MediationDocument::Kind;
using Type = MediationDocument::Type;
using platform::PointerChild;
using platform::QuoteJson;

// Equal lengths are checked first, which keeps b[i] in range. The casts matter because
// std::tolower is undefined for a negative char, which bytes above 127 can be.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The result is a view into the caller's text and must not outlive it. A text of nothing but
// blanks gives an empty view.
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
    // Tests the untrimmed text, so " " is true while "" is false. The number 0 reads by its text
    // "0" and is therefore true as well.
    return !v.text.empty();
}

const char* TypeName(Type type) {
    switch (type) {
        case Type::Null: return "null";
        case Type::String: return "a text";
        case Type::Boolean: return "a boolean";
        case Type::Number: return "a number";
        case Type::Object: return "an object";
        case Type::List: return "a list";
    }
    // Reached only by a value outside the cases above. The switch has no default, which lets a
    // compiler warn when a new Type is not handled.
    return "a value";
}

// A value as the document wrote it, for a message.
std::string Shown(const MediationDocument::Value& v) {
    switch (v.type) {
        case Type::String: return QuoteJson(v.text);
        case Type::Boolean:
        case Type::Number: return v.text;
        // Type::Null covers both a written null and a member that is not there; Present() tells
        // them apart.
        case Type::Null: return v.Present() ? "null" : "missing";
        default: return TypeName(v.type);
    }
}

// How a flag reads when it is written as anything but a boolean or the
// words true and false; empty when it is written plainly.
std::string FlagNote(const MediationDocument::Value& v) {
    // An absent flag and a real boolean need no explanation. A number does: 0 gives "0 reads as
    // true", followed by the rule.
    if (!v.Present() || v.type == Type::Boolean) return {};
    if (v.type == Type::String) {
        const std::string_view word = Trim(v.text);
        if (EqualsIgnoreCase(word, "true") || EqualsIgnoreCase(word, "false")) return {};
    }
    return Shown(v) + " reads as " + (ReadFlag(v) ? "true" : "false") +
           " (a flag is false only when it is false, the text \"false\" or an empty text)";
}

// NoneNote lists these six entries by index and spells the names out again in its message, so a
// new network has to be added in all three places.
constexpr std::string_view kNetworkTexts[] = {QXConstants::KEY_Admob,    QXConstants::KEY_Unity,
                                              QXConstants::KEY_QXAds,    QXConstants::KEY_Applovin,
                                              QXConstants::KEY_Facebook, QXConstants::KEY_IronSource};

// Why a list element reads as NONE.
std::string NoneNote(const std::optional<std::string>& text, Type type) {
    // The causes are told apart from the coarsest to the finest: not a text at all, a text near no
    // known name, a name that differs only in letter case, and last a likely misspelling.
    if (type != Type::String || !text) return std::string(TypeName(type)) + " where a network name belongs reads as NONE";
    std::string note = QuoteJson(*text) + " reads as NONE";
    const std::string near = platform::ClosestName(*text, {kNetworkTexts[0], kNetworkTexts[1], kNetworkTexts[2],
                                                           kNetworkTexts[3], kNetworkTexts[4], kNetworkTexts[5]});
    if (near.empty()) return note + " (the network names are Admob, Unity, QXAds, Applovin, Facebook, IronSource)";
    // This test must come before the general suggestion: for "admob" with "Admob" as the closest
    // name, the useful hint is the letter case and not the spelling.
    if (EqualsIgnoreCase(near, *text)) return note + " (network names are case-sensitive: " + QuoteJson(near) + ")";
    return note + " (did you mean " + QuoteJson(near) + "?)";
}

// The document is read section by section; a section of the wrong kind
// abandons the read where it is, with one error line naming it. Each rule
// that reads a value otherwise than it is written also says so in
// `findings`, when there are any.
class Rules {
public:
    // `findings` may be null, which turns every note off. `log` works separately: a download logs
    // without findings, and ReadDocument does the reverse.
    Rules(AdMediationServerController* controller, bool log, platform::Findings* findings)
        : controller_(controller), log_(log), findings_(findings) {}

    // Does nothing without a findings list, so callers may call it freely. Those that would have
    // to build a message or pointer first test findings_ themselves to spare the work.
    void Note(const std::string& pointer, const std::string& message) const {
        if (findings_) findings_->Add(pointer, message);
    }

    // Anything but an object fails here, Absent included. Callers for which a missing section is
    // acceptable must handle Absent before they call.
    bool Section(Kind kind, const std::string& path, const std::string& pointer) const {
        if (kind == Kind::Object) return true;
        Abandon(path, pointer, kind, "an object");
        return false;
    }

    bool Flag(const MediationDocument::Value& v, const std::string& pointer) const {
        // The note is a side effect only. The returned value comes from ReadFlag in both cases, so
        // a read with findings decides exactly as the game does.
        if (findings_)
            if (std::string note = FlagNote(v); !note.empty()) Note(pointer, note);
        return ReadFlag(v);
    }

    /// A text member: its text; a number or boolean reads by its text, an
    /// object or a list as the empty text.
    std::optional<std::string> Text(const MediationDocument::Value& v, const std::string& pointer) const {
        // Reports the conversion but does not refuse the value: the read goes on with whatever
        // Text() gives.
        if (findings_ && v.Present() && v.type != Type::String)
            Note(pointer, std::string(TypeName(v.type)) + " where a text belongs reads as " + QuoteJson(v.text));
        return v.Text();
    }

    /// "Network": the elements in order, each converted; absent: empty.
    bool Networks(const MediationDocument::Networks& n, const std::string& path, const std::string& pointer,
                  std::vector<AdNetworkName>& out) const {
        // Cleared before the kind is looked at, so a wrong kind leaves an empty list and not the
        // previous content.
        out.clear();
        if (n.kind == Kind::Absent) return true;
        if (n.kind != Kind::List) {
            Abandon(path, pointer, n.kind, "a list");
            return false;
        }
        out.reserve(n.elements.size());
        for (size_t i = 0; i < n.elements.size(); ++i) {
            // An unknown name stays in the list as NONE and is not skipped, so index i in `out` is
            // still element i of the document, which the pointer of the note relies on.
            out.push_back(QXUtils::GetNetworkNameEnumFromString(n.elements[i]));
            if (findings_ && out.back() == AdNetworkName::NONE)
                Note(PointerChild(pointer, i), NoneNote(n.elements[i], i < n.types.size() ? n.types[i] : Type::Null));
        }
        return true;
    }

    /// "<section>"/"placeholder": one entry per member, in document order.
    bool Table(const MediationDocument::Table& section, const std::string& path, const std::string& pointer,
               std::optional<std::vector<PlaceHolder>>& table) const {
        // A missing section succeeds with a table that exists and is empty. A section of the wrong
        // kind returns below before the table is touched.
        if (section.kind == Kind::Absent) {
            table.emplace();
            return true;
        }
        if (!Section(section.kind, path, pointer)) return false;
        const std::string at = path + "/" + QXConstants::KEY_placeholder;
        // Pointers are built only for findings. Without a list they stay empty, which is harmless
        // because Note then ignores them.
        const std::string atPointer = findings_ ? PointerChild(pointer, QXConstants::KEY_placeholder) : std::string();
        if (section.placeholderKind == Kind::Absent) {
            table.emplace();
            return true;
        }
        if (!Section(section.placeholderKind, at, atPointer)) return false;
        // All entries are made at once and filled in order. If member 1 of 3 ends the read, entry
        // 0 is complete, entry 1 has its name and an empty network list, and entry 2 is still as
        // constructed.
        table.emplace(section.placeholders.size());
        for (size_t i = 0; i < section.placeholders.size(); ++i) {
            const MediationDocument::Placeholder& member = section.placeholders[i];
            PlaceHolder& entry = (*table)[i];
            const std::string memberPointer = findings_ ? PointerChild(atPointer, member.name) : std::string();
            entry._placeholderName = QXUtils::GetPlaceholderNameEnumFromString(member.name);
            if (findings_ && entry._placeholderName == PlaceholderName::NONE) Note(memberPointer, UnknownPlaceholder(member.name));
            // Set before the member's kind is checked, so an entry without networks holds an empty
            // list and not an unset one. The calls to Networks below dereference it.
            entry._adNetworkName.emplace();
            if (member.kind == Kind::Absent) continue;
            // Paths are spelt out only for an error line.
            if (member.kind != Kind::Object)
                return Section(member.kind, at + "/" + member.name, memberPointer);
            const std::string networkPointer =
                findings_ ? PointerChild(memberPointer, QXConstants::KEY_Network) : std::string();
            // Networks returns false for certain in this branch. It is called for its error line,
            // and only here is the full path put together.
            if (member.network.kind != Kind::Absent && member.network.kind != Kind::List)
                return Networks(member.network, at + "/" + member.name + "/" + QXConstants::KEY_Network, networkPointer,
                                *entry._adNetworkName);
            // Only an absent network or a list gets this far, and Networks accepts both. That is
            // why its result is not checked and the path can be left empty.
            Networks(member.network, {}, networkPointer, *entry._adNetworkName);
        }
        return true;
    }

private:
    static std::string UnknownPlaceholder(const std::string& name) {
        std::vector<std::string> names;
        // Relies on the enumerators running without gaps from 0 to RewardedLocation3. A name added
        // after that one would not be suggested until this bound moves.
        for (int v = 0; v <= static_cast<int>(PlaceholderName::RewardedLocation3); ++v)
            names.emplace_back(EnumName(static_cast<PlaceholderName>(v)));
        std::string note = QuoteJson(name) + " is no placeholder name: its entry reads as NONE, which the game never asks for";
        const std::string near = platform::ClosestName(name, names);
        if (near.empty()) return note;
        if (EqualsIgnoreCase(near, name)) return note + " (placeholder names are case-sensitive: " + QuoteJson(near) + ")";
        return note + " (did you mean " + QuoteJson(near) + "?)";
    }

    // Only reports; the stop itself comes from the callers, which return false or Abandoned up to
    // Read. `path` is used for the log line and `pointer` for the finding.
    void Abandon(const std::string& path, const std::string& pointer, Kind found, const char* kind) const {
        if (log_)
            QXLogsManager::DebugLogError(controller_, std::string(kFormatError) + ": \"" + path + "\" is not " + kind +
                                                          "; the rest of the document is not read");
        // Any kind other than an object or a list is worded as a single value. An absent section
        // does not get here, since the callers deal with it first.
        const char* was = found == Kind::Object ? "an object" : found == Kind::List ? "a list" : "a single value";
        Note(pointer, std::string(was) + " where " + kind + " belongs: the game stops reading here (\"" + kFormatError +
                          "\"), so no ad network starts and no ad shows");
    }

    // Used only as the sender of the log lines.
    AdMediationServerController* controller_;
    bool log_;
    platform::Findings* findings_;
};

}  // namespace

AdMediationServerController* AdMediationServerController::Instance() {
    if (!_instance) {
        _instance.reset(new AdMediationServerController());
        // The setting is read once, when the controller is made. A later change of it does not
        // reach baseURL.
        _instance->baseURL = BaseUrlFromSettings();
    }
    return _instance.get();
}

// Used for the early request and for the one sent late, so both have the same limit of 8 << 20 =
// 8388608 bytes.
platform::WebRequestOptions AdMediationServerController::RequestOptions() {
    platform::WebRequestOptions options = platform::WebRequest::Defaults();
    options.maxBodyBytes = kMaxDocumentBytes;
    return options;
}

void AdMediationServerController::BeginDownload(QXAdsManager* qXAdsManager) {
    if (!qXAdsManager || baseURL.empty()) return;
    // The address has to match the one DownloadAdsData builds, because that is what it passes to
    // Take together with the manager.
    begun_.Send(baseURL + platform::Application::identifier() + ".json", RequestOptions(), qXAdsManager);
}

void AdMediationServerController::ForgetDownload(QXAdsManager* qXAdsManager) { begun_.Drop(qXAdsManager); }

void AdMediationServerController::DownloadAdsData(QXAdsManager* qXAdsManager) {
    if (!qXAdsManager) return;
    packagesURL = platform::Application::identifier() + ".json";
    // Null when no matching request was begun; a new one is then sent further down, after the
    // check for a server.
    std::shared_ptr<platform::WebRequest> www = begun_.Take(baseURL + packagesURL, qXAdsManager);
    if (baseURL.empty()) {
        // Nothing to ask (the default set-up): the built-in copy at once.
        QXLogsManager::DebugLog(this, "No ads server is configured; reading the built-in " +
                                          std::string(QXConstants::FILE_PATH_ADSDATA));
        qXAdsManager->ReadJsonAdsDataFromFile();
        return;
    }
    if (!www) www = platform::WebRequest::Get(baseURL + packagesURL, RequestOptions());
    // The request is moved into the manager and replaced by the one it returns. Only the returned
    // one may be used from here on.
    www = qXAdsManager->GetAdsJson(std::move(www));
    // Both failure branches end in the built-in copy. A protocol error also logs which package was
    // asked for; the default takes every other result, such as a network error.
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
    // Bound by reference, so `www` has to stay alive until the body has been saved at the end.
    const std::string& body = www->Text();
    QXLogsManager::DebugLog(qXAdsManager->gameObject(), "AllDataJson: " + body);
    // The document is an object; anything else (a list, a bare value) is no
    // mediation document either.
    MediationDocument document;
    // A body that arrived but does not parse ends the download here: no field is changed, nothing
    // is saved and the built-in copy is not asked for.
    if (!MediationDocument::Parse(body, document)) {
        QXLogsManager::DebugLogError(qXAdsManager->gameObject(), kFormatError);
        return;
    }
    populateQXAdsParamsFromResponse(document, qXAdsManager);
    // Saved whatever the read came to, as its end is not passed back: a document that turns ads
    // off or is abandoned half-way is stored too.
    qXAdsManager->SaveAdsDataToFile(body);
}

void AdMediationServerController::populateQXAdsParamsFromFile(const std::string& jsonAdsDataString,
                                                             QXAdsManager* qXAdsManager) {
    // The check belongs here because both functions called below dereference the manager without
    // testing it.
    if (!qXAdsManager) return;
    MediationDocument document;
    if (MediationDocument::Parse(jsonAdsDataString, document))
        populateQXAdsParamsFromResponse(document, qXAdsManager);
    else
        populateQXAdsParamsEmpty(qXAdsManager);
}

void AdMediationServerController::populateQXAdsParamsFromResponse(const MediationDocument& responseDic,
                                                                  QXAdsManager* qXAdsManager) {
    // The read comes first in the condition, so it runs even when nobody has subscribed.
    if (Read(responseDic, *qXAdsManager, true, nullptr) == ReadEnd::Complete &&
        onPopulateQXAdsParmsCallback.HasSubscribers())
        onPopulateQXAdsParmsCallback.Raise();
}

AdMediationServerController::ReadEnd AdMediationServerController::ReadDocument(const MediationDocument& document,
                                                                               MediationConfig& config,
                                                                               platform::Findings* findings) {
    return Read(document, config, false, findings);
}

// `m` is the manager or a config: both have the four fields by name.
template <class Target>
AdMediationServerController::ReadEnd AdMediationServerController::Read(const MediationDocument& responseDic, Target& m,
                                                                       bool log, platform::Findings* findings) {
    const Rules read(this, log, findings);
    using platform::Pointer;

    const std::string allEnabledPointer = Pointer({QXConstants::KEY_AllEnabled});
    // Uses the plain ReadFlag because the off case words its own finding. Going through read.Flag
    // here as well would note an oddly written flag twice.
    if (!ReadFlag(responseDic.allEnabled)) {
        if (log) QXLogsManager::DebugLog(&m, "Ads are Disabled From Server Side");
        if (findings) {
            // FlagNote is empty for a plainly written or missing flag, and Shown fills in. A
            // document without the member gives "missing: ads are off for every player (the game
            // reads no further)".
            const std::string note = FlagNote(responseDic.allEnabled);
            read.Note(allEnabledPointer, (note.empty() ? Shown(responseDic.allEnabled) : note) +
                                             ": ads are off for every player (the game reads no further)");
        }
        // No field of `m` has been written yet, so it keeps the values it came with.
        return ReadEnd::AdsOff;
    }
    // The result is known to be true; the call is for its note, as when "yes" was written for
    // true.
    read.Flag(responseDic.allEnabled, allEnabledPointer);
    m._AllEnabled = true;
    if (log) QXLogsManager::DebugLog(&m, "Ads are enabled From Server Side");

    // Without the member, _TestMode keeps its value from before this read.
    if (responseDic.testMode.Present())
        m._TestMode = read.Flag(responseDic.testMode, Pointer({QXConstants::KEY_TestMode}));

    const std::string idsPointer = Pointer({QXConstants::KEY_AdIDs});
    if (responseDic.adIdsKind != Kind::Absent) {
        // Cleared before the kind check, so identifiers of an earlier document are not mixed with
        // these. A section of the wrong kind therefore leaves blank identifiers, while a missing
        // one keeps the old.
        m._qXAdNetworkIDS = QXAdNetworkIDS{};
        if (!read.Section(responseDic.adIdsKind, QXConstants::KEY_AdIDs, idsPointer))
            return ReadEnd::Abandoned;
        QXAdNetworkIDS& id = m._qXAdNetworkIDS;
        // Goes by the same index as kKeys below and responseDic.ids: 4 is the Unity application
        // identifier in each. A change of order in one must be made in the others, or identifiers
        // land in the wrong fields.
        std::optional<std::string>* fields[9] = {&id._admobAppID, &id._admobBannerID, &id._admobInterstitialID,
                                                 &id._admobRewardedID, &id._unityAppID, &id._fbBannerID,
                                                 &id._fbInterID, &id._fbRewardedID, &id._ISAPPID};
        static constexpr const char* kKeys[9] = {
            QXConstants::KEY_AdmobAppID, QXConstants::KEY_AdmobBannerID, QXConstants::KEY_AdmobInterstitialID,
            QXConstants::KEY_AdmobRewardedID, QXConstants::KEY_UnityAppID, QXConstants::KEY_FBBannerID,
            QXConstants::KEY_FBInterID, QXConstants::KEY_FBRewardedID, QXConstants::KEY_ISAPPID};
        for (int i = 0; i < 9; ++i)
            *fields[i] = read.Text(responseDic.ids[i], findings ? PointerChild(idsPointer, kKeys[i]) : std::string());
    } else {
        // Unlike a section of the wrong kind, missing identifiers do not end the read; it goes on
        // with the ad types.
        if (log) QXLogsManager::DebugLogError(this, kFormatError);
        read.Note(idsPointer, std::string("missing: the game logs \"") + kFormatError +
                                  "\" and starts the networks with the identifiers it already holds (none, unless "
                                  "an earlier document gave some)");
    }

    const std::string adTypePointer = Pointer({QXConstants::KEY_ADTYPE});
    if (responseDic.adTypeKind == Kind::Absent) {
        read.Note(adTypePointer, "missing: ads count as on, but no ad network starts: no banner and no full-screen ad");
        // Comes before _qXAdType is replaced, so the earlier ad types stay, while _AllEnabled is
        // already true.
        return ReadEnd::NoAdType;
    }
    // The new records are in place before their sections are read: a read
    // abandoned half-way leaves what it had replaced.
    m._qXAdType = QXAdType{};
    if (!read.Section(responseDic.adTypeKind, QXConstants::KEY_ADTYPE, adTypePointer))
        return ReadEnd::Abandoned;

    QXBannerMediation& banner = m._qXAdType._qXBannerMediation;
    const std::string bannerPath = std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_BanerAd;
    const std::string bannerPointer = PointerChild(adTypePointer, QXConstants::KEY_BanerAd);
    // These values stand when the document has no banner section. The network list must be set
    // here in any case, because the read below dereferences it.
    banner._position = BannerPosition::Top;
    banner._size = QXUtils::GetBannerSizeEnumFromString(std::nullopt);
    banner._adNetworkName.emplace();
    if (responseDic.bannerKind != Kind::Absent) {
        if (!read.Section(responseDic.bannerKind, bannerPath, bannerPointer))
            return ReadEnd::Abandoned;
        banner._isEnabled = read.Flag(responseDic.bannerEnabled, PointerChild(bannerPointer, QXConstants::KEY_Enabled));
        const std::string positionPointer = PointerChild(bannerPointer, QXConstants::KEY_Position);
        // A missing position stays an unset optional, so the conversion can tell it from an
        // unknown text, which gives Top.
        const std::optional<std::string> position = read.Text(responseDic.bannerPosition, positionPointer);
        banner._position = QXUtils::GetBannerPositionEnumFromString(position);
        // Top is both a real choice and the fallback, so the text decides: "TopCentre" passes
        // without a note, an unknown "Middle" is noted, and a missing position is not.
        if (position && *position != QXConstants::KEY_BannerPos_TopCentre && banner._position == BannerPosition::Top)
            read.Note(positionPointer, QuoteJson(*position) +
                                           " reads as TopCentre: the banner sits at the top centre (the positions are "
                                           "TopCentre, TopLeft, TopRight, BottomCentre, BottomLeft, BottomRight)");
        const std::string sizePointer = PointerChild(bannerPointer, QXConstants::KEY_Size);
        const std::optional<std::string> size = read.Text(responseDic.bannerSize, sizePointer);
        banner._size = QXUtils::GetBannerSizeEnumFromString(size);
        // Only this text is read as it is written. Any other, even a real size name such as
        // "Leaderboard", is noted because the banner keeps the standard size.
        if (size && *size != QXConstants::KEY_BannerSize_Banner)
            read.Note(sizePointer, QuoteJson(*size) + " reads as Banner: every banner shows at the standard size");
        if (!read.Networks(responseDic.bannerNetwork, bannerPath + "/" + QXConstants::KEY_Network,
                           PointerChild(bannerPointer, QXConstants::KEY_Network), *banner._adNetworkName))
            return ReadEnd::Abandoned;
    }

    // Read before the rewarded section, so a fault here leaves the rewarded record as QXAdType{}
    // made it, even if that section is well formed.
    if (!read.Table(responseDic.interstitial, std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_Interstitial,
                    PointerChild(adTypePointer, QXConstants::KEY_Interstitial),
                    m._qXAdType._qXInterstitialMediation._placeHolder))
        return ReadEnd::Abandoned;
    if (!read.Table(responseDic.rewarded, std::string(QXConstants::KEY_ADTYPE) + "/" + QXConstants::KEY_Rewarded,
                    PointerChild(adTypePointer, QXConstants::KEY_Rewarded),
                    m._qXAdType._qXRewardedMediation._placeHolder))
        return ReadEnd::Abandoned;
    return ReadEnd::Complete;
}

// Needs a manager that is not null, and raises no notification. The AdMob and Unity identifiers
// become empty texts that are set; the Facebook and ironSource ones stay as QXAdNetworkIDS{} makes
// them.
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
