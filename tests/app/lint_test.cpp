// The linter's findings, document by document: each case changes one thing
// in an otherwise clean document and lists every finding it must give (a
// pointer and a piece of the message), no more and no fewer. Then the
// placeholders the game asks for, documents of every kind that are no
// documents at all, and the sample maker's folder, which must be clean.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/lint/lint.h"
#include "tests/support/temp_dir.h"

namespace {

using app::lint::Kind;
using platform::Finding;
using Json = nlohmann::ordered_json;

// One finding a case demands. The pointer must equal the finding's pointer exactly, while the
// fragment only has to occur somewhere in the message, so a case can pin the telling words and
// leave the rest of the wording free. An empty pointer stands for the document as a whole, as in
// the cases for texts that are not JSON.
struct Expect {
    std::string pointer;
    // Keep it specific: a fragment as short as "missing" accepts every message at that pointer
    // that contains the word.
    std::string fragment;  ///< a piece of the message
};

// Lays findings out one to a line for a failure message, with a marker for an empty list so that
// "no findings" can't be mistaken for output that was lost.
std::string Show(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += "  " + f.pointer + ": " + f.message + "\n";
    return out.empty() ? "  (none)\n" : out;
}

// Every expected finding is there (each matched once), and nothing else.
void ExpectFindings(const std::vector<Finding>& got, const std::vector<Expect>& want, const std::string& name) {
    // Runs parallel to got and marks the findings already claimed. Two expectations can share a
    // pointer, as "/0" of a rewarded list does when "admob" both reads as NONE and stops the list;
    // each must then claim a finding of its own.
    std::vector<bool> used(got.size(), false);
    std::string missing;
    // Matching is greedy: each expectation takes the first unclaimed finding that fits, and no
    // choice is undone. Where two expectations share a pointer, their fragments must therefore
    // tell the messages apart, or an earlier one may take the finding a later one needs.
    for (const Expect& e : want) {
        bool found = false;
        for (std::size_t i = 0; i < got.size() && !found; ++i)
            if (!used[i] && got[i].pointer == e.pointer && got[i].message.find(e.fragment) != std::string::npos)
                used[i] = found = true;
        // Collected instead of reported at once, so that one failure shows everything missing
        // together with everything unexpected.
        if (!found) missing += "  " + e.pointer + ": ..." + e.fragment + "...\n";
    }
    // Whatever no expectation claimed is a failure too. This is what makes an empty list of
    // expectations mean "no findings at all".
    std::string extra;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!used[i]) extra += "  " + got[i].pointer + ": " + got[i].message + "\n";
    // EXPECT and not ASSERT: the callers loop over tables, and a failing row must not keep the
    // later rows from running. The name is the only thing that tells which row failed.
    EXPECT_TRUE(missing.empty() && extra.empty())
        << name << "\nmissing:\n" << missing << "unexpected:\n" << extra << "all findings:\n" << Show(got);
}

// A complete mediation document for a release: every placeholder the game
// asks for, every network, the maker's own identifiers, test mode off.
Json CleanMediation() {
    // The lists are chosen so that one change has a known effect. GamePlayFail names Admob alone,
    // so losing the AdMob interstitial unit empties that list and no other; every rewarded list
    // with Admob has a second network, so losing the rewarded unit empties none. No list uses
    // Facebook for the banner, so FBBannerID is the one identifier nothing needs. Changing a list
    // here shifts the findings expected in the cases below.
    return Json::parse(R"({
      "AllEnabled": true,
      "TestMode": false,
      "AdIDs": {
        "AdmobAppID": "ca-app-pub-5555666677778888~1000000001",
        "AdmobBannerID": "ca-app-pub-5555666677778888/1000000002",
        "AdmobInterstitialID": "ca-app-pub-5555666677778888/1000000003",
        "AdmobRewardedID": "ca-app-pub-5555666677778888/1000000004",
        "UnityAppID": "4000001",
        "FBBannerID": "200300400_1",
        "FBInterID": "200300400_2",
        "FBRewardedID": "200300400_3",
        "ISAPPID": "9f8e7d6c"
      },
      "AdType": {
        "BanerAd": {"Enabled": true, "Position": "BottomCentre", "Size": "Banner", "Network": ["Admob"]},
        "Interstitial": {"placeholder": {
          "MainMenuPlay": {"Network": ["Admob", "Unity", "QXAds"]},
          "LvlSelectNext": {"Network": ["Facebook", "Admob"]},
          "GamePlayComplete": {"Network": ["IronSource", "Admob"]},
          "GamePlayFail": {"Network": ["Admob"]},
          "SettingsBtn": {"Network": ["QXAds", "Admob"]},
          "PauseBtn": {"Network": ["Admob", "Unity"]}
        }},
        "Rewarded": {"placeholder": {
          "LvlSelectionRewarded": {"Network": ["Admob", "Unity"]},
          "ItemSelectionRewarded": {"Network": ["Unity", "Facebook"]},
          "RewardedLocation1": {"Network": ["IronSource", "Admob"]}
        }}
      }
    })");
}

// Gives a reference into d, so an assignment through it edits the document itself. On a non-const
// Json, operator[] creates a member that is absent: calling this on a document without the section
// would put an empty one back, so a case that removes a section erases it from its parent.
Json& Interstitials(Json& d) { return d["AdType"]["Interstitial"]["placeholder"]; }
// The counterpart for rewarded videos, with the same effect of creating what is absent. The two
// tables are kept apart because a placeholder counts only in the table the game looks it up in.
Json& Rewardeds(Json& d) { return d["AdType"]["Rewarded"]["placeholder"]; }

// One row of the mediation table: a change to the clean document and the complete set of findings
// it must cause.
struct Case {
    const char* name;
    // Receives a fresh copy of the clean document and edits it in place; a change that does
    // nothing tests the clean document itself.
    std::function<void(Json&)> change;
    // Must be complete, knock-on findings included. Their order doesn't matter, since they are
    // matched by pointer and fragment.
    std::vector<Expect> findings;
};

