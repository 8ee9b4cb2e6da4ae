// The mediation document's vocabulary and reading rules: the text
// conversions, and what each kind of member reads as once a document is
// read into the manager's records.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/QXUtils.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ads::AdNetworkName;
using ads::BannerPosition;
using ads::BannerSize;
using ads::PlaceholderName;
using ads::QXUtils;
namespace admob = platform::adclients::admob;

TEST(QXUtils, NetworkNamesAreExactAndCaseSensitive) {
    // The texts are optional so that an absent member can be tested beside an empty one.
    // "Applovin" is the accepted spelling; "AppLovin", with a capital L, is unknown, and a leading
    // blank is not trimmed.
    const std::pair<std::optional<std::string>, AdNetworkName> cases[] = {
        {"Admob", AdNetworkName::ADMOB},       {"Unity", AdNetworkName::UNITY},
        {"QXAds", AdNetworkName::QXADS},       {"Applovin", AdNetworkName::APPLOVIN},
        {"Facebook", AdNetworkName::FACEBOOK}, {"IronSource", AdNetworkName::IRONSOURCE},
        {"admob", AdNetworkName::NONE},        {"AppLovin", AdNetworkName::NONE},
        {" Admob", AdNetworkName::NONE},       {"", AdNetworkName::NONE},
        {std::nullopt, AdNetworkName::NONE},
    };
    for (const auto& [text, network] : cases)
        EXPECT_EQ(QXUtils::GetNetworkNameEnumFromString(text), network) << text.value_or("(absent)");
}

TEST(QXUtils, EveryPlaceholderNameReadsBackAndOthersAreNone) {
    // The values 0 to 19 are turned into text by EnumName() and read back, so the two directions
    // must agree. A placeholder added after 19 is not covered until this bound is raised.
    for (int v = 0; v <= 19; ++v) {
        const auto p = static_cast<PlaceholderName>(v);
        EXPECT_EQ(QXUtils::GetPlaceholderNameEnumFromString(std::string(ads::EnumName(p))), p) << v;
    }
    // A wrong case or an unlisted level gives NONE instead of an error, which lets a document
    // carry names this build does not know.
    for (const char* other : {"Level5", "mainmenuplay", "NONE", ""})
        EXPECT_EQ(QXUtils::GetPlaceholderNameEnumFromString(std::string(other)), PlaceholderName::NONE) << other;
}

TEST(QXUtils, BannerTextsAndTheirAdMobCounterparts) {
    // The accepted spelling is "Centre". "Center" and "TopCenter" are unknown texts and fall to
    // Top like an absent one, so "Center" does not give BannerPosition::Center.
    const std::pair<std::optional<std::string>, BannerPosition> positions[] = {
        {"TopCentre", BannerPosition::Top},     {"BottomCentre", BannerPosition::Bottom},
        {"TopLeft", BannerPosition::TopLeft},   {"TopRight", BannerPosition::TopRight},
        {"BottomLeft", BannerPosition::BottomLeft}, {"BottomRight", BannerPosition::BottomRight},
        {"Center", BannerPosition::Top},        {"TopCenter", BannerPosition::Top},
        {std::nullopt, BannerPosition::Top},
    };
    for (const auto& [text, position] : positions)
        EXPECT_EQ(QXUtils::GetBannerPositionEnumFromString(text), position) << text.value_or("(absent)");
    // The text of the size has no effect: even the names of existing sizes read as Banner.
    for (const char* size : {"Leaderboard", "SmartBanner", "anything"})
        EXPECT_EQ(QXUtils::GetBannerSizeEnumFromString(std::string(size)), BannerSize::Banner) << size;

    // The enum conversion does tell the sizes apart, although the text conversion above gives
    // Banner for the names of these same two sizes.
    EXPECT_EQ(QXUtils::GetAdmobBannerSizeFromQXBannerSize(BannerSize::Leaderboard), admob::AdSize::Leaderboard());
    EXPECT_EQ(QXUtils::GetAdmobBannerSizeFromQXBannerSize(BannerSize::SmartBanner), admob::AdSize::SmartBanner());
    // Zero is not a size with an AdMob counterpart, and it is what a manager holds before a
    // document is read. The caller gets no value and not a default size.
    EXPECT_EQ(QXUtils::GetAdmobBannerSizeFromQXBannerSize(static_cast<BannerSize>(0)), std::nullopt);
    EXPECT_EQ(QXUtils::GetAdmobBannerSizeFromQXBannerSize(BannerSize::NONE), std::nullopt);
    EXPECT_EQ(QXUtils::GetAdmobBannerPosFromQXBannerPos(BannerPosition::BottomLeft), admob::AdPosition::BottomLeft);
    // Center and NONE both end at TopRight. This fallback differs from the one for texts, where an
    // unknown position becomes Top.
    EXPECT_EQ(QXUtils::GetAdmobBannerPosFromQXBannerPos(BannerPosition::Center), admob::AdPosition::TopRight);
    EXPECT_EQ(QXUtils::GetAdmobBannerPosFromQXBannerPos(BannerPosition::NONE), admob::AdPosition::TopRight);
}

