// The cash wallet: the cash panel manager, the cash displays, the rewards
// panel and the cash panel's own controls, on the real progress store and
// the ad sandbox.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/QXAnalyticsManager.h"
#include "frontend/PlayerPrefz.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "tests/frontend/wallet_fixture.h"

namespace {

using frontend::cashBundlesManager;
using frontend::cashPlusButton;
using frontend::PlayerPrefz;
using platform::adclients::ShowOutcome;
using platform::PlayerPrefs;

// Two observers added to the wallet fixture. Texts records what one display shows over time, so a
// count-up can be compared as a whole list; Lines counts log messages equal to a given text, so a
// message that merely contains the word is left out.
class CashWallet : public citybus::test::WalletTest {
protected:
    /// Every text `display` shows from now on for `seconds`, repeats left out.
    std::vector<std::string> Texts(const cashPlusButton* display, double seconds) {
        // The list opens with the text as it stands before any frame runs, so an expected list
        // must begin with it too. Sampling is once per frame: a text set and replaced inside one
        // frame is not seen. Only neighbouring repeats are dropped, so a text that comes back
        // later is listed again.
        std::vector<std::string> seen{Label(display)};
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            Frames(1);
            if (Label(display) != seen.back()) seen.push_back(Label(display));
        }
        return seen;
    }
    /// Log lines that are exactly `text`.
    int Lines(const std::string& text) {
        int n = 0;
        for (const auto& l : log->Lines()) n += l.message == text;
        return n;
    }
};

// ---- The cash panel manager -------------------------------------------------

TEST_F(CashWallet, GrantsLandInTheWalletOnceTheManagerHasStarted) {
    EXPECT_EQ(cashBundlesManager::CASH_STR, "CTOTALCASH");
    // The grant goes under the key the started manager put into CASH_STR. The missing "PlayerCash"
    // key below shows that it was not written under that one as well.
    cashBundlesManager::addCash(250);
    EXPECT_EQ(Cash(), 250);
    EXPECT_EQ(cashBundlesManager::getCash(), 250);
    EXPECT_FALSE(PlayerPrefs::HasKey("PlayerCash"));

    // setCash replaces the balance instead of adding to it: 250 becomes 40, not 290.
    cashBundlesManager::setCash(40);
    EXPECT_TRUE(log->Contains("prefs   40"));
    EXPECT_EQ(Cash(), 40);
}

TEST_F(CashWallet, ASecondManagerLogsTheViolationAndStaysInert) {
    // Counted before the copy exists, so the check at the end covers the copy's start and the
    // grant together. If both managers answered the grant, the difference would be 2.
    const int coins = CoinsPlayed();
    cashBundlesManager* second = MakeCashManager("LaterCopy", {5, 5});
    // Set before the frame in which the copy starts. Were its start to take effect, CASH_STR would
    // read "Elsewhere" and the grant of 10 would miss the wallet.
    second->CASH_STR_ASSIGN = "Elsewhere";
    Frames(1);
    EXPECT_TRUE(log->Contains("Violation of Singelton pattern LaterCopy (cashBundlesManager)"));
    EXPECT_EQ(cashBundlesManager::instance.Get(), cash);
    EXPECT_EQ(cashBundlesManager::CASH_STR, "CTOTALCASH") << "the copy's start changes nothing";
    cashBundlesManager::addCash(10);
    EXPECT_EQ(Cash(), 10);
    EXPECT_EQ(CoinsPlayed(), coins + 1) << "one coin, from the registered manager";
}