// Points at the list as a whole, where findings such as "empty" belong. A finding on one element
// adds its index, so the first network is this pointer plus "/0".
constexpr const char* kPause = "/AdType/Interstitial/placeholder/PauseBtn/Network";
// Rewarded lists follow another rule than interstitial ones: a network that can't serve ends the
// list instead of being skipped. With Admob, Applovin, Unity the finding sits at "/1" and Unity
// goes untried, while an interstitial list of "admob", "Unity" gives a finding for the bad name
// only.
constexpr const char* kLevelVideo = "/AdType/Rewarded/placeholder/LvlSelectionRewarded/Network";
// Points at the section and not at its list, because the banner cases also judge Enabled, Position
// and Size beside Network.
constexpr const char* kBanner = "/AdType/BanerAd";

// Each row edits a fresh clean document, so rows are independent and can be added or moved freely.
// The first row changes nothing and anchors the others: if it fails, the fault lies in the clean
// document or in a rule that applies to it, and the other rows will most likely fail with it.
TEST(Lint, MediationDocumentsFindWhatThePlayerWillSee) {
    // A flag in this document is read generously: 0 and "no" both count as true, and "FALSE" in
    // capitals is accepted without a finding. The analytics flags go the other way, so
    // expectations can't be copied from one table to the other.
    const std::vector<Case> cases = {
        {"clean", [](Json&) {}, {}},
        // The master switch.
        {"ads off", [](Json& d) { d["AllEnabled"] = false; },
         {{"/AllEnabled", "false: ads are off for every player"}}},
        {"no switch", [](Json& d) { d.erase("AllEnabled"); },
         {{"/AllEnabled", "missing: ads are off for every player"}}},
        {"switch misspelt", [](Json& d) { d.erase("AllEnabled"); d["allEnabled"] = true; },
         {{"/allEnabled", "unknown key: the game ignores it (did you mean \"AllEnabled\"?)"},
          {"/AllEnabled", "missing: ads are off for every player"}}},
        {"switch as an empty text", [](Json& d) { d["AllEnabled"] = ""; },
         {{"/AllEnabled", "\"\" reads as false (a flag is false only when it is false, the text \"false\" or an "
                          "empty text): ads are off for every player"}}},
        {"switch as 0", [](Json& d) { d["AllEnabled"] = 0; }, {{"/AllEnabled", "0 reads as true"}}},
        {"switch as the words True and false", [](Json& d) { d["AllEnabled"] = " True "; d["TestMode"] = "FALSE"; },
         {}},
        {"test mode as no", [](Json& d) { d["TestMode"] = "no"; }, {{"/TestMode", "\"no\" reads as true"}}},
        {"ads off, and the rest judged too",
         [](Json& d) {
             // Switching ads off must not cut the check short; the faults further down are still
             // wanted in the same run.
             d["AllEnabled"] = false;
             // A braced list of plain strings becomes a JSON array, here one with a single
             // element. As that element reads as NONE, the fault shows twice: once at the element
             // and once at the list, which is left with no usable network.
             Interstitials(d)["PauseBtn"]["Network"] = {"admob"};
         },
         {{"/AllEnabled", "ads are off for every player"},
          {std::string(kPause) + "/0", "\"admob\" reads as NONE"},
          {kPause, "no network in this list can show an interstitial: none shows when the game is paused"}}},
        // Identifiers.
        {"test identifier with test mode off",
         [](Json& d) { d["AdIDs"]["AdmobBannerID"] = "ca-app-pub-3940256099942544/6300978111"; },
         {{"/AdIDs/AdmobBannerID", "is a test identifier and TestMode is off: players get test ads"}}},
        {"AdMob test identifiers with test mode on", [](Json& d) {
             // The same identifier as in the case before, so TestMode alone decides whether it is
             // a finding. The maker's own identifiers left in the document give none either.
             d["TestMode"] = true;
             d["AdIDs"]["AdmobBannerID"] = "ca-app-pub-3940256099942544/6300978111";
         },
         {}},
        // Test mode puts its own prefix before an Audience Network placement.
        {"Audience Network test placements with test mode on",
         [](Json& d) {
             // With test mode on, a placement that already carries a prefix would get a second
             // one, so what is tolerated for AdMob is a finding here.
             d["TestMode"] = true;
             // This prefix is the same one the game adds for banners, so the message shows it
             // doubled.
             d["AdIDs"]["FBBannerID"] = "IMG_16_9_APP_INSTALL#200300400_1";
             // Here the document's prefix differs from the one the game adds for interstitials,
             // PLAYABLE#. The check thus has to recognise a test prefix as such, and not merely
             // compare it with the one about to be added.
             d["AdIDs"]["FBInterID"] = "VID_HD_16_9_15S_APP_INSTALL#200300400_2";
         },
         {{"/AdIDs/FBBannerID",
           "\"IMG_16_9_APP_INSTALL#200300400_1\" already starts with the test-ad type \"IMG_16_9_APP_INSTALL#\", and "
           "TestMode adds one: the game asks for \"IMG_16_9_APP_INSTALL#IMG_16_9_APP_INSTALL#200300400_1\"; write the "
           "placement without a prefix"},
          {"/AdIDs/FBInterID", "the game asks for \"PLAYABLE#VID_HD_16_9_15S_APP_INSTALL#200300400_2\""}}},
        {"Audience Network test placement with test mode off",
         [](Json& d) { d["AdIDs"]["FBRewardedID"] = "VID_HD_16_9_15S_APP_INSTALL#200300400_3"; },
         {{"/AdIDs/FBRewardedID", "is a test identifier"}}},
        {"identifier as a number", [](Json& d) { d["AdIDs"]["UnityAppID"] = 4000001; },
         {{"/AdIDs/UnityAppID", "a number where a text belongs reads as \"4000001\""}}},
        {"interstitial unit empty", [](Json& d) { d["AdIDs"]["AdmobInterstitialID"] = ""; },
         {{"/AdIDs/AdmobInterstitialID",
           "\"\": AdMob shows no interstitial (\"AdmobInterstitial ID Empty\"), though the document asks for it at "
           "MainMenuPlay, LvlSelectNext, GamePlayComplete, GamePlayFail, SettingsBtn and PauseBtn"},
          {"/AdType/Interstitial/placeholder/GamePlayFail/Network", "no network in this list can show"}}},
        {"rewarded unit missing", [](Json& d) { d["AdIDs"].erase("AdmobRewardedID"); },
         {{"/AdIDs/AdmobRewardedID", "missing: AdMob plays no rewarded video"}}},
        {"Unity Ads without its game identifier", [](Json& d) { d["AdIDs"].erase("UnityAppID"); },
         {{"/AdIDs/UnityAppID", "missing: Unity Ads never starts and shows nothing (\"Unity Ads ID Empty\"), though "
                                "the document asks for it at MainMenuPlay, PauseBtn, LvlSelectionRewarded and "
                                "ItemSelectionRewarded"}}},
        {"identifier a list does not need, empty", [](Json& d) { d["AdIDs"]["FBBannerID"] = ""; },
         {{"/AdIDs/FBBannerID", "an empty identifier"}}},
        {"banner unit missing", [](Json& d) { d["AdIDs"].erase("AdmobBannerID"); },
         {{"/AdIDs/AdmobBannerID", "no AdMob banner shows (\"AdmobBanner Id empty\"), though the document asks for "
                                   "it at the banner"}}},
        {"no identifiers",
         [](Json& d) { d.erase("AdIDs"); },
         {{"/AdIDs", "missing: the game logs \"Error in json response format\""},
          {"/AdIDs/AdmobAppID", "missing"}, {"/AdIDs/AdmobBannerID", "missing"},
          {"/AdIDs/AdmobInterstitialID", "missing"}, {"/AdIDs/AdmobRewardedID", "missing"},
          {"/AdIDs/UnityAppID", "missing"}, {"/AdIDs/FBInterID", "missing"}, {"/AdIDs/FBRewardedID", "missing"},
          {"/AdIDs/ISAPPID", "missing"},
          {"/AdType/Interstitial/placeholder/GamePlayFail/Network", "no network in this list can show"},
          {"/AdType/Interstitial/placeholder/LvlSelectNext/Network", "no network in this list can show"},
          {"/AdType/Interstitial/placeholder/GamePlayComplete/Network", "no network in this list can show"},
          {kPause, "no network in this list can show"},
          {kLevelVideo, "no network in this list can play a rewarded video"},
          {"/AdType/Rewarded/placeholder/ItemSelectionRewarded/Network", "can play a rewarded video"},
          {"/AdType/Rewarded/placeholder/RewardedLocation1/Network", "can play a rewarded video"}}},
        {"identifiers as a list", [](Json& d) { d["AdIDs"] = Json::array({"x"}); },
         {{"/AdIDs", "a list where an object belongs: the game stops reading here"}}},
        // The sections.
        {"no AdType", [](Json& d) { d.erase("AdType"); },
         {{"/AdType", "missing: ads count as on, but no ad network starts"}}},
        {"AdType as a text", [](Json& d) { d["AdType"] = "all"; },
         {{"/AdType", "a single value where an object belongs: the game stops reading here"}}},
        // The banner.
        {"banner section spelt with two n", [](Json& d) {
             // The section is copied under the wrong name before the right one is erased, so its
             // contents stay valid and the spelling is the only fault.
             d["AdType"]["BannerAd"] = d["AdType"]["BanerAd"];
             // The absence of BanerAd gives no finding of its own; the unknown key is the whole
             // report. This differs from AllEnabled, where a misspelling gives both an unknown key
             // and a missing one.
             d["AdType"].erase("BanerAd");
         },
         {{"/AdType/BannerAd", "unknown key: the game ignores it (did you mean \"BanerAd\"?)"}}},
        {"banner position and size the game does not know",
         [](Json& d) {
             // An unknown position isn't refused but falls back to a default, and the default is
             // not the clean document's BottomCentre, so the banner would move.
             d["AdType"]["BanerAd"]["Position"] = "Center";
             // The fallback for an unknown size is Banner. Both values are changed at once to show
             // that each gets a finding at its own pointer.
             d["AdType"]["BanerAd"]["Size"] = "Leaderboard";
         },
         {{std::string(kBanner) + "/Position", "\"Center\" reads as TopCentre"},
          {std::string(kBanner) + "/Size", "\"Leaderboard\" reads as Banner"}}},
        {"banner from a network without banners, then another",
         [](Json& d) { d["AdType"]["BanerAd"]["Network"] = {"Unity", "Admob"}; },
         {{std::string(kBanner) + "/Network/0", "no banner shows: only Admob, Facebook and IronSource have banners, "
                                                "and the first network here is Unity"},
          {std::string(kBanner) + "/Network/1", "only the first banner network is used; Admob is never tried"}}},
        {"banner enabled with no network", [](Json& d) { d["AdType"]["BanerAd"]["Network"] = Json::array(); },
         {{std::string(kBanner) + "/Network", "empty: the banner is enabled, but none shows"}}},
        {"banner disabled with no network",
         [](Json& d) {
             // Pairs with the case before it: the list is empty in both, and only Enabled decides
             // whether that matters.
             d["AdType"]["BanerAd"]["Enabled"] = false;
             // A disabled banner needs no network, so no finding is expected here.
             d["AdType"]["BanerAd"]["Network"] = Json::array();
         },
         {}},
        {"banner switch as off", [](Json& d) { d["AdType"]["BanerAd"]["Enabled"] = "off"; },
         {{std::string(kBanner) + "/Enabled", "\"off\" reads as true"}}},
        {"banner network as a text", [](Json& d) { d["AdType"]["BanerAd"]["Network"] = "Admob"; },
         {{std::string(kBanner) + "/Network", "a single value where a list belongs: the game stops reading here"}}},
        // Interstitial lists.
        {"network name in the wrong case", [](Json& d) { Interstitials(d)["PauseBtn"]["Network"] = {"admob", "Unity"}; },
         {{std::string(kPause) + "/0", "\"admob\" reads as NONE (network names are case-sensitive: \"Admob\")"}}},
        {"network name misspelt", [](Json& d) { Interstitials(d)["PauseBtn"]["Network"] = {"Admobb", "Unity"}; },
         {{std::string(kPause) + "/0", "\"Admobb\" reads as NONE (did you mean \"Admob\"?)"}}},
        {"network element that is no text", [](Json& d) { Interstitials(d)["PauseBtn"]["Network"] = {5, "Unity"}; },
         {{std::string(kPause) + "/0", "a number where a network name belongs reads as NONE"}}},
        {"Applovin, which nothing serves", [](Json& d) { Interstitials(d)["PauseBtn"]["Network"] = {"Applovin"}; },
         {{std::string(kPause) + "/0", "Applovin is accepted, but nothing serves it: the game skips it"},
          {kPause, "no network in this list can show an interstitial: none shows when the game is paused"}}},
        {"empty interstitial list", [](Json& d) { Interstitials(d)["PauseBtn"]["Network"] = Json::array(); },
         {{kPause, "empty: no interstitial shows when the game is paused"}}},
        {"interstitial entry without a list", [](Json& d) { Interstitials(d)["PauseBtn"] = nullptr; },
         {{kPause, "empty: no interstitial shows when the game is paused"}}},
        {"placeholder name in the wrong case",
         [](Json& d) {
             // The entry keeps a valid list, so both findings come from the name alone: one for
             // the name that isn't known, one for the placeholder that is now absent.
             Interstitials(d)["pausebtn"] = Interstitials(d)["PauseBtn"];
             // Without this the document would still hold PauseBtn, and only the unknown name
             // would be reported.
             Interstitials(d).erase("PauseBtn");
         },
         {{"/AdType/Interstitial/placeholder/pausebtn",
           "\"pausebtn\" is no placeholder name: its entry reads as NONE, which the game never asks for "
           "(placeholder names are case-sensitive: \"PauseBtn\")"},
          {"/AdType/Interstitial/placeholder", "placeholder PauseBtn is missing: the game asks for it when the game "
                                               "is paused; no interstitial will show there"}}},
        {"placeholder the enumeration has not", [](Json& d) { Interstitials(d)["Location5"]["Network"] = {"Admob"}; },
         {{"/AdType/Interstitial/placeholder/Location5", "\"Location5\" is no placeholder name: its entry reads as "
                                                         "NONE, which the game never asks for"}}},
        {"a placeholder only configurations use", [](Json& d) { Interstitials(d)["HomeBtn"]["Network"] = {"Admob"}; },
         {}},
        {"placeholder table misspelt",
         [](Json& d) {
             // The whole table moves under a capitalised key, which the game ignores. All six
             // interstitial placeholders then count as missing, although their entries are still
             // in the document.
             d["AdType"]["Interstitial"]["Placeholder"] = Interstitials(d);
             // The six "missing" findings share one pointer, the table's, so the placeholder's
             // name in each fragment is what keeps them apart.
             d["AdType"]["Interstitial"].erase("placeholder");
         },
         {{"/AdType/Interstitial/Placeholder", "unknown key: the game ignores it (did you mean \"placeholder\"?)"},
          {"/AdType/Interstitial/placeholder", "placeholder MainMenuPlay is missing"},
          {"/AdType/Interstitial/placeholder", "placeholder LvlSelectNext is missing"},
          {"/AdType/Interstitial/placeholder", "placeholder GamePlayComplete is missing"},
          {"/AdType/Interstitial/placeholder", "placeholder GamePlayFail is missing"},
          {"/AdType/Interstitial/placeholder", "placeholder SettingsBtn is missing"},
          {"/AdType/Interstitial/placeholder", "placeholder PauseBtn is missing"}}},
        {"placeholder entry as a list", [](Json& d) { Interstitials(d)["PauseBtn"] = Json::array({"Admob"}); },
         {{"/AdType/Interstitial/placeholder/PauseBtn", "a list where an object belongs: the game stops reading"}}},
        {"entry's list misspelt", [](Json& d) { Interstitials(d)["PauseBtn"] = {{"network", {"Admob"}}}; },
         {{"/AdType/Interstitial/placeholder/PauseBtn/network", "did you mean \"Network\"?"},
          {kPause, "empty: no interstitial shows when the game is paused"}}},
        // Rewarded lists.
        {"rewarded list through QXAds",
         [](Json& d) { Rewardeds(d)["LvlSelectionRewarded"]["Network"] = {"Unity", "QXAds", "Admob"}; },
         {{std::string(kLevelVideo) + "/1",
           "rewarded list of LvlSelectionRewarded stops at QXAds: QXAds serves no rewarded video; Admob is never "
           "tried"}}},
        {"rewarded list starting with QXAds", [](Json& d) { Rewardeds(d)["LvlSelectionRewarded"]["Network"] = {"QXAds"}; },
         {{std::string(kLevelVideo) + "/0", "stops at QXAds: QXAds serves no rewarded video; no rewarded video plays "
                                            "when a level is unlocked by video"}}},
        {"rewarded list through a name that reads as NONE",
         [](Json& d) { Rewardeds(d)["LvlSelectionRewarded"]["Network"] = {"admob", "Unity"}; },
         {{std::string(kLevelVideo) + "/0", "\"admob\" reads as NONE"},
          {std::string(kLevelVideo) + "/0", "stops at \"admob\": \"admob\" is no network; Unity is never tried"}}},
        {"rewarded list through Applovin",
         [](Json& d) { Rewardeds(d)["LvlSelectionRewarded"]["Network"] = {"Admob", "Applovin", "Unity"}; },
         {{std::string(kLevelVideo) + "/1", "stops at Applovin: nothing serves Applovin; Unity is never tried"}}},
        {"empty rewarded list", [](Json& d) { Rewardeds(d)["LvlSelectionRewarded"]["Network"] = Json::array(); },
         {{kLevelVideo, "empty: when a level is unlocked by video, the player gets \"Rewarded video not available, "
                        "Try again later.\" instead of a video"}}},
        {"rewarded placeholder listed for interstitials",
         [](Json& d) {
             // The name is a known one but stands in the wrong table. That gives a different
             // message from an unknown name: the entry is valid and is simply not used.
             Interstitials(d)["LvlSelectionRewarded"] = Rewardeds(d)["LvlSelectionRewarded"];
             // Erasing it from the right table adds the second finding, reported at the Rewarded
             // table. The next case leaves PauseBtn in its own table and so expects only one.
             Rewardeds(d).erase("LvlSelectionRewarded");
         },
         {{"/AdType/Interstitial/placeholder/LvlSelectionRewarded",
           "the game asks for LvlSelectionRewarded only for a rewarded video (the Rewarded table): this entry is "
           "never used"},
          {"/AdType/Rewarded/placeholder", "placeholder LvlSelectionRewarded is missing"}}},
        {"interstitial placeholder listed for rewarded videos",
         [](Json& d) { Rewardeds(d)["PauseBtn"]["Network"] = {"Admob"}; },
         {{"/AdType/Rewarded/placeholder/PauseBtn", "the game asks for PauseBtn only for an interstitial"}}},
        {"no rewarded section", [](Json& d) { d["AdType"].erase("Rewarded"); },
         {{"/AdType/Rewarded/placeholder", "placeholder LvlSelectionRewarded is missing"},
          {"/AdType/Rewarded/placeholder", "placeholder ItemSelectionRewarded is missing"},
          {"/AdType/Rewarded/placeholder", "placeholder RewardedLocation1 is missing"}}},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because the change edits it in place and would otherwise carry
        // over into the next row.
        Json doc = CleanMediation();
        c.change(doc);
        // The linter takes text and not a parsed document, so the edited one is written out again.
        // The indent of 2 spreads it over many lines; other tests pass the compact form, and the
        // findings must not depend on the layout.
        ExpectFindings(app::lint::lint(doc.dump(2), Kind::Mediation), c.findings, c.name);
    }
}

