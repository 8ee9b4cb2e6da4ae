// Request paths never lead outside the maker's folder: dot segments in any
// spelling, absolute paths, NUL bytes and symlinks that point out all answer
// 404, and the refusal is in the request log.
#include "app/devserver/request_log.h"
#include "tests/app/devserver/devserver_fixture.h"

namespace citybus::test {
namespace {

// Finding this text in a response body shows that a file outside the root was served.
constexpr const char* kSecret = "the maker's signing key";

class DevServerPaths : public DevServerFixture {
protected:
    void SetUp() override {
        // Beside the root, where a path that escapes it would land.
        outside = Root().parent_path() / "outside";
        WriteText(outside / "secret.txt", kSecret);
        WriteText(Root() / "AdsMediation/com.citybus.game.json", "{}");
        WriteText(Root() / "CrossPromotion/Icons/com.a.b.png", "icon");
        std::filesystem::create_directories(Root() / "CrossPromotion/Interstitials");
        // One link points at a file and the next at a folder, so the way out is tried both as the
        // last part of a path and in its middle.
        std::filesystem::create_symlink(outside / "secret.txt", Root() / "CrossPromotion/Icons/escape.png");
        std::filesystem::create_symlink(outside, Root() / "CrossPromotion/Interstitials/elsewhere");
        // A relative link is resolved from the folder that holds it: from Icons, "../../" climbs
        // back to the root, and the target stays inside.
        std::filesystem::create_symlink("../../AdsMediation/com.citybus.game.json",
                                        Root() / "CrossPromotion/Icons/inside.json");
        Start();
    }
    std::filesystem::path outside;
};

TEST_F(DevServerPaths, TraversalIsRefusedAndLogged) {
    // An absolute path, whose leading slash is cut off with substr(1) below because the request
    // already supplies one, plain or as %2F.
    const std::string secret = (outside / "secret.txt").string();
    // Encoded dots and slashes must be refused for the same reason as plain ones, which holds only
    // if the path is judged after decoding.
    const std::vector<std::pair<std::string, std::string>> attempts = {
        {"/AdsMediation/../../outside/secret.txt", "'..' in path"},
        {"/AdsMediation/%2e%2e/%2E%2E/outside/secret.txt", "'..' in path"},
        {"/AdsMediation/..%2f..%2foutside%2fsecret.txt", "'..' in path"},
        {"/CrossPromotion/./Icons/com.a.b.png", "'.' in path"},
        {"/AdsMediation//" + secret.substr(1), "absolute path"},
        {"/AdsMediation/%2F" + secret.substr(1), "absolute path"},
        {"//etc/passwd", "absolute path"},
        {"/AdsMediation/com.citybus.game.json%00.png", "NUL byte"},
        {"http://127.0.0.1/AdsMediation/com.citybus.game.json", "not a plain path"},
        {"/CrossPromotion/Icons/escape.png", "symlink leaves the root"},
        {"/CrossPromotion/Interstitials/elsewhere/secret.txt", "symlink leaves the root"},
    };
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const auto& [target, why] = attempts[i];
        // Sent raw, because an HTTP client might tidy up the dot segments before the server sees
        // them.
        const RawResponse r = RawGet(Port(), target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body.find(kSecret), std::string::npos) << target;
        // Every attempt adds one 404 line, so attempt i has line i + 1.
        const std::string line = WaitForLogLine(" 404 ", i + 1);
        // The log holds the target escaped, so it is compared in that form.
        EXPECT_NE(line.find(app::devserver::RequestLog::Escape(target)), std::string::npos) << line;
        EXPECT_NE(line.find("refused: " + why), std::string::npos) << line;
    }
}

TEST_F(DevServerPaths, SymlinksThatStayInsideAreServed) {
    const RawResponse r = RawGet(Port(), "/CrossPromotion/Icons/inside.json");
    EXPECT_EQ(r.status, 200);
    // This is the content of the linked file in AdsMediation.
    EXPECT_EQ(r.body, "{}");
}

}  // namespace
}  // namespace citybus::test