// ---- Reading rules -------------------------------------------------------------

class ReadingRules : public citybus::test::AdsTest {
protected:
    /// Reads `document` into a fresh manager's records.
    ads::QXAdsManager& Read(const std::string& document) {
        // A new manager for each document keeps values of the previous one from leaking in, which
        // matters because some absent members leave the held value alone.
        MakeManager();
        // Calls the controller's reader directly, so the rules are tested without a server, a
        // frame or a network start-up.
        controller()->populateQXAdsParamsFromFile(document, manager);
        return *manager;
    }
};

using Networks = std::vector<AdNetworkName>;

// Each case wraps one member in an otherwise complete document.
struct Rule {
    const char* what;
    std::string document;
    // Makes its own expectations on the records and returns nothing. The case's name reaches a
    // failure message through the trace set in the loop.
    std::function<void(const ads::QXAdsManager&)> check;
};

// The value is pasted in as raw JSON, so a text has to bring its own quotes: true gives a boolean,
// while "true" with quotes gives a text.
std::string WithTestMode(const std::string& value) {
    return R"({"AllEnabled": true, "TestMode": )" + value + R"(, "AdIDs": {}, "AdType": {}})";
}
// Takes the whole banner object, braces included. The key "BanerAd" is spelled as the reader looks
// it up; a corrected spelling would test an absent banner.
std::string WithBanner(const std::string& banner) {
    return R"({"AllEnabled": true, "AdIDs": {}, "AdType": {"BanerAd": )" + banner + "}}";
}
// Takes the whole table object and closes the three levels around it. TestMode and the banner are
// left out, so a case built here also shows what an absent banner reads as.
std::string WithInterstitials(const std::string& placeholders) {
    return R"({"AllEnabled": true, "AdIDs": {}, "AdType": {"Interstitial": {"placeholder": )" + placeholders + "}}}";
}

// "PauseBtn", `others` unknown names, then "PauseBtn" again: it keeps its
// first place and takes the last networks.
std::string ManyPlaceholders(int others) {
    // With others = 2 the members are PauseBtn, Other0, Other1, PauseBtn: four members but three
    // different names. The literal leaves the outer object open for the loop and the return to
    // finish.
    std::string out = R"({"PauseBtn": {"Network": ["Admob"]})";
    for (int i = 0; i < others; ++i) out += ", \"Other" + std::to_string(i) + R"(": {"Network": ["Unity"]})";
    return out + R"(, "PauseBtn": {"Network": ["Facebook"]}})";
}