// Together with the "clean" row above, this fixes the set of names from both sides. Dropping any
// of the nine must give a finding, and since the clean document holds just these nine, a tenth
// name demanded by the linter would show up there as missing.
TEST(Lint, EveryPlaceholderTheGameAsksForIsMissedWhenAbsent) {
    // Where the game asks, by the menus and the level flow; nothing else.
    const std::vector<std::pair<std::string, bool>> asked = {
        {"MainMenuPlay", false},         {"LvlSelectNext", false},         {"GamePlayComplete", false},
        {"GamePlayFail", false},         {"SettingsBtn", false},           {"PauseBtn", false},
        {"LvlSelectionRewarded", true},  {"ItemSelectionRewarded", true},  {"RewardedLocation1", true},
    };
    // The flag picks the table to erase from and the pointer to expect; the two must agree for the
    // finding to match.
    for (const auto& [name, rewarded] : asked) {
        Json doc = CleanMediation();
        (rewarded ? Rewardeds(doc) : Interstitials(doc)).erase(name);
        // The finding is placed at the table because an absent entry has no pointer of its own.
        const std::string table = rewarded ? "/AdType/Rewarded/placeholder" : "/AdType/Interstitial/placeholder";
        // The fragment stops at "when", so the description of the occasion, which differs for each
        // placeholder, is not checked here.
        ExpectFindings(app::lint::lint(doc.dump(), Kind::Mediation),
                       {{table, "placeholder " + name + " is missing: the game asks for it when"}}, name);
    }
}