TEST_F(CashWallet, WithoutAManagerAGrantIsStoredUnderPlayerCashAndRefreshesNothing) {
    cashPlusButton* display = MakeDisplay("Display");
    Frames(1);
    platform::Object::Destroy(cash->gameObject());
    Frames(1);
    // The key is a static member and not part of the destroyed object, so the test sets it by hand
    // to reach the state without a manager.
    cashBundlesManager::CASH_STR = "PlayerCash";  // as before any manager started
    const int coins = CoinsPlayed();

    cashBundlesManager::addCash(70);
    cashBundlesManager::showCashBundle();  // nothing to show
    EXPECT_EQ(Pref("PlayerCash"), 70);
    // The 70 sits under "PlayerCash" alone. The wallet's own balance stays 0, no coin is played
    // and the display keeps the "0 " it had.
    EXPECT_EQ(Cash(), 0);
    EXPECT_EQ(CoinsPlayed(), coins);
    EXPECT_EQ(Label(display), "0 ");
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(CashWallet, TheBalanceSaturatesInsteadOfWrapping) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* key;
        std::int32_t start, add, expected;
    };
    // The first three rows pass a limit: kMax - 50 + 1000 would overshoot by 950 and stays at
    // kMax, and kMin + 10 - 100 would undershoot by 90 and stays at kMin. The last row is a plain
    // sum that reaches 0, to show that clamping leaves ordinary results alone. Both keys are
    // covered because a grant can be stored under either.
    const Case cases[] = {
        {"CTOTALCASH", kMax - 50, 1000, kMax},
        {"CTOTALCASH", kMin + 10, -100, kMin},
        {"PlayerCash", kMax, 1, kMax},
        {"PlayerCash", 5, -5, 0},
    };
    cashPlusButton* display = MakeDisplay("Display");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.start) + " + " + std::to_string(c.add));
        // addCash stores under whatever CASH_STR names, so this line sends the grant to the row's
        // key.
        cashBundlesManager::CASH_STR = c.key;
        PlayerPrefs::SetInt(c.key, c.start);
        cashBundlesManager::addCash(c.add);
        EXPECT_EQ(Pref(c.key), c.expected);
    }
    // Back to the wallet's key, which the display shows. From kMax - 1 a grant of kMax can raise
    // the balance by only 1, and both the immediate text and the end of the count-up must give
    // that clamped balance, not the sum.
    cashBundlesManager::CASH_STR = "CTOTALCASH";
    PlayerPrefs::SetInt("CTOTALCASH", kMax - 1);
    cashBundlesManager::addCash(kMax);
    EXPECT_EQ(Label(display), "2147483647 ");
    EXPECT_EQ(Texts(display, 4).back(), "2147483647$") << "the count-up ends on the saturated balance";
}

TEST_F(CashWallet, EveryGrantPlaysTheCoinWhileEffectsAreOn) {
    cashBundlesManager::addCash(1);
    EXPECT_EQ(effects->clip, sound->PurchaseSFX);
    EXPECT_EQ(effects->playCount(), 1);
    // Setting the balance plays the coin just as adding does, so the count goes from 1 to 2.
    cashBundlesManager::setCash(9);
    EXPECT_EQ(effects->playCount(), 2);

    PlayerPrefs::SetInt("sound", 1);  // the player switched effects off
    // With effects off the count stays at 2, but the money still arrives: 9 + 1 = 10.
    cashBundlesManager::addCash(1);
    EXPECT_EQ(effects->playCount(), 2);
    EXPECT_EQ(Cash(), 10);
}

TEST_F(CashWallet, TheRefreshDelegateRunsAfterTheDisplaysAndItsFailureIsSwallowed) {
    cashPlusButton* display = MakeDisplay("Display");
    std::vector<std::string> seen;
    // The delegate holds references to this test's locals, so it must not run after they are gone;
    // the one set below replaces it and captures nothing. It records the label at the moment it is
    // called, which is how the order of the refresh is seen.
    cashBundlesManager::setRefreshDelegate([&] { seen.push_back(Label(display)); });
    cashBundlesManager::addCash(30);
    EXPECT_EQ(seen, std::vector<std::string>{"30 "}) << "the displays are refreshed first";

    // The exception must not leave addCash. The 5 is stored and shown all the same, giving 30 + 5
    // = 35.
    cashBundlesManager::setRefreshDelegate([] { throw std::runtime_error("listener gone"); });
    cashBundlesManager::addCash(5);
    EXPECT_EQ(Cash(), 35);
    EXPECT_EQ(Label(display), "35 ");
    EXPECT_EQ(seen.size(), 1u) << "the earlier delegate was replaced";
}

// ---- Cash displays -------------------------------------------------------------