TEST_F(ReadingRules, EachKindOfMemberReadsAsDocumented) {
    // Each of these helpers returns a check that runs later, from the loop at the end, so the
    // expected value is captured by copy. A reference to the parameter would dangle by then.
    auto testMode = [](bool expected) {
        return [expected](const ads::QXAdsManager& m) { EXPECT_EQ(m._TestMode, expected); };
    };
    auto bannerNetworks = [](Networks expected) {
        return [expected](const ads::QXAdsManager& m) {
            EXPECT_EQ(m._qXAdType._qXBannerMediation._adNetworkName, expected);
        };
    };
    auto position = [](BannerPosition expected) {
        return [expected](const ads::QXAdsManager& m) { EXPECT_EQ(m._qXAdType._qXBannerMediation._position, expected); };
    };
    // The table is optional and is compared with a plain vector. An absent table never equals a
    // vector, so table({}) demands a table that was assigned and is empty.
    auto table = [](std::vector<ads::PlaceHolder> expected) {
        return [expected](const ads::QXAdsManager& m) {
            EXPECT_EQ(m._qXAdType._qXInterstitialMediation._placeHolder, expected);
        };
    };
    const Rule rules[] = {
        // Flags: the text true / false in any case around blanks, else any
        // non-empty text; booleans and numbers by their text.
        {"flag yes", WithTestMode(R"("yes")"), testMode(true)},
        {"flag False", WithTestMode(R"("False")"), testMode(false)},
        {"flag false with blanks", WithTestMode(R"("  false ")"), testMode(false)},
        {"flag TRUE", WithTestMode(R"(" TRUE")"), testMode(true)},
        {"flag empty text", WithTestMode(R"("")"), testMode(false)},
        {"flag boolean", WithTestMode("true"), testMode(true)},
        {"flag number 0", WithTestMode("0"), testMode(true)},
        {"flag object", WithTestMode("{}"), testMode(false)},
        {"flag number -1", WithTestMode("-1"), testMode(true)},
        {"flag number 0.0", WithTestMode("0.0"), testMode(true)},
        // Networks keep unknown names at their place.
        {"networks", WithBanner(R"({"Network": ["Admob", "admob", "AppLovin"]})"),
         bannerNetworks({AdNetworkName::ADMOB, AdNetworkName::NONE, AdNetworkName::NONE})},
        {"network number", WithBanner(R"({"Network": [4, "Facebook"]})"),
         bannerNetworks({AdNetworkName::NONE, AdNetworkName::FACEBOOK})},
        {"no network", WithBanner(R"({"Enabled": true})"), bannerNetworks({})},
        {"position Center", WithBanner(R"({"Position": "Center"})"), position(BannerPosition::Top)},
        {"position TopCenter", WithBanner(R"({"Position": "TopCenter"})"), position(BannerPosition::Top)},
        {"no position", WithBanner("{}"), position(BannerPosition::Top)},
        {"position BottomCentre", WithBanner(R"({"Position": "BottomCentre"})"), position(BannerPosition::Bottom)},
        {"size Leaderboard",
         WithBanner(R"({"Size": "Leaderboard"})"),
         [](const ads::QXAdsManager& m) { EXPECT_EQ(m._qXAdType._qXBannerMediation._size, BannerSize::Banner); }},
        {"banner absent",
         WithInterstitials("{}"),
         [](const ads::QXAdsManager& m) {
             // An absent banner section gives a banner that is off, at the top and without
             // networks.
             const auto& b = m._qXAdType._qXBannerMediation;
             EXPECT_FALSE(b._isEnabled);
             EXPECT_EQ(b._position, BannerPosition::Top);
             EXPECT_EQ(b._adNetworkName, Networks{});
         }},
        // Placeholder tables keep document order and unknown names.
        {"placeholders",
         WithInterstitials(R"({"PauseBtn": {"Network": ["Unity"]}, "Level5": {"Network": ["Admob"]},
                                "MainMenuPlay": {}, "Level6": {"Network": []}, "PauseBtn": {"Network": ["Facebook"]}})"),
         table({{PlaceholderName::PauseBtn, Networks{AdNetworkName::FACEBOOK}},
                {PlaceholderName::NONE, Networks{AdNetworkName::ADMOB}},
                {PlaceholderName::MainMenuPlay, Networks{}},
                {PlaceholderName::NONE, Networks{}}})},
        // Escapes and UTF-8 read as their plain spelling.
        {"escaped names",
         WithInterstitials(R"({"Pause\u0042tn": {"Network": ["Uni\u0074y"]}, "Level\u00e9": {"Network": ["Admob"]},
                                "PauseBtn": {"Network": ["Facebook", "Admo\u0062"]}})"),
         table({{PlaceholderName::PauseBtn, Networks{AdNetworkName::FACEBOOK, AdNetworkName::ADMOB}},
                {PlaceholderName::NONE, Networks{AdNetworkName::ADMOB}}})},
        {"a name repeated after many others", WithInterstitials(ManyPlaceholders(40)), [](const ads::QXAdsManager& m) {
             const auto& t = m._qXAdType._qXInterstitialMediation._placeHolder;
             // The optional is tested before its size is read, and the assertion ends this check
             // before front() and back() could touch a missing table. 40 other names and one
             // PauseBtn make 41 entries from 42 members.
             ASSERT_TRUE(t && t->size() == 41u);
             // PauseBtn holds Facebook alone, so the second set of networks replaced the first and
             // was not added to it.
             EXPECT_EQ(t->front(), (ads::PlaceHolder{PlaceholderName::PauseBtn, Networks{AdNetworkName::FACEBOOK}}));
             // The last entry is Other39. Its name is unknown, but its network is kept.
             EXPECT_EQ(t->back()._adNetworkName, Networks{AdNetworkName::UNITY});
         }},
        {"placeholder null entry", WithInterstitials(R"({"HomeBtn": null})"),
         table({{PlaceholderName::HomeBtn, Networks{}}})},
        {"no placeholder member",
         R"({"AllEnabled": true, "AdIDs": {}, "AdType": {"Interstitial": {}}})", table({})},
        {"no interstitial section", R"({"AllEnabled": true, "AdIDs": {}, "AdType": {}})", table({})},
        // Identifiers: absent is not empty.
        {"identifiers",
         R"({"AllEnabled": true, "AdIDs": {"AdmobAppID": "", "UnityAppID": 4718265, "ISAPPID": null}, "AdType": {}})",
         [](const ads::QXAdsManager& m) {
             // Empty text stays a value, while null (ISAPPID) and a key that is not there
             // (FBInterID) both give no value. The number is kept as its digits.
             EXPECT_EQ(m._qXAdNetworkIDS._admobAppID, std::optional<std::string>(""));
             EXPECT_EQ(m._qXAdNetworkIDS._unityAppID, std::optional<std::string>("4718265"));
             EXPECT_EQ(m._qXAdNetworkIDS._ISAPPID, std::nullopt);
             EXPECT_EQ(m._qXAdNetworkIDS._fbInterID, std::nullopt);
         }},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.what);
        rule.check(Read(rule.document));
    }
}