// The repeats are written as text, because a Json object can't hold one key twice and would lose
// them before the linter saw them.
TEST(Lint, RepeatedKeysAreNamedWhereverTheReaderLooks) {
    // The compact form starts with the brace and goes straight on to the first member. Dropping
    // that one character lets another member be put in front, followed by the whole original body.
    const std::string mediation = CleanMediation().dump();
    // The same member twice: the document keeps the last value.
    const std::string twice = R"({"AllEnabled": false, )" + mediation.substr(1);
    // The false comes first and the document's own true comes last, so no "ads are off" finding is
    // expected. Had the linter judged the first value, that finding would turn up as unexpected.
    ExpectFindings(app::lint::lint(twice, Kind::Mediation),
                   {{"/AllEnabled", "\"AllEnabled\" appears more than once: the game reads only its last value"}},
                   "mediation");
    // The second round repeats a key deep inside the document, to show that the check isn't
    // limited to the top level.
    Json doc = CleanMediation();
    std::string pause = doc.dump();
    // Must match the compact dump character for character, with no spaces and the networks in the
    // clean document's order. If PauseBtn changes there, find returns npos and replace throws
    // std::out_of_range.
    const std::string entry = R"("PauseBtn":{"Network":["Admob","Unity"]})";
    // The second PauseBtn has an empty list. As the last value counts, the linter must report both
    // the repeat and the empty list, even though the first entry is sound.
    pause.replace(pause.find(entry), entry.size(), entry + "," + R"("PauseBtn":{"Network":[]})");
    ExpectFindings(app::lint::lint(pause, Kind::Mediation),
                   {{"/AdType/Interstitial/placeholder/PauseBtn", "appears more than once"},
                    {kPause, "empty: no interstitial shows when the game is paused"}},
                   "placeholder");
    // A repeat inside a nested object; the last key, "L", is a usable one, so the repeat is the
    // only finding.
    ExpectFindings(app::lint::lint(R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "K", "FlurryID": "L"}})",
                                   Kind::Analytics),
                   {{"/AnalyticsIDs/FlurryID", "appears more than once"}}, "analytics");
    // Both values are valid seeds, which leaves the repeat as the only thing to report.
    ExpectFindings(app::lint::lint(R"({"seed": 1, "seed": 2})", Kind::Sandbox), {{"/seed", "appears more than once"}},
                   "sandbox");
}

