// examples/maker as the game would find it through the devserver: every
// request the game makes answered, every promoted game's pictures decodable
// at their sizes, the pictures still what the generator draws, and the
// fault scenarios valid.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "app/devserver/dev_server.h"
#include "app/devserver/faults.h"
#include "examples/generator/promo_art.h"
#include "platform/image/texture.h"
#include "tests/app/devserver/devserver_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {
namespace {

// Serves the example directory through a real server on a local port and asks it for the documents
// and pictures, then redraws the pictures into a temporary directory and compares the files, and
// last parses the fault file. CITYBUS_SOURCE_DIR must be set, as its value goes straight into the
// path every test starts from.
std::filesystem::path Example() { return std::filesystem::path(std::getenv("CITYBUS_SOURCE_DIR")) / "examples/maker"; }

TEST(MakerExample, AnswersEveryRequestTheGameMakes) {
    TempDir dir;
    app::devserver::DevServerOptions options;
    options.root = Example();
    // Port 0 lets the system choose a free port, so the number is known only after Start() and is
    // read back with Port().
    options.port = 0;
    options.logFile = dir.File("log");
    app::devserver::DevServer server(options);
    ASSERT_TRUE(server.Start());
    const int port = server.Port();
    const std::string package = "com.citybus.game";

    for (const char* document : {"/AdsMediation/com.citybus.game.json", "/QXAnalytics/com.citybus.game.json"}) {
        const RawResponse r = RawGet(port, document);
        EXPECT_EQ(r.status, 200) << document;
        EXPECT_TRUE(nlohmann::json::accept(r.body)) << document;
    }
    // The reply is used below as a key into MoreApps.json, so it has to be the bare group name,
    // without quotes or a line end.
    const std::string group = RawGet(port, "/CrossPromotion/GroupsController.php?unique_identifier=" + package).body;
    EXPECT_EQ(group, "Group1");
    EXPECT_EQ(RawGet(port, "/CrossPromotion/EnableController.php?unique_identifier=" + package).body, "1");

    const auto list = nlohmann::json::parse(RawGet(port, "/CrossPromotion/MoreApps.json").body);
    std::vector<std::string> promoted;
    // The game's own package may stand in its group and is skipped, so the 4 counts other games
    // only.
    for (const auto& app : list.at(group)) {
        if (app != package) promoted.push_back(app.get<std::string>());
    }
    EXPECT_EQ(promoted.size(), 4u);
    // Every game any group promotes, not only this one's.
    for (const auto& [name, apps] : list.items()) {
        for (const auto& app : apps) {
            if (app == package) continue;
            const std::string id = app.get<std::string>();
            const struct {
                std::string target;
                const char* type;
                int width, height;
            } pictures[] = {{"/CrossPromotion/Icons/" + id + ".png", "image/png", 256, 256},
                            {"/CrossPromotion/Interstitials/" + id + ".jpg", "image/jpeg", 1280, 720}};
            for (const auto& p : pictures) {
                const RawResponse r = RawGet(port, p.target);
                // A failed request ends the test here, since its body would be no picture to
                // decode.
                ASSERT_EQ(r.status, 200) << p.target;
                EXPECT_EQ(r.Header("Content-Type"), p.type);
                // The string body holds raw bytes; the span only views them, so r has to stay
                // alive during the call.
                const auto image = platform::LoadImage(
                    std::span(reinterpret_cast<const std::uint8_t*>(r.body.data()), r.body.size()));
                ASSERT_TRUE(image.Ok()) << p.target << ": " << image.error;
                EXPECT_EQ(image.texture->Width(), p.width) << p.target;
                EXPECT_EQ(image.texture->Height(), p.height) << p.target;
            }
        }
    }
}

TEST(MakerExample, PicturesAreWhatTheGeneratorDraws) {
    TempDir dir;
    std::string error;
    // The generator writes the same relative layout as the example, so one relative name finds
    // both files in the loop below.
    ASSERT_TRUE(examples::WritePromoArt(dir.Path(), &error)) << error;
    for (const auto& game : examples::SampleGames()) {
        for (const std::string& file :
             {"CrossPromotion/Icons/" + game.package + ".png", "CrossPromotion/Interstitials/" + game.package + ".jpg"}) {
            // The whole files are compared, not the pixels, so a picture that looks the same but
            // is encoded differently fails too.
            EXPECT_EQ(ReadText(dir.Path() / file), ReadText(Example() / file))
                << file << " differs from what examples/generator draws: cmake --build build --target promo-art";
        }
    }
}

TEST(MakerExample, FaultScenariosAreValidAndAllOff) {
    // Ok() is asserted before the rules are looked at, so that an empty list means "all off" and
    // not a file that failed to parse.
    const auto parsed = app::devserver::ParseFaults(ReadText(Example() / "faults.json"));
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    EXPECT_TRUE(parsed.faults.rules.empty());
}

}  // namespace
}  // namespace citybus::test
