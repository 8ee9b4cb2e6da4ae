// The ads manager's start-up: the networks in their order once a document is
// read completely, each missing identifier's line, test mode, and the one
// banner with its network's position and size.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/adclients/ad_sandbox.h"
#include "tests/ads/ads_fixture.h"

namespace {

using citybus::test::Document;
using platform::adclients::AdNetwork;
using platform::adclients::AdSandbox;
using platform::adclients::BannerInfo;
namespace admob = platform::adclients::admob;
namespace unityads = platform::adclients::unityads;
namespace audience = platform::adclients::audience;
namespace ironsource = platform::adclients::ironsource;

class AdsStartup : public citybus::test::AdsTest {
protected:
    /// The banners on the screen, by network.
    std::vector<const BannerInfo*> Shown() {
        // The pointers lead to the sandbox's own entries and are not copies, so read them before
        // the next ResetAds(). A sandbox that does not exist gives an empty list, the same answer
        // as a sandbox with no visible banner.
        std::vector<const BannerInfo*> out;
        if (AdSandbox* s = AdSandbox::Find())
            for (const BannerInfo& b : s->Banners())
                if (b.loaded && b.visible) out.push_back(&b);
        return out;
    }
    const BannerInfo* ShownBanner() {
        const auto shown = Shown();
        // Null stands for no banner and also for two or more, so a test that asserts a non-null
        // result has proved there is exactly one.
        return shown.size() == 1 ? shown.front() : nullptr;
    }
};

// `members` is pasted as raw text between the braces of "AdIDs", so it must be comma-separated
// pairs with no comma at the end. The interstitial and rewarded tables stay empty: what loads at
// start-up follows from the identifiers, not from placeholders.
std::string Ids(const std::string& members) {
    return R"({"AllEnabled": true, "TestMode": false, "AdIDs": {)" + members +
           R"(}, "AdType": {"BanerAd": {"Enabled": true, "Network": ["Admob"]}, "Interstitial": {}, "Rewarded": {}}})";
}

TEST_F(AdsStartup, NetworksStartInOrderAndEachMissingIdentifierIsNamed) {
    // Two identifiers are empty strings and the rest are absent. Both kinds must count as missing:
    // "AdmobAppID" is empty and "UnityAppID" is absent, and each gets its line below.
    StartWith(Ids(R"("AdmobAppID": "", "FBInterID": "")"));
    // Comparing the whole list fixes the order of the networks and rules out extra lines. The
    // Facebook banner line is about the banner list, which names Admob, and not about an
    // identifier. No ironSource banner line follows its missing app identifier, because that ends
    // the network's start before its banner is considered.
    EXPECT_EQ(ManagerLines(), (std::vector<std::string>{
                                  "Ads are enabled From Server Side",
                                  "Admob App Id empty",
                                  "AdmobBanner Id empty",
                                  "AdmobInterstitial ID Empty",
                                  "Admob Rewarded ID Empty",
                                  "Unity Ads ID Empty",
                                  "Facebook Banner Ad not at No.1 in list",
                                  "Facebook Interstitial Id empty",
                                  "Facebook Rewarded Id empty",
                                  "Iron Source App Id empty",
                              }));
    EXPECT_FALSE(admob::MobileAds::IsInitialized());
    EXPECT_FALSE(unityads::Advertisement::isInitialized());
    EXPECT_FALSE(ironsource::IronSource::Agent()->isInitialized());
    EXPECT_FALSE(manager->bannerView || manager->AM_Interstitial || manager->AM_rewardedAd ||
                 manager->_fbInterstitialAd || manager->_fbrewardedVideoAd);
}

TEST_F(AdsStartup, OneMissingIdentifierStopsOnlyItsOwnFormat) {
    // This array and `lines` are paired by index, and the numbers in the expectations at the end
    // of the loop are the same indexes. Adding or moving an entry means changing all three places.
    const char* all[] = {R"("AdmobAppID": "app~1")",      R"("AdmobBannerID": "unit/banner")",
                         R"("AdmobInterstitialID": "unit/inter")", R"("AdmobRewardedID": "unit/rewarded")",
                         R"("UnityAppID": "1234567")",    R"("FBInterID": "fb_inter")",
                         R"("FBRewardedID": "fb_rewarded")", R"("ISAPPID": "iskey")"};
    const char* lines[] = {"Admob App Id empty",         "AdmobBanner Id empty",  "AdmobInterstitial ID Empty",
                           "Admob Rewarded ID Empty",    "Unity Ads ID Empty",    "Facebook Interstitial Id empty",
                           "Facebook Rewarded Id empty", "Iron Source App Id empty"};
    for (size_t missing = 0; missing < std::size(all); ++missing) {
        SCOPED_TRACE(lines[missing]);
        log->Clear();
        std::string members;
        // The separator is added once something is already in `members`, so leaving out entry 0
        // still gives valid JSON that begins with the banner identifier.
        for (size_t i = 0; i < std::size(all); ++i)
            if (i != missing) members += (members.empty() ? "" : ", ") + std::string(all[i]);
        ResetAds();
        StartWith(Ids(members));
        int empties = 0;
        // The search leaves out the first letter because the log lines spell both "empty" and
        // "Empty". A count of one shows that no other identifier was reported along with the
        // missing one.
        for (const std::string& l : ManagerLines()) empties += l.find("mpty") != std::string::npos;
        EXPECT_EQ(empties, 1);
        EXPECT_TRUE(log->Contains(lines[missing]));
        // Each expectation is false in one round and true in the other seven. In round 0 AdMob
        // itself is not initialized, yet its banner, interstitial and rewarded objects must still
        // be created, since their own identifiers are present.
        EXPECT_EQ(admob::MobileAds::IsInitialized(), missing != 0);
        EXPECT_EQ(manager->bannerView != nullptr, missing != 1);
        EXPECT_EQ(manager->AM_Interstitial != nullptr, missing != 2);
        EXPECT_EQ(manager->AM_rewardedAd != nullptr, missing != 3);
        // From here some checks ask for loaded ads and not just created objects, so they rely on
        // StartWith() having let the first loads finish.
        EXPECT_EQ(unityads::Advertisement::IsReady("video"), missing != 4);
        EXPECT_EQ(manager->_isFBInterLoaded, missing != 5);
        EXPECT_EQ(manager->_isFBRewardedLoaded, missing != 6);
        EXPECT_EQ(ironsource::IronSource::Agent()->isInterstitialReady(), missing != 7);
    }
}

TEST_F(AdsStartup, TheFirstNetworkOfTheBannerListAloneServesTheBanner) {
    struct Case {
        const char* what;
        const char* banner;
        // Empty means that no banner may be on the screen at all.
        std::optional<AdNetwork> shown;
        std::vector<std::string> lines;
    };
    // A later entry is no fallback: with Facebook first, Admob just logs that it is not at No.1.
    // "Enabled": false silences two networks with the same line, but the ironSource banner is
    // still shown. Unity at the head leaves the screen without a banner, just as an empty list
    // does.
    const Case cases[] = {
        {"Facebook before Admob", R"({"Enabled": true, "Network": ["Facebook", "Admob"]})", AdNetwork::AudienceNetwork,
         {"Admob Banner Ad not at No.1 in list", "Iron Source Banner ad not at No.1 in list", "FBBanner loaded"}},
        {"disabled, ironSource first", R"({"Enabled": false, "Network": ["IronSource"]})", AdNetwork::IronSource,
         {"Banner Ad Disbale", "Banner Ad Disbale", "iron Source: BannerAdLoadedEvent"}},
        {"Unity first", R"({"Enabled": true, "Network": ["Unity"]})", std::nullopt,
         {"Admob Banner Ad not at No.1 in list", "Facebook Banner Ad not at No.1 in list",
          "Iron Source Banner ad not at No.1 in list"}},
        {"empty list", R"({"Enabled": true, "Network": []})", std::nullopt,
         {"Admob Banner Ad not at No.1 in list", "Facebook Banner Ad not at No.1 in list",
          "Iron Source Banner ad not at No.1 in list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAds();
        StartWith(Document("{}", "{}", c.banner));
        for (const std::string& line : c.lines) EXPECT_TRUE(log->Contains(std::string(citybus::test::kManagerPrefix) + line)) << line;
        int bannerLines = 0;
        // "anner" catches "Banner" and "banner" alike. The total is needed because Contains() is
        // satisfied by one match: the disabled case lists the same line twice and must count three
        // lines, not two.
        for (const std::string& l : ManagerLines()) bannerLines += l.find("anner") != std::string::npos;
        EXPECT_EQ(bannerLines, static_cast<int>(c.lines.size()));
        const auto shown = Shown();
        // This must stop the test on a mismatch, since front() on an empty vector is undefined.
        ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
        if (c.shown) { EXPECT_EQ(shown.front()->network, *c.shown); }
    }
}

TEST_F(AdsStartup, EachBannerNetworkPlacesItsBannerAsItMapsThePosition) {
    struct Case {
        const char* network;
        const char* position;
        // Anchors run from {0, 0} at the bottom left to {1, 1} at the top right. A width of 0 in
        // `sizeDp` means the full width of the screen.
        glm::vec2 anchor;
        glm::vec2 sizeDp;
    };
    // AdMob keeps the corners, so "BottomRight" becomes {1, 0}, while "Center" lands at the top
    // centre like "TopCentre". The other two keep just top or bottom and centre the banner:
    // "TopRight" becomes {0.5, 1}.
    const Case cases[] = {
        {"Admob", "TopLeft", {0, 1}, {320, 50}},        {"Admob", "BottomRight", {1, 0}, {320, 50}},
        {"Admob", "TopCentre", {0.5f, 1}, {320, 50}},   {"Admob", "Center", {0.5f, 1}, {320, 50}},
        {"Facebook", "TopRight", {0.5f, 1}, {0, 50}},   {"Facebook", "BottomLeft", {0.5f, 0}, {0, 50}},
        {"IronSource", "TopLeft", {0.5f, 1}, {320, 50}}, {"IronSource", "BottomRight", {0.5f, 0}, {320, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " " + c.position);
        ResetAds();
        StartWith(Document("{}", "{}",
                           std::string(R"({"Enabled": true, "Position": ")") + c.position + R"(", "Network": [")" +
                               c.network + R"("]})"));
        const BannerInfo* b = ShownBanner();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->anchor, c.anchor);
        EXPECT_EQ(b->sizeDp, c.sizeDp);
        // The view the player sees sits there too.
        auto* view = platform::GameObject::Find("AdSandbox/Banners/" + std::string(platform::adclients::NetworkKey(b->network)) +
                                                "Banner");
        ASSERT_NE(view, nullptr);
        const platform::Rect r = view->GetComponent<platform::RectTransform>()->GetCanvasRect();
        if (c.sizeDp.x > 0) EXPECT_FLOAT_EQ(r.width, c.sizeDp.x * AdSandbox::kUnitsPerDp);
        else EXPECT_FLOAT_EQ(r.width, 1280);
        // The rectangle's y is its lower edge, measured upwards from the bottom of a canvas 720
        // units high. A top banner therefore starts at 720 minus its height and a bottom one at 0.
        EXPECT_FLOAT_EQ(r.y, c.anchor.y > 0.5f ? 720 - r.height : 0);
    }
}

TEST_F(AdsStartup, TestModeReplacesAdMobUnitsAndPrefixesAudienceNetworkOnce) {
    StartWith(Document(R"({"MainMenuPlay": {"Network": ["Facebook"]}})", "{}",
                       R"({"Enabled": true, "Network": ["Facebook"]})", "true"));
    // This is a reference, so the last check of the test reads the identifiers as they stand after
    // the repeated loads.
    const auto& ids = manager->_qXAdNetworkIDS;
    EXPECT_EQ(ids._admobAppID, std::optional<std::string>("ca-app-pub-3940256099942544~3347511713"));
    EXPECT_EQ(ids._admobInterstitialID, std::optional<std::string>("ca-app-pub-3940256099942544/1033173712"));
    EXPECT_EQ(ids._admobRewardedID, std::optional<std::string>("ca-app-pub-3940256099942544/5224354917"));
    EXPECT_EQ(ids._admobBannerID, std::optional<std::string>("unit/banner")) << "the banner is not AdMob's";
    // The banner's prefix is written into the stored identifier. The interstitial and rewarded
    // prefixes show up in the ad's placement instead, and `_fbInterID` stays bare.
    EXPECT_EQ(ids._fbBannerID, std::optional<std::string>("IMG_16_9_APP_INSTALL#fb_banner"));
    EXPECT_TRUE(unityads::Advertisement::testMode());
    // Several interstitial loads later the placement still has one prefix
    // and the configured identifier is unchanged.
    for (int i = 0; i < 3; ++i) {
        // Whether the ad is shown or found unavailable, a new one is requested, and three seconds
        // leave time for it. A prefix added to the stored identifier would have piled up by the
        // third pass.
        manager->ShowInterstitial(ads::PlaceholderName::MainMenuPlay);
        RunSeconds(3);
    }
    ASSERT_TRUE(manager->_fbInterstitialAd);
    EXPECT_EQ(manager->_fbInterstitialAd->PlacementId(), "PLAYABLE#fb_inter");
    EXPECT_EQ(manager->_fbrewardedVideoAd->PlacementId(), "PLAYABLE#fb_rewarded");
    EXPECT_EQ(ids._fbInterID, std::optional<std::string>("fb_inter"));
}

TEST_F(AdsStartup, InTestModeAnEmptyAdMobUnitStaysEmpty) {
    StartWith(R"({"AllEnabled": true, "TestMode": true, "AdIDs": {"AdmobAppID": "app~1", "AdmobInterstitialID": ""},
                  "AdType": {"Interstitial": {"placeholder": {"PauseBtn": {"Network": ["Admob"]}}}}})");
    EXPECT_TRUE(log->Contains("AdmobInterstitial ID Empty"));
    // The value must be present and empty: neither dropped nor replaced by a test unit.
    EXPECT_EQ(manager->_qXAdNetworkIDS._admobInterstitialID, std::optional<std::string>(""));
    EXPECT_FALSE(manager->AM_Interstitial);
    const size_t mark = Mark();
    // The show finds no ad, tries to request one and meets the same check as the start did. The
    // mark before it keeps the start's identical line out of the comparison.
    manager->ShowInterstitial(ads::PlaceholderName::PauseBtn);
    EXPECT_EQ(ManagerLinesSince(mark), (std::vector<std::string>{"ShowInterstitial(): PlaceholderName PauseBtn Found",
                                                                 "ShowInterstitial(): Adnetwork ADMOB Found",
                                                                 "AdmobInterstitial ID Empty"}));
}

TEST_F(AdsStartup, HiddenBannersStayPutAroundTheCrossPromotionInterstitial) {
    StartWith(Document(R"({"SettingsBtn": {"Network": ["QXAds"]}})", "{}"));
    AddLoadedCrossPromo();
    ASSERT_TRUE(manager->bannerView);
    // The lambda reads `bannerView` afresh at each call. After destroyBanner() the test asks the
    // sandbox through Shown() instead.
    auto visible = [&] { return manager->bannerView->IsVisible(); };
    ASSERT_TRUE(visible());

    // Not hidden by the game: the cross-promotion interstitial takes the
    // banner away and gives it back.
    manager->ShowInterstitial(ads::PlaceholderName::SettingsBtn);
    EXPECT_FALSE(visible());
    crossPromo->hideInterstitial();
    EXPECT_TRUE(visible());

    // Hiding by the game has to be remembered apart from the interstitial's temporary hiding.
    // Otherwise closing the interstitial would bring back a banner the game had put away.
    manager->hideBanner();
    EXPECT_FALSE(visible());
    manager->ShowInterstitial(ads::PlaceholderName::SettingsBtn);
    crossPromo->hideInterstitial();
    EXPECT_FALSE(visible()) << "a banner the game hid stays hidden";

    manager->showBanner();
    EXPECT_TRUE(visible());
    manager->ShowInterstitial(ads::PlaceholderName::SettingsBtn);
    EXPECT_FALSE(visible()) << "and the interstitial moves it again";
    crossPromo->hideInterstitial();
    EXPECT_TRUE(visible());

    // Destroying is final where hiding is not: showBanner() must not build a new banner.
    manager->destroyBanner();
    EXPECT_TRUE(Shown().empty());
    manager->showBanner();
    EXPECT_TRUE(Shown().empty()) << "a destroyed banner is gone for the run";
}

}  // namespace