// Each row is a whole document written out, not a change to a clean one, since these documents are
// short. The first row is the clean form, and it includes the optional DebugMode that most of the
// others leave out without a finding.
TEST(Lint, AnalyticsDocuments) {
    // Flags are read strictly here: 1 and "yes" are false, the reverse of the mediation document.
    // "TRUE" does switch analytics on but is still reported, because a text stands where a boolean
    // belongs.
    const std::vector<std::pair<std::string, std::vector<Expect>>> cases = {
        {R"({"AnalyticsEnabled": true, "DebugMode": false, "AnalyticsIDs": {"FlurryID": "KEY"}})", {}},
        {R"({"AnalyticsEnabled": false, "AnalyticsIDs": {"FlurryID": "KEY"}})",
         {{"/AnalyticsEnabled", "false: analytics are off for every player; no event is sent"}}},
        {R"({"AnalyticsIDs": {"FlurryID": "KEY"}})", {{"/AnalyticsEnabled", "missing: analytics are off"}}},
        // Only a boolean, or the text "true", switches them on.
        {R"({"AnalyticsEnabled": 1, "AnalyticsIDs": {"FlurryID": "KEY"}})",
         {{"/AnalyticsEnabled", "1 reads as false (only true, or the text \"true\", is true): analytics are off"}}},
        {R"({"AnalyticsEnabled": "TRUE", "AnalyticsIDs": {"FlurryID": "KEY"}})",
         {{"/AnalyticsEnabled", "\"TRUE\" is a text where true or false belongs; it reads as true"}}},
        {R"({"AnalyticsEnabled": true, "DebugMode": "yes", "AnalyticsIDs": {"FlurryID": "KEY"}})",
         {{"/DebugMode", "\"yes\" reads as false"}}},
        {R"({"AnalyticsEnabled": true})",
         {{"/AnalyticsIDs", "missing: the game logs \"Error in json response format\", and Flurry keeps the key"}}},
        {R"({"AnalyticsEnabled": true, "AnalyticsIDs": ["KEY"]})",
         {{"/AnalyticsIDs", "a list where an object belongs: Flurry starts without a key (\"Flurry Id empty\")"}}},
        {R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryId": "KEY"}})",
         {{"/AnalyticsIDs/FlurryId", "unknown key: the game ignores it (did you mean \"FlurryID\"?)"},
          {"/AnalyticsIDs/FlurryID", "missing: Flurry starts without a key"}}},
        {R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": ""}})",
         {{"/AnalyticsIDs/FlurryID", "\"\": Flurry starts without a key"}}},
        {R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": 12345}})",
         {{"/AnalyticsIDs/FlurryID", "a number where a text belongs reads as \"12345\""}}},
        {R"({"AnalyticEnabled": true, "AnalyticsIDs": {"FlurryID": "KEY"}, "Flurry": "KEY"})",
         {{"/AnalyticEnabled", "did you mean \"AnalyticsEnabled\"?"},
          {"/Flurry", "unknown key: the game ignores it"},
          {"/AnalyticsEnabled", "missing: analytics are off"}}},
        {"[true]", {{"", "a list where the document's object belongs: analytics are off"}}},
        {"{\"AnalyticsEnabled\": tru", {{"", "not JSON"}}},
    };
    // The document's text doubles as the row's name, so a failure prints exactly what was linted.
    for (const auto& [text, want] : cases) ExpectFindings(app::lint::lint(text, Kind::Analytics), want, text);
}

