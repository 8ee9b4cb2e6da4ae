/*
 * Tells which kind of document a text is and judges it by running the game's own reader for that
 * kind, so that the findings say what the game would do. LintFile reads the file, takes the
 * caller's kind or has DetectKind find one from the member names or the file's place, and passes
 * text and kind to lint(). That checks the download limit first and then calls one judging
 * function, which hands a collector to the reader and returns what was gathered. A file that
 * cannot be judged comes back with the reason in its report.
 */
#include "app/lint/lint.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <regex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "ads/AdMediationServerController.h"
#include "ads/CrossPromotionServerController.h"
#include "ads/MediationAudit.h"
#include "ads/MediationDocument.h"
#include "ads/QXConstants.h"
#include "analytics/QXAnalyticConstants.h"
#include "analytics/QXAnalyticsServerController.h"
#include "app/cli.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/core/regular_file.h"
#include "platform/json/json.h"
#include "platform/net/web_request.h"
#include "platform/resources/resources.h"
#include "scenes/level_file.h"

namespace app::lint {
namespace {

using platform::Finding;
using platform::Findings;

// Indexed by the numeric value of Kind: KindName looks a name up and KindFromName casts the index
// back, so the order here must be that of the enumerators.
constexpr std::array<const char*, 6> kKindNames = {"mediation", "analytics", "crosspromo", "level", "sandbox", "settings"};

// The top-level members that say which document a text is.
struct Vocabulary {
    Kind kind;
    std::vector<std::string_view> keys;
};

// No name stands in two of these lists, so a document is tied between kinds only when it mixes
// members of both.
const std::vector<Vocabulary>& Vocabularies() {
    static const std::vector<Vocabulary> kAll = {
        {Kind::Mediation, {"AllEnabled", "TestMode", "AdIDs", "AdType"}},
        {Kind::Analytics, {"AnalyticsEnabled", "DebugMode", "AnalyticsIDs"}},
        {Kind::CrossPromo, {"Group1", "Group2", "Group3", "Group4", "Group5"}},
        {Kind::Level,
         {"levelthing", "botBudgetSeconds", "UseTutorial", "VehicleDriveActive", "KillEnemy", "CVehicle", "trafficMix",
          "useTime", "useObjective", "Enemies"}},
        {Kind::Sandbox, {"seed", "default", "AdMob", "UnityAds", "AudienceNetwork", "IronSource"}},
        {Kind::Settings,
         {"packageId", "adsServer", "analyticsServer", "crossPromoServer", "dataDir", "logFile", "requestTimeoutMs",
          "connectTimeoutMs", "analyticsCollector"}},
    };
    return kAll;
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
// tolower needs the unsigned cast, being undefined for most negative values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Used when the members do not decide. The folder goes before the name, so
// AdsMediation/MoreApps.json is taken as mediation. The pattern must match the whole name:
// level_12.json does, level_.json does not. Sandbox and settings files have no place of their own
// and get nothing.
std::optional<Kind> KindFromPlace(const std::string& fileName) {
    const std::string path = std::filesystem::path(fileName).generic_string();
    const std::string name = std::filesystem::path(fileName).filename().string();
    if (path.find("AdsMediation/") != std::string::npos) return Kind::Mediation;
    if (path.find("QXAnalytics/") != std::string::npos) return Kind::Analytics;
    if (name == "MoreApps.json") return Kind::CrossPromo;
    static const std::regex kLevel(R"(level_\d+\.json)");
    if (std::regex_match(name, kLevel)) return Kind::Level;
    return std::nullopt;
}

// What the game does with a server document larger than it downloads: the
// transfer ends as a network error and the game goes on without it.
std::optional<Finding> OverDownloadLimit(std::string_view text, Kind kind) {
    std::size_t limit = 0;
    std::string instead;
    switch (kind) {
        case Kind::Mediation: {
            limit = ads::AdMediationServerController::kMaxDocumentBytes;
            const std::optional<std::string> builtIn = platform::Resources::LoadText(ads::QXConstants::FILE_PATH_ADSDATA);
            ads::MediationDocument document;
            // Stays false unless the built-in file is found, parses and is read to its end, so the
            // finding can say whether ads would still be on.
            bool on = false;
            if (builtIn && ads::MediationDocument::Parse(*builtIn, document)) {
                ads::AdMediationServerController::MediationConfig config;
                on = ads::AdMediationServerController::Instance()->ReadDocument(document, config, nullptr) ==
                     ads::AdMediationServerController::ReadEnd::Complete;
            }
            instead = std::string("reads its built-in ") + ads::QXConstants::FILE_PATH_ADSDATA + " instead (ads " +
                      (on ? "on" : "off") + ")";
            break;
        }
        case Kind::Analytics: {
            limit = analytics::QXAnalyticsServerController::kMaxDocumentBytes;
            const std::optional<std::string> builtIn =
                platform::Resources::LoadText(analytics::QXAnalyticConstants::FILE_PATH_AnalyticData);
            const platform::JsonDocument document = platform::JsonDocument::Parse(builtIn.value_or(""));
            analytics::QXAnalyticsServerController::QXAnalyticsConfig config;
            // A document that did not parse is not read, as the left side decides first; analytics
            // then count as off.
            const bool on = document.IsValid() &&
                            analytics::QXAnalyticsServerController::Instance().ReadConfiguration(document.Root(), config,
                                                                                                 nullptr);
            instead = std::string("applies its built-in ") + analytics::QXAnalyticConstants::FILE_PATH_AnalyticData +
                      " instead (analytics " + (on ? "on" : "off") + ")";
            break;
        }
        case Kind::CrossPromo:
            limit = ads::CrossPromotionServerController::kMaxDownloadBytes;
            instead = "promotes nothing: no icon, no QXAds interstitial";
            break;
        default: return std::nullopt;
    }
    // A document of exactly the limit passes; one byte more gives the finding.
    if (text.size() <= limit) return std::nullopt;
    return Finding{"", "the document is " + std::to_string(text.size()) + " bytes, more than the " +
                           std::to_string(limit) + " the game downloads: the game logs \"" +
                           platform::WebRequest::BodyLimitError(limit) + "\" and " + instead};
}

std::vector<Finding> Mediation(std::string_view text) {
    Findings found;
    ads::MediationDocument document;
    std::string error;
    if (!ads::MediationDocument::Parse(text, document, &error, &found)) {
        found.Add("", "not a mediation document (" + error +
                          "): the game logs \"Error in json response format\", and ads stay off for the run");
        return found.All();
    }
    ads::AdMediationServerController* controller = ads::AdMediationServerController::Instance();
    ads::AdMediationServerController::MediationConfig config;
    auto end = controller->ReadDocument(document, config, &found);
    if (end == ads::AdMediationServerController::ReadEnd::AdsOff) {
        // The game reads no further; the rest is judged as it will read once
        // ads are switched on.
        ads::MediationDocument on = document;
        // Only a copy is changed, so the audit below still gets the document as the file has it.
        on.allEnabled = {ads::MediationDocument::Kind::Scalar, ads::MediationDocument::Type::Boolean, "true"};
        // Collected apart, because what the second reading says of /AllEnabled concerns the value
        // put in above and not the file's.
        Findings rest;
        // Cleared so that nothing from the reading that stopped early stays in what the audit
        // sees.
        config = {};
        end = controller->ReadDocument(on, config, &rest);
        for (const Finding& f : rest.All())
            if (f.pointer != "/AllEnabled") found.Add(f.pointer, f.message);
    }
    // The audit needs a configuration read to its end, by the first reading or the second; with
    // any other end it is skipped.
    if (end == ads::AdMediationServerController::ReadEnd::Complete) ads::AuditMediation(document, config, found);
    return found.All();
}

// The document, each member name it repeats in `found`; when it is not
// JSON, nothing, and a finding saying what the game does then.
std::optional<platform::JsonDocument> Json(std::string_view text, Findings& found, const char* gameDoes) {
    platform::JsonDocument document = platform::JsonDocument::Parse(text, &found);
    if (document.IsValid()) return document;
    found.Add("", "not JSON (" + document.Error() + "): " + gameDoes);
    return std::nullopt;
}

std::vector<Finding> Analytics(std::string_view text) {
    Findings found;
    if (const auto document = Json(text, found,
                                   "the game logs \"Error in json response format\", and analytics stay as the game "
                                   "was built (off)")) {
        analytics::QXAnalyticsServerController::QXAnalyticsConfig config;
        analytics::QXAnalyticsServerController::Instance().ReadConfiguration(document->Root(), config, &found);
    }
    return found.All();
}

// Judges the list alone. The pictures it asks for are looked at only when a maker's folder is
// linted, by CheckPictures.
std::vector<Finding> CrossPromo(std::string_view text) {
    Findings found;
    if (const auto document =
            Json(text, found, "the game promotes nothing, without a word in the log: no icon, no QXAds interstitial"))
        ads::CrossPromotionServerController::ReadPromotionList(*document, found);
    return found.All();
}

std::vector<Finding> Level(std::string_view text) {
    Findings repeated;
    std::vector<scenes::LevelDiagnostic> diagnostics;
    scenes::ParseLevelFile(text, "level", diagnostics, &repeated);
    // Repeated names come first and the reader's diagnostics after them, so the findings need not
    // follow the order of the file.
    std::vector<Finding> out = repeated.All();
    for (const scenes::LevelDiagnostic& d : diagnostics) out.push_back({d.pointer, d.why});
    return out;
}

std::vector<Finding> Sandbox(std::string_view text) {
    Findings found;
    std::string error;
    platform::adclients::SandboxConfig::Parse(text, &error, &found);
    return found.All();
}

std::vector<Finding> Settings(std::string_view text) {
    Findings found;
    // Filled by the reader and then dropped; only the findings leave this function.
    platform::Settings settings;
    ReadSettingsText(std::string(text), "settings file", settings, &found);
    return found.All();
}

}  // namespace

const char* KindName(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// The match is exact, case included; an unknown name gives nothing, which the command line turns
// into exit code 2.
std::optional<Kind> KindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (name == kKindNames[i]) return static_cast<Kind>(i);
    return std::nullopt;
}

std::optional<Kind> DetectKind(std::string_view text, const std::string& fileName) {
    // With exceptions switched off, text that is not JSON comes back as discarded, and the file's
    // place decides instead.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_discarded() && doc.is_object()) {
        std::optional<Kind> best;
        int bestCount = 0;
        bool tie = false;
        // The members TestMode, AdIDs and seed give mediation 2 and sandbox 1, so mediation wins;
        // TestMode and seed alone give 1 each, a tie, and the place decides. A later kind with a
        // higher count clears an earlier tie.
        for (const Vocabulary& v : Vocabularies()) {
            int count = 0;
            for (const auto& [key, value] : doc.items())
                for (std::string_view k : v.keys)
                    if (EqualsIgnoreCase(key, k)) ++count;
            if (count > bestCount) {
                best = v.kind;
                bestCount = count;
                tie = false;
            } else if (count == bestCount && count > 0) {
                tie = true;
            }
        }
        if (best && !tie) return best;
    }
    return KindFromPlace(fileName);
}

std::vector<Finding> lint(std::string_view text, Kind kind) {
    // The game never reads a document it does not download.
    if (std::optional<Finding> tooLarge = OverDownloadLimit(text, kind)) return {*tooLarge};
    // Without a default the compiler can warn about a Kind that has no case; the return below only
    // serves values that no case names.
    switch (kind) {
        case Kind::Mediation: return Mediation(text);
        case Kind::Analytics: return Analytics(text);
        case Kind::CrossPromo: return CrossPromo(text);
        case Kind::Level: return Level(text);
        case Kind::Sandbox: return Sandbox(text);
        case Kind::Settings: return Settings(text);
    }
    return {};
}

// Returns the reason the file cannot be read, or an empty string when it could; only then is
// `text` to be used. A missing path does not count as a folder here and goes on to
// ReadRegularFile.
std::string ReadFile(const std::filesystem::path& path, std::string& text) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "is a folder";
    return platform::ReadRegularFile(path, text);
}

FileReport LintFile(const std::filesystem::path& file, std::optional<Kind> kind) {
    FileReport report;
    report.file = file.string();
    std::string text;
    if (std::string why = ReadFile(file, text); !why.empty()) {
        report.unreadable = why;
        return report;
    }
    // A kind given by the caller is taken as it is, even when the members speak for another.
    report.kind = kind ? kind : DetectKind(text, report.file);
    if (!report.kind) {
        report.unreadable = "its kind cannot be told from its members or its name; name it with --kind "
                            "mediation|analytics|crosspromo|level|sandbox|settings";
        return report;
    }
    report.findings = lint(text, *report.kind);
    return report;
}

}  // namespace app::lint
