// Cross-promotion through the built binary, with the maker's server faked on
// loopback: the icon comes up on the main menu with the served picture, a
// tap opens its store page, the hide button takes it away for the run; a
// hostile package id in the list is never asked for. The main-menu frame is
// kept as an artefact (screenshots/crosspromo_main_menu.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/e2e/run_binary.h"
#include "tests/support/http_server.h"
#include "tests/support/promo_art.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::RunGame;

constexpr const char* kIcon = "QXAllPlugins/CrossPromoIcons/CrossPromoPannel/IconButton";
constexpr const char* kHide = "QXAllPlugins/CrossPromoIcons/CrossPromoPannel/HideButton";

std::filesystem::path Artefact(const std::string& name) {
    const char* build = std::getenv("CITYBUS_BUILD_DIR");
    std::filesystem::path dir = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(CrossPromoE2E, TheIconShowsOnTheMainMenuOpensItsStorePageAndHidesForTheRun) {
    citybus::test::LoopbackServer server;
    server.Text("/CrossPromotion/GroupsController.php", "Group1");
    server.Text("/CrossPromotion/EnableController.php", "1");
    server.Text("/CrossPromotion/MoreApps.json",
                R"({"Group1":["com.citybus.game","com.maker.truckrally","../../etc/passwd","com.maker.taxirush"]})");
    for (auto [id, variant] : {std::pair{"com.maker.truckrally", 0}, std::pair{"com.maker.taxirush", 1}}) {
        server.Text(std::string("/CrossPromotion/Icons/") + id + ".png", citybus::test::PromoIconPng(256, variant),
                    200, "image/png");
        server.Text(std::string("/CrossPromotion/Interstitials/") + id + ".jpg",
                    citybus::test::PromoPictureJpeg(1280, 720, variant), 200, "image/jpeg");
    }

    citybus::test::TempDir dir;
    const std::string shot = Artefact("crosspromo_main_menu.png").string();
    std::filesystem::remove(shot);
    // The icon comes when its picture has downloaded, in real time.
    const std::string script = "wait 2\nwaitfor " + std::string(kIcon) + "\nscreenshot " + shot + "\ntree\nclick " + kIcon + "\nclick " + kHide +
                               "\nframes 2\ntree\nquit\n";
    citybus::test::WriteFile(dir.File("script.txt"), script);
    const auto run = RunGame({"--headless", "--data-dir", dir.File("data").string(), "--crosspromo-server",
                              server.Address(""), "--script", dir.File("script.txt").string()},
                             120);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Active in the first tree, gone from the second (each tree starts at
    // the maker's root, the first root of the persistent scene).
    std::istringstream out(run.out);
    std::string line;
    int iconLines = 0, treeStarts = 0, iconInSecond = 0;
    while (std::getline(out, line)) {
        if (line.rfind("QXAllPlugins [", 0) == 0) ++treeStarts;
        if (line.rfind(std::string(kIcon) + " [", 0) == 0) {
            ++iconLines;
            if (treeStarts == 2) ++iconInSecond;
            EXPECT_NE(line.find("CrossPromoClientController.OnClick()"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(treeStarts, 2);
    EXPECT_EQ(iconLines, 1) << run.out;
    EXPECT_EQ(iconInSecond, 0);

    EXPECT_NE(run.err.find("OpenURL: https://play.google.com/store/apps/details?id=com.maker.truckrally"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Skipped \"../../etc/passwd\" at Group1[2] of MoreApps.json"), std::string::npos);
    for (const std::string& target : server.RequestLog()) {
        EXPECT_EQ(target.find(".."), std::string::npos) << target;
        EXPECT_EQ(target.find("com.citybus.game."), std::string::npos) << "own app asked for: " << target;
    }
    EXPECT_EQ(server.Hits("/CrossPromotion/Icons/com.maker.taxirush.png"), 1);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