// Faults are judged element by element, and the rest of a list stays in use. Groups that are
// absent give no finding, as the first row shows with only Group1 and Group5. A list whose sole
// element is bad gives two: one at the element and one at the group, which has nothing left to
// promote.
TEST(Lint, PromotionLists) {
    // In the second row each of the last three elements has a different fault, and the repeat at
    // index 3 must name index 0 as the place where the identifier first stood.
    const std::vector<std::pair<std::string, std::vector<Expect>>> cases = {
        {R"({"Group1": ["com.maker.one", "com.maker.two"], "Group5": ["com.maker.three"]})", {}},
        {R"({"Group1": ["com.maker.one", "../../etc/passwd", 7, "com.maker.one"]})",
         {{"/Group1/1", "\"../../etc/passwd\" is not a well-formed package identifier"},
          {"/Group1/2", "a number where a package identifier belongs: the game skips it"},
          {"/Group1/3", "\"com.maker.one\" is listed again (first at /Group1/0)"}}},
        {R"({"Group6": ["com.maker.one"], "group1": ["com.maker.one"]})",
         {{"/Group6", "no application is in this group (the game accepts Group1 to Group5), so its list is never "
                      "read"},
          {"/group1", "never read (did you mean \"Group1\"?)"}}},
        {R"({"Group2": "com.maker.one", "Group3": [], "Group4": ["not an id"]})",
         {{"/Group2", "a text where a list belongs: the applications of Group2 promote nothing"},
          {"/Group3", "no application to promote: the applications of Group3 show no icon and no QXAds interstitial"},
          {"/Group4/0", "is not a well-formed package identifier"},
          {"/Group4", "no application to promote"}}},
        {R"(["com.maker.one"])", {{"", "an array where the list's object belongs: no application is promoted"}}},
        {"Group1: com.maker.one", {{"", "not JSON"}}},
    };
    // An array at the top and a text that isn't JSON both give one finding with an empty pointer,
    // as there is no group to point into.
    for (const auto& [text, want] : cases) ExpectFindings(app::lint::lint(text, Kind::CrossPromo), want, text);
}