TEST_F(CashWallet, ANewDisplayRegistersAndEveryRegisteredDisplayShowsTheBalance) {
    // Stored before there is any display, so "1200 " in place of "stale" can only come from the
    // new display reading the balance.
    PlayerPrefz::AddIntoTotalCash(1200);
    cashPlusButton* first = MakeDisplay("First", "stale");
    EXPECT_EQ(Label(first), "1200 ");
    // A wrong text put there on purpose: it is repaired only if the second display's registration
    // refreshes the first one too.
    first->cashText->text = "scribbled";
    cashPlusButton* second = MakeDisplay("Second");
    EXPECT_EQ(Label(second), "1200 ");
    EXPECT_EQ(Label(first), "1200 ") << "a new display refreshes every registered one";
    EXPECT_EQ(Lines("added!"), 2);
    EXPECT_EQ(cashPlusButton::instances.size(), 2u);

    // Adding a display that is already listed neither lengthens the list nor logs "added!" again.
    cashPlusButton::addInList(first);
    EXPECT_EQ(cashPlusButton::instances.size(), 2u) << "never twice";
    EXPECT_EQ(Lines("added!"), 2);
}

TEST_F(CashWallet, AGrantShowsTheNewBalanceAtOnceThenCountsUpFromTheOldOne) {
    PlayerPrefz::AddIntoTotalCash(900);
    cashPlusButton* display = MakeDisplay("Display");
    display->cashText->text = "900$";  // where an earlier count-up ended

    // A trailing space marks the text written at once, and a trailing "$" a text of the count-up.
    // The tests here tell the two apart by that last character.
    cashBundlesManager::addCash(100);
    EXPECT_EQ(Label(display), "1000 ");
    // Step 19 ("995$") gives way to the final text in the same frame.
    std::vector<std::string> expected{"1000 "};
    // A grant of 100 is counted in twentieths, so each step is 5. The loop gives the 19 texts from
    // "900$" to "990$", and with "1000 " before them and "1000$" after them the list has 21
    // entries.
    for (int v = 900; v < 995; v += 5) expected.push_back(std::to_string(v) + "$");
    expected.push_back("1000$");
    EXPECT_EQ(Texts(display, 4.5), expected);

    // Nothing moves for 2.7 s of game time.
    display->cashText->text = "1000 ";
    cashBundlesManager::addCash(100);
    // Stops just short of the 2.7 s, while the text is still "1100 ". The next 0.2 s cross that
    // point, so later[0] is the waiting text and later[1] the first of the count-up, the old
    // balance of 1000.
    RunSeconds(2.6);
    EXPECT_EQ(Label(display), "1100 ");
    const std::vector<std::string> later = Texts(display, 0.2);
    ASSERT_GE(later.size(), 2u);
    EXPECT_EQ(later[1], "1000$");
}

TEST_F(CashWallet, ADisplayLeftOutOfTheListKeepsItsText) {
    cashPlusButton* plain = MakeDisplay("Registered");
    cashPlusButton* left = MakeDisplay("LeftOut", "REWARD", /*dontAdd=*/true);
    EXPECT_EQ(cashPlusButton::instances.size(), 1u);
    // One grant through the manager and one amount put straight into the store, since either could
    // reach a display. The registered one ends on 100 + 50 = 150, and the other keeps its own text
    // through both.
    cashBundlesManager::addCash(100);
    PlayerPrefz::AddIntoTotalCash(50);
    RunSeconds(4);
    EXPECT_EQ(Label(left), "REWARD");
    EXPECT_EQ(Label(plain), "150$");
}

TEST_F(CashWallet, AGrantOnTheCashPanelReachesEveryDisplayShownOrHidden) {
    cashPlusButton* menu = MakeDisplay("MainMenuCash");
    cashPlusButton* garage = MakeDisplay("GarageCash");
    garage->gameObject()->SetActive(false);  // its panel is closed
    OpenCashPanel();
    // Offer 0 is the free claim, so its 100 arrives at once without a video.
    panel->functionVideo(0);
    EXPECT_EQ(Label(menu), "100 ");
    EXPECT_EQ(Label(garage), "100 ");
    EXPECT_EQ(ErrorLines(), 0) << "a hidden display takes the balance without a count-up";
    // Showing the display again does not start the count-up it missed: after 4 s it still reads
    // "100 ", while the one that stayed visible has finished on "100$".
    garage->gameObject()->SetActive(true);
    RunSeconds(4);
    EXPECT_EQ(Label(garage), "100 ");
    EXPECT_EQ(Label(menu), "100$");
}