TEST_F(ReadingRules, AFreshManagerHoldsNothingAndTheBuiltInCopyIsComplete) {
    // This is the same object that manager points to, so these checks have to come before the
    // built-in copy is read into it.
    const ads::QXAdsManager& fresh = *MakeManager();
    EXPECT_FALSE(fresh._AllEnabled);
    EXPECT_EQ(fresh._qXAdType._qXBannerMediation._size, static_cast<BannerSize>(0));
    EXPECT_FALSE(fresh._qXAdType._qXInterstitialMediation._placeHolder.has_value());
    EXPECT_FALSE(fresh._qXAdNetworkIDS._admobAppID.has_value());

    // Every placeholder the game asks for is in the table it asks.
    manager->ReadJsonAdsDataFromFile();
    EXPECT_TRUE(manager->_AllEnabled);
    EXPECT_TRUE(manager->_TestMode);
    // Lists the placeholder names in table order. An absent table gives an empty list, so it shows
    // up as a failed comparison and not as access to a missing value.
    auto names = [](const std::optional<std::vector<ads::PlaceHolder>>& t) {
        std::vector<PlaceholderName> out;
        for (const auto& p : t.value_or(std::vector<ads::PlaceHolder>{})) out.push_back(p._placeholderName);
        return out;
    };
    using P = PlaceholderName;
    // Order is part of the comparison, because a table keeps the order of its document. Reordering
    // the built-in copy means changing this list too.
    EXPECT_EQ(names(manager->_qXAdType._qXInterstitialMediation._placeHolder),
              (std::vector<P>{P::MainMenuPlay, P::LvlSelectNext, P::GamePlayComplete, P::GamePlayFail, P::SettingsBtn,
                              P::PauseBtn}));
    EXPECT_EQ(names(manager->_qXAdType._qXRewardedMediation._placeHolder),
              (std::vector<P>{P::LvlSelectionRewarded, P::ItemSelectionRewarded, P::RewardedLocation1}));
    // One identifier for each of four networks is sampled here, so a gap in another identifier
    // would not be noticed.
    for (const auto& id : {manager->_qXAdNetworkIDS._admobRewardedID, manager->_qXAdNetworkIDS._unityAppID,
                           manager->_qXAdNetworkIDS._fbRewardedID, manager->_qXAdNetworkIDS._ISAPPID})
        EXPECT_FALSE(ads::IsMissing(id));
}

}  // namespace