// These three kinds of file have readers of their own. The test checks that faults come out as
// findings with a pointer, and that one fault doesn't hide the next.
TEST(Lint, LevelSandboxAndSettingsFilesGiveTheirReadersFindingsWithPointers) {
    // A single member without its braces, which the first check adds. It holds the least that
    // gives no finding: one leg with a player position, a start and a parking point, each of three
    // numbers.
    const std::string leg = R"("levelthing": [{"Player": {"position": [0, 0, 0]}, "StartingPoint": [0, 0, 0],
                                 "ParkingPoint": [10, 0, 0]}])";
    // Anchors the next check: its leg differs from this one only in the player's position, so the
    // findings there come from the changes made and not from the rest of the leg.
    ExpectFindings(app::lint::lint("{" + leg + "}", Kind::Level), {}, "clean level");
    // Three faults at three depths: a text for a boolean, an unknown field, and a position of two
    // numbers instead of three inside the first leg. The pointer of the last must include the
    // index 0.
    ExpectFindings(
        app::lint::lint(R"({"useTime": "yes", "Nmae": "x", "levelthing": [{"Player": {"position": [0, 0]},
                           "StartingPoint": [0, 0, 0], "ParkingPoint": [10, 0, 0]}]})",
                        Kind::Level),
        {{"/useTime", "expected true or false"},
         {"/Nmae", "unknown field, ignored"},
         {"/levelthing/0/Player/position", "expected an array of 3 numbers"}},
        "level");
    // The game refuses a sandbox file at its first fault; the linter names
    // them all.
    ExpectFindings(app::lint::lint(R"({"seed": -1, "AdMob": {"rewarded": {"fill": 2}}, "Unity": {}})", Kind::Sandbox),
                   {{"/seed", "must be a whole number from 0 to 4294967295; the game ignores the whole file"},
                    {"/AdMob/rewarded/fill", "must be \"always\", \"never\" or a probability from 0 to 1"},
                    {"/Unity", "is not a member of a sandbox file"}},
                   "sandbox");
    // The timeout is refused for being a text, though "3000" as a number would lie within 1 to
    // 600000; the clean settings below use just that number.
    ExpectFindings(app::lint::lint(R"({"packageId": 7, "requestTimeoutMs": "3000", "adServer": "x"})", Kind::Settings),
                   {{"/packageId", "needs a package identifier (two or more dot-separated names of letters, digits "
                                   "and underscores, each starting with a letter), got 7: the game does not start "
                                   "(exit code 2)"},
                    {"/requestTimeoutMs", "needs milliseconds, a whole number from 1 to 600000, got \"3000\": the game "
                                          "does not start"},
                    {"/adServer", "unknown key: the game does not start (exit code 2) (did you mean \"adsServer\"?)"}},
                   "settings");
    // packageId is left out on purpose, which shows that an absent setting is no finding, only a
    // wrong one is.
    ExpectFindings(app::lint::lint(R"({"adsServer": "127.0.0.1:8080", "requestTimeoutMs": 3000})", Kind::Settings),
                   {}, "clean settings");
}

// The order of the checks follows the rule: first the member names, then, for texts whose members
// tell nothing, the path.
TEST(Lint, KindsAreToldByTheirMembersThenByTheirPlace) {
    using app::lint::DetectKind;
    // One telling member is enough, and no path is given, so the content alone must decide.
    EXPECT_EQ(DetectKind(R"({"AllEnabled": true})"), Kind::Mediation);
    // Names are compared without regard to case here, although the game itself is strict. A
    // document with misspelt case must still be recognised, or its spelling could not be reported
    // under the right kind.
    EXPECT_EQ(DetectKind(R"({"allenabled": true, "adtype": {}})"), Kind::Mediation);
    EXPECT_EQ(DetectKind(R"({"AnalyticsEnabled": true})"), Kind::Analytics);
    EXPECT_EQ(DetectKind(R"({"Group1": []})"), Kind::CrossPromo);
    EXPECT_EQ(DetectKind(R"({"levelthing": []})"), Kind::Level);
    // Two sandbox members, neither of which counts for another kind.
    EXPECT_EQ(DetectKind(R"({"default": {}, "AdMob": {}})"), Kind::Sandbox);
    EXPECT_EQ(DetectKind(R"({"adsServer": ""})"), Kind::Settings);
    // The text can't be parsed and so has no members; the folder name in the path decides instead.
    EXPECT_EQ(DetectKind("not json", "maker/AdsMediation/com.a.b.json"), Kind::Mediation);
    // An empty object is valid JSON but tells as little as a broken text, so the path is used here
    // too.
    EXPECT_EQ(DetectKind("{}", "maker/QXAnalytics/com.a.b.json"), Kind::Analytics);
    // An array has no member names either, and again the place decides.
    EXPECT_EQ(DetectKind("[]", "CrossPromotion/MoreApps.json"), Kind::CrossPromo);
    // Even an empty file gets its kind from its place, so it can be linted and reported as a
    // level.
    EXPECT_EQ(DetectKind("", "assets/levels/level_07.json"), Kind::Level);
    // One member speaks for a sandbox file and one for a mediation document. With no path to
    // settle it, no kind is returned instead of a guess.
    EXPECT_EQ(DetectKind(R"({"seed": 1, "AllEnabled": true})"), std::nullopt) << "a tie tells nothing";
    // Neither the content nor the path says anything, which gives nullopt as well.
    EXPECT_EQ(DetectKind("{}", "notes.json"), std::nullopt);
}

// Hostile and broken texts for each kind of document. Which findings come out isn't fixed, only
// that there is at least one and that the call returns; a crash or an escaping exception fails the
// test.
TEST(Lint, AnyBytesGiveFindingsAndNeverAFault) {
    // Brackets nested 100000 deep: code that calls itself once per level could run out of stack
    // here.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The same depth problem through objects, under a name the mediation document really uses, so
    // that a reader following known members meets it too.
    std::string deepObject;
    for (int i = 0; i < 50000; ++i) deepObject += "{\"AdType\":";
    // The innermost value and as many closing braces as the loop opened, 50000. With the counts
    // equal the text is well formed, and depth is its only peculiarity.
    deepObject += "1" + std::string(50000, '}');
    // The second text gives its length because it begins with a zero byte, at which a plain C
    // string would end. The others bring a byte pair that isn't valid UTF-8, a number too large
    // for a double, and member names that are empty or need escaping in a pointer.
    const std::vector<std::string> texts = {"", std::string("\0\xff\xfe{", 4), "{\"AllEnabled\": \"\xc3\x28\"}",
                                            deep, deepObject, "{\"AdIDs\": {\"AdmobAppID\": 1e999}}",
                                            "{\"\": {\"\": []}, \"~/\": null}"};
    // Each text is tried as each kind, since a kind can be wrong for a document and each has its
    // own rules.
    for (const std::string& text : texts) {
        for (Kind kind : {Kind::Mediation, Kind::Analytics, Kind::CrossPromo, Kind::Level, Kind::Sandbox,
                          Kind::Settings}) {
            const std::vector<Finding> findings = app::lint::lint(text, kind);
            // The text is cut to 40 bytes in the message, as the nested ones run to 200000 bytes
            // and more.
            EXPECT_FALSE(findings.empty()) << app::lint::KindName(kind) << " of " << text.substr(0, 40);
        }
    }
    // A member name with "/" and "~" is written escaped in a pointer.
    ExpectFindings(app::lint::lint(R"({"Group1": ["com.a.b"], "a/b~c": []})", Kind::CrossPromo),
                   {{"/a~1b~0c", "no application is in this group"}}, "escaped pointer");
}