TEST_F(CashWallet, ARegisteredDisplayFollowsCashWrittenStraightToTheStore) {
    cashPlusButton* display = MakeDisplay("HudCash");
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string atOnce, later;
    };
    // The rows share one balance, so their order matters: 0 + 350 = 350, then 350 - 300 = 50, then
    // 50 + 150 = 200. A deduction has no count-up, which is why the purchase expects "50 " both at
    // once and later.
    const Case cases[] = {
        {"level reward", [] { PlayerPrefz::AddIntoTotalCash(350); }, "350 ", "350$"},
        {"purchase", [] { PlayerPrefz::deductTotalCash(300); }, "50 ", "50 "},
        {"another instance's reward",
         [this] {
             auto other = platform::PrefsStore::Open(dir.Path());  // a second game on the same data folder
             other->SetInt("CTOTALCASH", other->GetInt("CTOTALCASH") + 150);
         },
         "200 ", "200$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        // These writes do not go through the cash panel manager, so the display has one frame in
        // which to notice the change.
        Frames(1);
        EXPECT_EQ(Label(display), c.atOnce);
        RunSeconds(4);
        EXPECT_EQ(Label(display), c.later);
    }
}

TEST_F(CashWallet, ADisplayGoneWithItsSceneLeavesTheListAndIsNeverTouched) {
    MakeDisplay("OldScreenCash");
    LeaveScreen();
    Frames(1);
    EXPECT_TRUE(cashPlusButton::instances.empty());
    // Registered after the old display has left the list. The grant below must reach this one
    // alone, and the absence of error lines shows that the old one was not used.
    cashPlusButton* next = MakeDisplay("NewScreenCash");
    cashBundlesManager::addCash(20);
    RunSeconds(4);
    EXPECT_EQ(cashPlusButton::instances.size(), 1u);
    EXPECT_EQ(Label(next), "20$");
    EXPECT_EQ(Lines("added!"), 2);
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(CashWallet, QuittingClearsTheListOnce) {
    MakeDisplay("A");
    MakeDisplay("B");
    // Two displays are registered when the game quits, yet the list is cleared and "quit" logged a
    // single time.
    engine.NotifyApplicationQuit();
    EXPECT_TRUE(cashPlusButton::instances.empty());
    EXPECT_EQ(Lines("quit"), 1);
}

TEST_F(CashWallet, ADisplaysVideoPays100WithItsMessage) {
    struct Case {
        const char* name;
        std::string message, shown;
    };
    // With no message of its own a display falls back to "100 cash!" and stores that text in
    // message_to_show. A message already set is shown as it is.
    const Case cases[] = {{"no message", "", "100 cash!"}, {"own message", "YOU GOT 100", "YOU GOT 100"}};
    int expectedCash = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cashPlusButton* display = MakeDisplay(std::string("Display ") + c.name);
        display->message_to_show = c.message;
        // This only asks for the video. The 100 is paid once FinishVideo has let it run to its
        // end, and expectedCash adds up because both rows pay into the same wallet.
        display->zWatchVideo();
        EXPECT_EQ(manager->rewardedRequests().back(), ads::PlaceholderName::RewardedLocation1);
        FinishVideo();
        expectedCash += 100;
        EXPECT_EQ(Cash(), expectedCash);
        EXPECT_EQ(Confirmation(), c.shown);
        EXPECT_EQ(display->message_to_show, c.shown) << "the default message stays for later grants";
        EXPECT_TRUE(ConfirmationShown());
        EXPECT_FALSE(cash->canvasGameobject->transform()->GetChild(0)->gameObject()->activeSelf())
            << "a message from another screen shows without the offers";
        // The confirmation was opened from another screen, so closing it closes the whole canvas.
        // When the offers were already open, closing it leaves them open.
        cashPanel->closeConfirmation();
        EXPECT_FALSE(cash->canvasGameobject->activeSelf());
    }
}

TEST_F(CashWallet, ADisplaysVideoPaysEvenWhenTheDisplayWentMeanwhile) {
    MakeDisplay("Display")->zWatchVideo();
    // The screen goes between the request and the end of the video, so the payment must not depend
    // on the display that asked for it.
    LeaveScreen();
    FinishVideo();
    EXPECT_EQ(Cash(), 100);
}

// ---- The rewards panel ----------------------------------------------------------