// Holds the shipped example to the linter's own rules. It needs CITYBUS_SOURCE_DIR in the
// environment, set to the root of the source tree.
TEST(Lint, TheSampleMakersFolderIsClean) {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("CITYBUS_SOURCE_DIR")) / "examples/maker";
    const std::vector<app::lint::FileReport> reports = app::lint::LintMakerFolder(folder);
    // Stops the test if the count is wrong. Without it, a folder in which nothing was found would
    // leave the loop with no rounds, and the test would pass having checked nothing.
    ASSERT_EQ(reports.size(), 3u) << "the mediation, analytics and promotion documents";
    for (const auto& r : reports) {
        // Checked apart from the findings, because an empty list of findings doesn't by itself
        // show that the file was read.
        EXPECT_EQ(r.unreadable, "") << r.file;
        EXPECT_TRUE(r.findings.empty()) << r.file << "\n" << Show(r.findings);
    }
}

// The same demand for the documents built into the game and for its levels. Like the test above,
// it needs CITYBUS_SOURCE_DIR.
TEST(Lint, TheGamesOwnDocumentsAndLevelsAreClean) {
    const std::filesystem::path assets = std::filesystem::path(std::getenv("CITYBUS_SOURCE_DIR")) / "assets";
    // The two documents are named with their kinds, so this test doesn't lean on the detection of
    // kinds.
    std::vector<std::pair<std::filesystem::path, Kind>> files = {{assets / "resources/AdsData.json", Kind::Mediation},
                                                                 {assets / "resources/AnalyticsData.json", Kind::Analytics}};
    // Looks at the folder itself and not below it, and takes the files in no set order. New levels
    // are picked up without a change here.
    for (const auto& entry : std::filesystem::directory_iterator(assets / "levels"))
        if (entry.path().extension() == ".json") files.emplace_back(entry.path(), Kind::Level);
    // Two documents and twenty levels make 22. It is a lower bound, so added levels pass, while a
    // level folder that is empty or lacks files stops the test.
    ASSERT_GE(files.size(), 22u) << "both built-in documents and the twenty levels";
    for (const auto& [file, kind] : files) {
        const app::lint::FileReport r = app::lint::LintFile(file, kind);
        EXPECT_EQ(r.unreadable, "") << file;
        EXPECT_TRUE(r.findings.empty()) << file << "\n" << Show(r.findings);
    }
}

// Builds a small maker's folder in which exactly one thing is wrong, and expects exactly that one
// finding.
TEST(Lint, AMakersFolderMissingAPictureSaysWhichAndWhatThePlayerLoses) {
    citybus::test::TempDir dir;
    const std::filesystem::path root = dir.Path();
    // The folders must exist first, since neither copy_file nor ofstream creates a parent. No
    // analytics folder is made, which is why two reports are expected below and not three.
    std::filesystem::create_directories(root / "AdsMediation");
    std::filesystem::create_directories(root / "CrossPromotion/Icons");
    std::filesystem::create_directories(root / "CrossPromotion/Interstitials");
    const std::filesystem::path sample = std::filesystem::path(std::getenv("CITYBUS_SOURCE_DIR")) / "examples/maker";
    // Copied unchanged from the sample, so its report must be clean and any finding belongs to the
    // promotion side.
    std::filesystem::copy_file(sample / "AdsMediation/com.citybus.game.json", root / "AdsMediation/com.citybus.game.json");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the folder is linted.
    std::ofstream(root / "CrossPromotion/MoreApps.json")
        << R"({"Group1": ["com.citybus.game", "com.citybus.taxirush", "com.citybus.towtruck"]})";
    // Both promoted applications get a real icon. The game's own identifier, first in the list,
    // gets neither icon nor interstitial.
    for (const char* id : {"com.citybus.taxirush", "com.citybus.towtruck"})
        std::filesystem::copy_file(sample / "CrossPromotion/Icons" / (std::string(id) + ".png"),
                                   root / "CrossPromotion/Icons" / (std::string(id) + ".png"));
    // A real picture for one of the two, so that only the other can give a finding.
    std::filesystem::copy_file(sample / "CrossPromotion/Interstitials/com.citybus.taxirush.jpg",
                               root / "CrossPromotion/Interstitials/com.citybus.taxirush.jpg");
    // The file is there under the right name but holds plain text. A check for existence alone
    // would pass it, so the linter has to try to decode it.
    std::ofstream(root / "CrossPromotion/Interstitials/com.citybus.towtruck.jpg") << "not a picture";

    const auto reports = app::lint::LintMakerFolder(root);
    // Must stop the test on a wrong count, because the next lines index both reports. The
    // mediation report is expected first and the promotion report second.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].findings.empty()) << Show(reports[0].findings);
    // The game's own pictures are never asked for by the game itself.
    ExpectFindings(reports[1].findings,
                   {{"/Group1/2", "CrossPromotion/Interstitials/com.citybus.towtruck.jpg is no picture the game can "
                                  "decode"}},
                   "pictures");
}

}  // namespace