TEST_F(CashWallet, TheFirstOpeningStoresTheOffersStartingPoint) {
    EXPECT_FALSE(PlayerPrefs::HasKey("first_time_198452")) << "nothing before the panel opens";
    OpenCashPanel();
    // Opening the panel for the first time stores a marker of its own beside offer 1's counter of
    // 3. The marker is what keeps later openings from setting the counter again.
    EXPECT_EQ(Pref("first_time_198452"), 10);
    EXPECT_EQ(Pref("ppVids1"), 3);
    EXPECT_EQ(panel->arrayIntVids, (std::vector<std::int32_t>{1, 3, 0}));
    EXPECT_EQ(OfferLabel(0), "CLAIM");
    EXPECT_EQ(OfferLabel(1), "WATCH 3 VIDEOS");
    EXPECT_EQ(OfferLabel(2), "WATCH 1 VIDEO") << "offer 2's counter starts absent";

    // Lowered from 3 so that a second initialisation would be visible: it would put the 3 back.
    PlayerPrefs::SetInt("ppVids1", 2);  // one video watched
    cashBundlesManager::hideCashBundleS();
    OpenCashPanel();
    EXPECT_EQ(Pref("ppVids1"), 2) << "initialised once only";
    EXPECT_EQ(OfferLabel(1), "WATCH 2 VIDEOS");
}

TEST_F(CashWallet, TheFreeClaimPaysOnceAlsoAcrossARestart) {
    OpenCashPanel();
    panel->functionVideo(0);
    EXPECT_EQ(Cash(), 100);
    EXPECT_EQ(Pref("claimer1"), 10);
    EXPECT_EQ(Confirmation(), "100 CASH !");
    EXPECT_TRUE(ConfirmationShown());
    EXPECT_FALSE(cashPanel->blackOut->activeSelf());
    EXPECT_EQ(OfferLabel(0), "CLAIMED");
    EXPECT_FALSE(panel->buttons[0]->GetComponent<platform::Button>()->interactable);
    EXPECT_TRUE(manager->rewardedRequests().empty()) << "the claim shows no video";
    // The stored "claimer1" blocks the second press, so the balance stays at 100.
    panel->functionVideo(0);
    EXPECT_EQ(Cash(), 100);

    // The next run: a fresh store handle on the same file, a fresh panel.
    PlayerPrefs::Close();
    // Reopening the store makes the claim come from the file and not from values kept in memory.
    // The old manager is then destroyed and a frame run before a new one is made, because a second
    // manager beside a registered one stays inert.
    PlayerPrefs::Open(dir.Path());
    platform::Object::Destroy(cash->gameObject());
    Frames(1);
    cash = nullptr;
    MakeCashManager();
    Frames(1);
    OpenCashPanel();
    EXPECT_EQ(OfferLabel(0), "CLAIMED");
    EXPECT_FALSE(panel->buttons[0]->GetComponent<platform::Button>()->interactable);
    panel->functionVideo(0);
    EXPECT_EQ(Cash(), 100);
}

TEST_F(CashWallet, OfferOneCountsThreeVideosThenPaysAndRefills) {
    OpenCashPanel();
    struct Step {
        std::string label;
        int cash;
    };
    // The stored counter goes 3, 2, 1, and the third video pays 1000 and sets it back to 3.
    // Nothing is paid on the way, and the label follows the counter after each video.
    const Step steps[] = {{"WATCH 2 VIDEOS", 0}, {"WATCH 1 VIDEOS", 0}, {"WATCH 3 VIDEOS", 1000}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        panel->functionVideo(1);
        FinishVideo();
        EXPECT_EQ(OfferLabel(1), s.label);
        EXPECT_EQ(Cash(), s.cash);
    }
    EXPECT_EQ(Pref("ppVids1"), 3);
    EXPECT_EQ(Confirmation(), "1000 CASH !");
    EXPECT_EQ(manager->rewardedRequests().size(), 3u);
}

TEST_F(CashWallet, OfferTwoPaysAtTheFirstVideoOfAFreshInstallThenEverySixth) {
    OpenCashPanel();
    std::vector<int> paidAt;
    for (int video = 1; video <= 7; ++video) {
        const int before = Cash();
        panel->functionVideo(2);
        FinishVideo();
        if (Cash() > before) paidAt.push_back(video);
    }
    // Offer 2 has no stored counter at first, so video 1 pays and sets it to 6. Videos 2 to 7 use
    // up those six and the seventh pays again, which makes 2 x 2000 = 4000 and leaves the counter
    // refilled to 6.
    EXPECT_EQ(paidAt, (std::vector<int>{1, 7}));
    EXPECT_EQ(Cash(), 4000);
    EXPECT_EQ(Pref("ppVids2"), 6);
    EXPECT_EQ(Confirmation(), "2000 CASH !");
    EXPECT_EQ(OfferLabel(2), "WATCH 6 VIDEOS");
}

TEST_F(CashWallet, AVideoNotWatchedToItsEndPaysAndCountsNothing) {
    // All three outcomes run on the same store, so a video wrongly counted in one of them would
    // also show as a lower counter in the next.
    for (ShowOutcome outcome : {ShowOutcome::Skipped, ShowOutcome::ClosedEarly, ShowOutcome::FailedToShow}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        QuickVideos(outcome);
        OpenCashPanel();
        panel->functionVideo(1);
        RunSeconds(2);
        EXPECT_EQ(Pref("ppVids1"), 3);
        EXPECT_EQ(OfferLabel(1), "WATCH 3 VIDEOS");
        EXPECT_EQ(Cash(), 0);
        EXPECT_FALSE(ConfirmationShown());
    }
}

TEST_F(CashWallet, AnOfferOutsideTheConfiguredRewardsIsAConfigurationError) {
    struct Case {
        std::vector<std::int32_t> rewards;
        std::int32_t offer;
        std::string error;
    };
    // The rows cover an index just past the end of a short and of a full list, a negative index
    // and an empty list, where even offer 0 is outside.
    const Case cases[] = {
        {{100, 1000}, 2, "offer 2 is outside cashRewards_Videos (2 entries); nothing granted"},
        {{100, 1000, 2000}, 3, "offer 3 is outside cashRewards_Videos (3 entries); nothing granted"},
        {{100, 1000}, -1, "offer -1 is outside cashRewards_Videos (2 entries); nothing granted"},
        {{}, 0, "offer 0 is outside cashRewards_Videos (0 entries); nothing granted"},
    };
    OpenCashPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE("offer " + std::to_string(c.offer));
        // Emptied for each row, so that the counts below belong to this row's two calls.
        log->Clear();
        cash->cashRewards_Videos = c.rewards;
        const size_t asked = manager->rewardedRequests().size();
        // Both ways in check the offer for themselves: functionVideo before it asks for a video,
        // and resumeFromVideo before it pays for one. That gives two error lines per row.
        panel->functionVideo(c.offer);
        panel->resumeFromVideo(c.offer);
        RunSeconds(1);
        EXPECT_EQ(log->Count(c.error), 2) << "one line for each call";
        EXPECT_EQ(ErrorLines(), 2);
        EXPECT_EQ(manager->rewardedRequests().size(), asked) << "no video for an offer that cannot pay";
        // No row uses offer 1, whose counter exists since the panel opened. "claimer1" must stay
        // absent too, or a refused offer 0 would use up the free claim without paying.
        EXPECT_FALSE(PlayerPrefs::HasKey("ppVids" + std::to_string(c.offer)));
        EXPECT_FALSE(PlayerPrefs::HasKey("claimer1"));
        EXPECT_EQ(Cash(), 0);
    }
}

// ---- The cash panel's own controls ------------------------------------------------

TEST_F(CashWallet, TheConfirmationSaysWhatEachOfferPaid) {
    struct Case {
        std::int32_t offer;
        std::string text;
    };
    // The order counts: offer 7 sets no text, so its row expects the one left by offer 2 just
    // before it.
    const Case cases[] = {{0, "100 CASH !"}, {1, "1000 CASH !"}, {2, "2000 CASH !"}, {7, "2000 CASH !"}};
    OpenCashPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offer);
        cashPanel->giveReward_VIDEOS(c.offer);
        EXPECT_EQ(Confirmation(), c.text) << "an unknown offer keeps the previous text";
        EXPECT_TRUE(ConfirmationShown());
        // The blackout is off while the confirmation is up and on again once it is closed.
        EXPECT_FALSE(cashPanel->blackOut->activeSelf());
        cashPanel->closeConfirmation();
        EXPECT_FALSE(ConfirmationShown());
        EXPECT_TRUE(cashPanel->blackOut->activeSelf());
        EXPECT_TRUE(cash->canvasGameobject->activeSelf()) << "the offers stay open";
    }
}

TEST_F(CashWallet, ThePanelsOwnVideoPays100WithoutAConfirmation) {
    OpenCashPanel();
    cashPanel->watchVideo();
    FinishVideo();
    EXPECT_EQ(Cash(), 100);
    EXPECT_FALSE(ConfirmationShown());
    EXPECT_EQ(manager->rewardedRequests(), std::vector<ads::PlaceholderName>{ads::PlaceholderName::RewardedLocation1});
}

// Two presses of the panel's video button in one frame, ironSource first in
// the list and AdMob after it: the second press is refused while the first
// video plays, and that video, watched to its end, pays its 100.
TEST_F(CashWallet, TwoPressesOfThePanelsVideoPayTheOneVideoWatched) {
    ResetAds();
    // Replaces the ads the fixture started, so that the placement has a second network which could
    // answer the second press.
    StartWith(citybus::test::Document("{}", R"({"RewardedLocation1": {"Network": ["IronSource", "Admob"]}})"));
    OpenCashPanel();
    cashPanel->watchVideo();
    cashPanel->watchVideo();
    FinishVideo();
    EXPECT_EQ(Cash(), 100);
    EXPECT_TRUE(log->Contains("refused: a rewarded video of IRONSOURCE is still on screen"));
}

TEST_F(CashWallet, ThePanelShowsAndHidesWithItsMainPage) {
    // Hidden first, because a confirmation from another screen shows the panel without this page.
    // Showing the panel must bring the page back as well.
    cash->canvasGameobject->transform()->GetChild(0)->gameObject()->SetActive(false);
    cashBundlesManager::showCashBundle();
    EXPECT_TRUE(cash->canvasGameobject->activeSelf());
    EXPECT_TRUE(cash->canvasGameobject->transform()->GetChild(0)->gameObject()->activeSelf());
    cash->hideCashBundle();
    EXPECT_FALSE(cash->canvasGameobject->activeSelf());
    cash->showHideCashBundle(true);
    cashBundlesManager::hideCashBundleS();
    EXPECT_FALSE(cash->canvasGameobject->activeSelf());
}

}  // namespace

// ---- Analytics -------------------------------------------------------------------

class CashWalletAnalytics : public CashWallet {
protected:
    void SetUp() override {
        CashWallet::SetUp();
        // The clients are opened before the manager exists, because its first frame already starts
        // the services. TearDown closes them before the base fixture is taken down, the reverse of
        // this order.
        platform::AnalyticsClients::Open({dir.Path() / "analytics", {}, {}});
        engine.BuildScene("Analytics", [](platform::Scene&) {
            platform::GameObject::Create("QXAnalytics")->AddComponent<analytics::QXAnalyticsManager>();
        });
        Frames(1);  // its first frame starts both services
    }
    void TearDown() override {
        platform::AnalyticsClients::Close();
        CashWallet::TearDown();
    }

    /// Flurry's event names since the last call.
    std::vector<std::string> New() {
        std::vector<std::string> out;
        const auto all = platform::AnalyticsClients::Outbox().All();
        // Reads on from where the last call stopped and passes over the other services' events,
        // but still counts them in `seen`.
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i].service == "flurry") out.push_back(all[i].event);
        seen = all.size();
        return out;
    }
    // Position in the outbox's list of all services' events, not a count of Flurry's. It holds
    // only as long as events are appended and none are removed.
    size_t seen = 0;
};

TEST_F(CashWalletAnalytics, EveryVideoForCashIsReportedWhenAsked) {
    ASSERT_TRUE(platform::AnalyticsClients::Flurry().IsStarted());
    // Drops what was reported at the start, so the first row compares only its own events.
    New();
    OpenCashPanel();
    cashPlusButton* display = MakeDisplay("Display");
    struct Case {
        const char* control;
        std::function<void()> press;
        std::vector<std::string> events;
    };
    // The free claim shows no video and so reports nothing. Each of the other rows expects exactly
    // one event.
    const Case cases[] = {
        {"display video", [&] { display->zWatchVideo(); }, {"watch-video-EarnCoins"}},
        {"panel video", [&] { cashPanel->watchVideo(); }, {"watch-video-EarnCoins"}},
        {"offer 1", [&] { panel->functionVideo(1); }, {"watch_video_for_cash_bundle"}},
        {"free claim", [&] { panel->functionVideo(0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        c.press();
        EXPECT_EQ(New(), c.events) << "reported at the request, before any video ends";
        RunSeconds(3);
        EXPECT_EQ(New(), std::vector<std::string>{});
    }
}
