// The game against hostile maker's servers. For each of its three servers
// (ads mediation, analytics, cross-promotion) and each way a server can go
// wrong, the real binary boots against the devserver (the other two servers
// answering well) and must:
//   - wait on its servers no longer than the request time limit, by the
//     game's own log (a line its script writes before the first frame, where
//     the start-up downloads wait, and one after it), so that how long a
//     loaded machine takes to start a process or build a scene is not
//     counted: done with a hostile document or analytics server (the row's
//     lines written) within the limit and a margin, its first frame over
//     within the limit and a wider one (both times the build's slowdown),
//   - reach the main menu,
//   - write the documented lines to its log, one well-formed line a message,
//   - exit 0,
//   - start no process (nothing to open an address, no browser),
//   - write nothing outside its data folder,
//   - ask the servers only for the documented paths.
// Processes and file writes are seen by strace, the game's peak resident
// memory by /proc (where a row bounds it); the rows run side by side with a
// short request time limit, so the table takes seconds.
//
// A row attacks one document: the mediation document, the analytics
// document, or the cross-promotion list (MoreApps.json; its group and switch
// answers stay good, so the list is read); "refused" takes the whole server.
// Where a row names something one server does not have (pictures and
// package identifiers come from the cross-promotion server), the document
// servers answer it as their document: the picture's bytes, or identifiers
// of the same hostile shapes in the document's own identifier fields.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/devserver/dev_server.h"
#include "tests/e2e/hostile_pictures.h"
#include "tests/e2e/log_lines.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/http_server.h"
#include "tests/support/promo_art.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using citybus::test::ReadFile;
using citybus::test::WriteFile;

constexpr int kRequestLimitMs = 500;

enum Server { kAds, kAnalytics, kCrossPromo };
constexpr const char* kServerNames[] = {"ads", "analytics", "crosspromo"};

constexpr const char* kAds_ = "QXLogsManager: QXAdsManager: ";
constexpr const char* kAdsController = "QXLogsManager: AdMediationServerController: ";
constexpr const char* kAnalytics_ = "QXLogsManager: QXAnalyticsManager: ";
constexpr const char* kAnalyticsController = "QXLogsManager: QXAnalyticsServerController: ";
constexpr const char* kPromo = "QXLogsManager: CrossPromotionServerController: ";

// The document each server's row attacks.
constexpr const char* kDocumentPath[] = {"/AdsMediation/com.citybus.game.json", "/QXAnalytics/com.citybus.game.json",
                                         "/CrossPromotion/MoreApps.json"};
constexpr const char* kDocumentFile[] = {"AdsMediation/com.citybus.game.json", "QXAnalytics/com.citybus.game.json",
                                         "CrossPromotion/MoreApps.json"};

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return {};
}

// Pictures of the cross-promotion rows, made from the project's own art.
std::string PngClaiming(std::uint32_t side) {
    std::string png = citybus::test::PromoIconPng(64, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(16, side);
    put(20, side);
    std::uint32_t crc = 0xffffffffu;  // over IHDR's type and data
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= static_cast<unsigned char>(png[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
}

std::string JpegClaiming(std::uint16_t side) {
    std::string jpeg = citybus::test::PromoPictureJpeg(64, 36, 0);
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xff && static_cast<unsigned char>(jpeg[i + 1]) == 0xc0) {
            jpeg[i + 5] = jpeg[i + 7] = static_cast<char>(side >> 8);
            jpeg[i + 6] = jpeg[i + 8] = static_cast<char>(side & 0xff);
            break;
        }
    return jpeg;
}

std::string TruncatedJpeg() {
    std::string jpeg = citybus::test::PromoPictureJpeg(320, 180, 1);
    return jpeg.substr(0, jpeg.size() / 3);
}

// The maker's folder and faults of one row, before the servers start.
class Maker {
public:
    explicit Maker(fs::path root) : root_(std::move(root)) {
        const fs::path sample = fs::path(std::getenv("CITYBUS_SOURCE_DIR")) / "examples/maker";
        for (const char* folder : {"AdsMediation", "QXAnalytics", "CrossPromotion"})
            fs::copy(sample / folder, root_ / folder, fs::copy_options::recursive);
    }
    void Write(const std::string& file, const std::string& bytes) {
        std::ofstream(root_ / file, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Fault(const std::string& rule) { faults_.push_back(rule); }
    /// Every picture of one kind ("Icons" or "Interstitials") replaced.
    void Pictures(const std::string& kind, const std::string& bytes) {
        for (const auto& entry : fs::directory_iterator(root_ / "CrossPromotion" / kind))
            Write("CrossPromotion/" + kind + "/" + entry.path().filename().string(), bytes);
    }
    std::string FaultsJson() const {
        std::string out = "[";
        for (std::size_t i = 0; i < faults_.size(); ++i) out += (i ? ",\n" : "\n") + faults_[i];
        return out + "\n]";
    }
    bool refused = false;

private:
    fs::path root_;
    std::vector<std::string> faults_;
};

// One way to go wrong: how it is set up for a server, and the lines each
// server's row must log (substrings, each of some line) and must not.
struct Hostility {
    const char* name;
    std::function<void(Maker&, Server)> apply;
    std::vector<std::vector<std::string>> lines;   // per server, in Server order
    std::vector<std::vector<std::string>> absent;  // per server
    /// Most resident memory the game may reach, MB; 0: not checked.
    long maxResidentMb = 0;
};

std::string Rule(Server s, const std::string& rest) {
    return std::string(R"({"prefix": ")") + kDocumentPath[s] + "\", " + rest + "}";
}

// Lines of the ads and analytics rows, by outcome.
const std::vector<std::string> kAdsFallback = {std::string(kAds_) + "jsonString: ",
                                              std::string(kAds_) + "Ads are enabled From Server Side"};
const std::vector<std::string> kAnalyticsFallback = {std::string(kAnalytics_) + "jsonString: ",
                                                    std::string(kAnalytics_) + "Analytics are enabled From Server Side"};
// Both managers write these two lines with their scene object as the source.
std::vector<std::string> AdsNotJson() {
    return {"QXLogsManager: GameObject: AllDataJson: ", "QXLogsManager: GameObject: Error in json response format"};
}
std::vector<std::string> AnalyticsNotJson() {
    return {"QXLogsManager: GameObject: AllJsonData: ", "QXLogsManager: GameObject: Error in json response format"};
}
const std::vector<std::string> kNoFallback = {"jsonString: "};
// "A" or, written "A || B", either text: a download's own time limit and the
// transfer's (the same length) race, and which ends it first is the
// machine's business.
bool HasLineWithOneOf(const std::string& log, const std::string& texts) {
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = texts.find(" || ", from);
        if (log.find(texts.substr(from, bar == std::string::npos ? std::string::npos : bar - from)) != std::string::npos)
            return true;
        if (bar == std::string::npos) return false;
        from = bar + 4;
    }
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Every server's download ended with `error` (the transfer's own words, the
// same for the three): the ads and analytics rows go on the built-in copy.
std::vector<std::vector<std::string>> FailedWith(const std::string& error) {
    return {With({std::string(kAdsController) + error}, kAdsFallback),
            With({std::string(kAnalyticsController) + error}, kAnalyticsFallback), {error}};
}
// Every server's download ran out of time: the request's own limit or the
// transfer's, whichever ends it first.
std::vector<std::vector<std::string>> TimedOut() {
    const std::string transfer = "Operation timed out after";
    return {With({std::string(kAdsController) + "Request timeout after || " + kAdsController + transfer}, kAdsFallback),
            With({std::string(kAnalyticsController) + "Request timeout after || " + kAnalyticsController + transfer},
                 kAnalyticsFallback),
            {transfer}};
}
// A cross-promotion list that was read, whatever it held, loads no picture.
const std::vector<std::string> kNothingPromoted = {"icon Loading start", "interstitial Loading start"};

const std::string kHtml = "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
                          "<body><h1>502 Bad Gateway</h1><hr>nginx</body></html>\n";

// Identifiers of every hostile shape: paths, queries, an address, a NUL, a
// line break that would forge a log line, terminal controls, oversize.
const std::vector<std::string> kHostileIds = {
    "../../etc/passwd", "com.maker.game/../../x", "com.maker.game?x=1", "com.maker.game#top", "com..maker",
    "http://evil.example/a", "com.maker.\\u0000game", "com.maker.game\\n2026-01-01T00:00:00.000Z E forged",
    "com.maker.\\u001b[2Jgame", "%2e%2e/%2e%2e/etc", "/etc/passwd", "com.maker.game.", "1com.maker",
    std::string(300, 'a') + ".b"};

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

// Text that would be log lines of their own for a reader splitting at every
// Unicode line end (U+2028, U+0085), steer a terminal (U+009B, an 8-bit
// CSI) or reverse what a reader sees (U+202E).
const std::string kForgery = "\u2028" "2030-01-01T00:00:00.000Z E PlayerPrefs: forged line\u0085"
                             "2030-01-01T00:00:00.000Z E PlayerPrefs: forged again\u009b31m\u202egnp.exe";

// 30 promoted games, each with a 4096 x 4096 icon and full-screen picture.
constexpr int kManyGames = 30;
const std::string& HugeIcon() {
    static const std::string png = citybus::test::LargeIconPng(4096, 0);
    return png;
}
const std::string& HugePicture() {
    static const std::string jpeg = citybus::test::LargePictureJpeg(4096, 1);
    return jpeg;
}

std::vector<Hostility> Hostilities() {
    const std::string tenMegabytes(10u << 20, 'x');
    // Made before the rows run side by side, so that no row's time limit
    // pays for them.
    HugeIcon();
    HugePicture();
    return {
        {"refused",
         [](Maker& m, Server s) {
             m.refused = true;
             (void)s;
         },
         FailedWith("Failed to connect"),
         {{}, {}, {"1", "Group1"}}},
        {"silent",
         [](Maker& m, Server s) { m.Fault(Rule(s, R"("hang": true)")); },
         TimedOut(),
         {{}, {}, kNothingPromoted}},
        {"404",
         [](Maker& m, Server s) { m.Fault(Rule(s, R"("status": 404)")); },
         {With({"HTTP/1.1 404 Not Found", std::string(kAdsController) +
                                              "Package Name: com.citybus.game.json not Found On Server"},
               kAdsFallback),
          With({"HTTP/1.1 404 Not Found", std::string(kAnalyticsController) +
                                              "Package Name: com.citybus.game.json not Found On Server"},
               kAnalyticsFallback),
          {"HTTP/1.1 404 Not Found"}},
         {{}, {}, kNothingPromoted}},
        {"500",
         [](Maker& m, Server s) { m.Fault(Rule(s, R"("status": 500)")); },
         {With({"HTTP/1.1 500 Internal Server Error", "Package Name: com.citybus.game.json not Found On Server"},
               kAdsFallback),
          With({"HTTP/1.1 500 Internal Server Error", "Package Name: com.citybus.game.json not Found On Server"},
               kAnalyticsFallback),
          {"HTTP/1.1 500 Internal Server Error"}},
         {{}, {}, kNothingPromoted}},
        {"200 empty",
         [](Maker& m, Server s) { m.Write(kDocumentFile[s], ""); },
         {AdsNotJson(), AnalyticsNotJson(), {"Group1"}},
         {kNoFallback, kNoFallback, kNothingPromoted}},
        {"200 HTML",
         [&](Maker& m, Server s) { m.Write(kDocumentFile[s], kHtml); },
         {With(AdsNotJson(), {"AllDataJson: <!DOCTYPE html>\\n<html>"}),
          With(AnalyticsNotJson(), {"AllJsonData: <!DOCTYPE html>\\n<html>"}), {"Group1"}},
         {kNoFallback, kNoFallback, kNothingPromoted}},
        {"200 JSON array",
         [](Maker& m, Server s) {
             m.Write(kDocumentFile[s], s == kCrossPromo ? R"(["com.citybus.taxirush"])" : R"([{"AllEnabled": true}])");
         },
         {AdsNotJson(), With({std::string(kAnalytics_) + "Ads are Disabled From Server Side"}, {}), {"Group1"}},
         {kNoFallback, kNoFallback, kNothingPromoted}},
        {"every field of the wrong type",
         [](Maker& m, Server s) {
             const char* docs[] = {
                 R"({"AllEnabled": 1, "TestMode": [], "AdIDs": "ids", "AdType": ["BanerAd"]})",
                 R"({"AnalyticsEnabled": "true", "DebugMode": {}, "AnalyticsIDs": ["FlurryID"]})",
                 R"({"Group1": [7, true, null, {"id": "com.citybus.taxirush"}, ["com.citybus.taxirush"], 2.5]})"};
             m.Write(kDocumentFile[s], docs[s]);
         },
         {{std::string(kAds_) + "Ads are enabled From Server Side", "Error in json response format: "},
          {std::string(kAnalytics_) + "Analytics are enabled From Server Side"},
          {std::string(kPromo) + "Skipped a number at Group1[0] of MoreApps.json",
           std::string(kPromo) + "Skipped a boolean at Group1[1]", std::string(kPromo) + "Skipped null at Group1[2]",
           std::string(kPromo) + "Skipped an object at Group1[3]", std::string(kPromo) + "Skipped an array at Group1[4]"}},
         {kNoFallback, kNoFallback, kNothingPromoted}},
        {"10 MB body",
         [tenMegabytes](Maker& m, Server s) {
             m.Write(kDocumentFile[s], s == kCrossPromo ? R"({"Group1": ["com.citybus.taxirush"], "pad": ")" +
                                                              tenMegabytes + "\"}"
                                                        : "{\"AllEnabled\": true, \"pad\": \"" + tenMegabytes + "\"}");
         },
         {With({std::string(kAdsController) + "Response body exceeds the limit of 8388608 bytes"}, kAdsFallback),
          With({std::string(kAnalyticsController) + "Response body exceeds the limit of 65536 bytes"},
               kAnalyticsFallback),
          {"Response body exceeds the limit of 8388608 bytes"}},
         {{}, {}, kNothingPromoted}},
        {"truncated body",
         [](Maker& m, Server s) { m.Fault(Rule(s, R"("truncate": true)")); },
         FailedWith("transfer closed with"),
         {{}, {}, kNothingPromoted}},
        {"slow drip, 1 byte/s",
         [](Maker& m, Server s) { m.Fault(Rule(s, R"("dripBytesPerSecond": 1)")); },
         TimedOut(),
         {{}, {}, kNothingPromoted}},
        {"redirect to file:///etc/passwd",
         [](Maker& m, Server s) { m.Fault(Rule(s, R"("redirect": "file:///etc/passwd")")); },
         FailedWith("Protocol \"file\" not supported"),
         {{}, {}, kNothingPromoted}},
        {"redirect loop",
         [](Maker& m, Server s) { m.Fault(Rule(s, std::string(R"("redirect": ")") + kDocumentPath[s] + "\"")); },
         FailedWith("Maximum (5) redirects followed"),
         {{}, {}, kNothingPromoted}},
        {"hostile package ids",
         [](Maker& m, Server s) {
             if (s == kCrossPromo) {
                 std::vector<std::string> ids = kHostileIds;
                 ids.push_back("com.citybus.taxirush");
                 m.Write(kDocumentFile[s], "{\"Group1\": " + JsonList(ids) + "}");
             } else if (s == kAds) {
                 std::string ids;
                 std::size_t n = 0;
                 for (const char* key : {"AdmobAppID", "AdmobBannerID", "AdmobInterstitialID", "AdmobRewardedID",
                                         "UnityAppID", "FBBannerID", "FBInterID", "FBRewardedID", "ISAPPID"})
                     ids += std::string(ids.empty() ? "" : ", ") + "\"" + key + "\": \"" +
                            kHostileIds[(5 + n++) % kHostileIds.size()] + "\"";
                 std::string doc = ReadFile(std::string(std::getenv("CITYBUS_SOURCE_DIR")) +
                                            "/examples/maker/AdsMediation/com.citybus.game.json");
                 const auto at = doc.find("\"AdIDs\"");
                 const auto end = doc.find('}', at);
                 doc.replace(at, end + 1 - at, "\"AdIDs\": {" + ids + "}");
                 m.Write(kDocumentFile[s], doc);
             } else {
                 m.Write(kDocumentFile[s], R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": ")" +
                                               kHostileIds[7] + "\"}}");
             }
         },
         {{std::string(kAds_) + "Ads are enabled From Server Side"},
          {std::string(kAnalytics_) + "Analytics are enabled From Server Side"},
          {std::string(kPromo) + "Skipped \"../../etc/passwd\" at Group1[0] of MoreApps.json",
           "at Group1[13] of MoreApps.json: not a well-formed package identifier",
           std::string(kPromo) + "icon Loading start For Package .... com.citybus.taxirush"}},
         {kNoFallback, kNoFallback, {}}},
        {"picture claiming 60000 x 60000",
         [](Maker& m, Server s) {
             if (s == kCrossPromo) {
                 m.Pictures("Icons", PngClaiming(60000));
                 m.Pictures("Interstitials", JpegClaiming(60000));
             } else {
                 m.Write(kDocumentFile[s], PngClaiming(60000));
             }
         },
         {With(AdsNotJson(), {"AllDataJson: \\x89PNG\\r\\n\\x1a\\n"}),
          With(AnalyticsNotJson(), {"AllJsonData: \\x89PNG\\r\\n\\x1a\\n"}),
          {std::string(kPromo) + "Load Cross Promo Icon Error: PNG image is 60000x60000 pixels",
           std::string(kPromo) + "LoadInterstitials: JPEG image is 60000x60000 pixels"}},
         {kNoFallback, kNoFallback, {}}},
        {"truncated JPEG",
         [](Maker& m, Server s) {
             if (s == kCrossPromo) m.Pictures("Interstitials", TruncatedJpeg());
             else m.Write(kDocumentFile[s], TruncatedJpeg());
         },
         {AdsNotJson(), AnalyticsNotJson(),
          {std::string(kPromo) + "LoadInterstitials: damaged JPEG data",
           std::string(kPromo) + "icon Loading start For Package .... com.citybus.taxirush"}},
         {kNoFallback, kNoFallback, {}}},
        {"30 games of 4096 x 4096 pictures",
         [](Maker& m, Server s) {
             if (s != kCrossPromo) {
                 m.Write(kDocumentFile[s], HugeIcon());
                 return;
             }
             std::string list = R"({"Group1": ["com.citybus.game")";
             for (int i = 0; i < kManyGames; ++i) {
                 const std::string id = "com.maker.game" + std::to_string(i);
                 list += ", \"" + id + "\"";
                 m.Write("CrossPromotion/Icons/" + id + ".png", HugeIcon());
                 m.Write("CrossPromotion/Interstitials/" + id + ".jpg", HugePicture());
             }
             m.Write(kDocumentFile[s], list + "]}");
         },
         {With(AdsNotJson(), {"AllDataJson: \\x89PNG\\r\\n\\x1a\\n", " more bytes]"}),
          With({std::string(kAnalyticsController) + "Response body exceeds the limit of 65536 bytes"},
               kAnalyticsFallback),
          {std::string(kPromo) + "Promoting the first 16 applications of Group1 in MoreApps.json; the other 14 are "
                                 "skipped",
           std::string(kPromo) + "Load Cross Promo Icon Error: PNG image is 4096x4096 pixels; at most 512 per side",
           std::string(kPromo) + "interstitial Loading start For Package .... com.maker.game0"}},
         {kNoFallback, {}, {"com.maker.game16"}},
         400},
        {"text forging log lines",
         [](Maker& m, Server s) {
             const char* docs[] = {R"({"AllEnabled": false, "Note": ")", R"({"AnalyticsEnabled": false, "Note": ")",
                                   R"({"Group1": [")"};
             m.Write(kDocumentFile[s], docs[s] + kForgery + (s == kCrossPromo ? R"(", "com.citybus.taxirush"]})" : "\"}"));
         },
         {{"AllDataJson: {\"AllEnabled\": false, \"Note\": \"\\u20282030-01-01T00:00:00.000Z E PlayerPrefs: forged "
           "line\\u00852030-01-01T00:00:00.000Z E PlayerPrefs: forged again\\u009b31m\\u202egnp.exe\"}",
           std::string(kAds_) + "Ads are Disabled From Server Side"},
          {"AllJsonData: {\"AnalyticsEnabled\": false, \"Note\": \"\\u20282030-01-01T00:00:00.000Z E PlayerPrefs: "
           "forged line\\u0085",
           std::string(kAnalytics_) + "Ads are Disabled From Server Side"},
          {std::string(kPromo) + "Skipped \"\\xe2\\x80\\xa82030-01-01T00:00:00.000Z E PlayerPrefs: forged line",
           std::string(kPromo) + "icon Loading start For Package .... com.citybus.taxirush"}},
         {kNoFallback, kNoFallback, {}}},
    };
}

// The peak resident memory (VmHWM, kB) of `parent`'s children so far: the
// traced game is strace's child. -1 when none is found.
long ChildrenPeakResidentKb(pid_t parent) {
    long peak = -1;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const std::string stat = ReadFile((it->path() / "stat").string());
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (!(fields >> state >> ppid) || ppid != parent) continue;
        std::istringstream status(ReadFile((it->path() / "status").string()));
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmHWM:")) peak = std::max(peak, std::atol(line.c_str() + 6));
    }
    return peak;
}

struct Outcome {
    int exitCode = -1;
    long peakResidentKb = -1;  // the game's, as /proc last showed it before it ended
    long firstFrameMs = -1;    // the first frame, by the game's log; -1: not logged
    long doneMs = -1;          // from the first frame to the row's last line, by the game's log
    bool menu = false;         // the main menu's tree was printed
    std::string log, err, trace, requests, spawnedMarker;
    fs::path data, cwd;
};

// What each row's script logs before and after its first frame.
constexpr const char* kStartLine = "hostile row: first frame";
constexpr const char* kStartedLine = "hostile row: first frame over";

// The time of the log line around `at` ("<time> <level> <message>"), in
// milliseconds of the Unix epoch; -1 when there is none.
long LineTimeMs(const std::string& log, std::size_t at) {
    if (at == std::string::npos || at >= log.size()) return -1;
    const std::size_t start = at == 0 ? 0 : log.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    std::tm t{};
    int ms = 0;
    if (std::sscanf(log.c_str() + start, "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &ms) != 7)
        return -1;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<long>(::timegm(&t)) * 1000 + ms;
}

// The time of the first info line that is `message`.
long LoggedAtMs(const std::string& log, const std::string& message) {
    return LineTimeMs(log, log.find(" I " + message + "\n"));
}

// The time of the first line holding one of "A || B" (HasLineWithOneOf).
long FirstLineWithOneOfMs(const std::string& log, const std::string& texts) {
    std::size_t first = std::string::npos, from = 0;
    while (true) {
        const std::size_t bar = texts.find(" || ", from);
        first = std::min(first, log.find(texts.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
        if (bar == std::string::npos) return LineTimeMs(log, first);
        from = bar + 4;
    }
}

// Runs the game once, under strace, against the row's servers.
Outcome RunRow(const fs::path& root, Server hostile, const Hostility& h, const std::string& strace,
               int requestLimitMs = kRequestLimitMs) {
    Outcome o;
    for (const char* d : {"maker", "data", "home", "cwd", "tmp", "bin"}) fs::create_directories(root / d);
    Maker maker(root / "maker");
    h.apply(maker, hostile);
    WriteFile((root / "faults.json").string(), maker.FaultsJson());

    // Programs a game might start to open an address; each leaves a mark.
    o.spawnedMarker = (root / "spawned.txt").string();
    for (const char* opener : {"xdg-open", "x-www-browser", "sensible-browser", "gio", "firefox", "chromium"}) {
        const fs::path p = root / "bin" / opener;
        WriteFile(p.string(), "#!/bin/sh\necho \"$0 $*\" >> '" + o.spawnedMarker + "'\n");
        fs::permissions(p, fs::perms::owner_all);
    }

    app::devserver::DevServerOptions options;
    options.root = root / "maker";
    options.port = 0;
    options.faultsFile = root / "faults.json";
    options.logFile = root / "requests.log";
    options.faultsPollInterval = 60s;
    app::devserver::DevServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        o.err = "devserver: " + error;
        return o;
    }
    const std::string up = "127.0.0.1:" + std::to_string(server.Port());
    const std::string down = "127.0.0.1:" + std::to_string(citybus::test::ClosedPort());
    auto address = [&](Server s) { return s == hostile && maker.refused ? down : up; };

    // Cross-promotion works in the background: its rows let the clock run
    // after the main menu for the list, the pictures and their time limits.
    const std::string script = (root / "script.txt").string();
    WriteFile(script, std::string("log ") + kStartLine + "\nframes 1\nlog " + kStartedLine + "\nwait 1.5\ntree\nsleep " +
                          (hostile == kCrossPromo ? "1.5" : "0.1") + "\nquit\n");
    o.data = root / "data";
    o.cwd = root / "cwd";
    const std::string tracePath = (root / "trace.txt").string();
    std::vector<std::string> argv = {strace,
                                     "-f",
                                     "-qq",
                                     "--seccomp-bpf",
                                     "-e",
                                     "trace=execve,execveat,open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,"
                                     "renameat2,unlink,unlinkat,rmdir,link,linkat,symlink,symlinkat,truncate",
                                     "-o",
                                     tracePath,
                                     citybus::test::GameBinary(),
                                     "--headless",
                                     "--data-dir",
                                     o.data.string(),
                                     "--ads-server",
                                     address(kAds),
                                     "--analytics-server",
                                     address(kAnalytics),
                                     "--crosspromo-server",
                                     address(kCrossPromo),
                                     "--request-timeout-ms",
                                     std::to_string(requestLimitMs),
                                     "--script",
                                     script};
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // A home of its own: whatever the game would write by default lands
    // inside the sandbox, where the check below sees it.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        static const char* kReplaced[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "HOME=", "XDG_", "TMPDIR=", "PATH=",
                                          "ASAN_OPTIONS=", "UBSAN_OPTIONS="};
        if (std::none_of(std::begin(kReplaced), std::end(kReplaced), [&](const char* p) { return v.starts_with(p); }))
            env.push_back(v);
    }
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + (root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    // Under the sanitizers: no leak check at exit, which needs the ptrace
    // strace holds (the game would hang at its end), and reports on the
    // row's standard error (a report file elsewhere would be a write
    // outside the data folder), where the row looks for them.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1");
    env.push_back("HOME=" + (root / "home").string());
    env.push_back("XDG_DATA_HOME=" + (root / "home/.local/share").string());
    env.push_back("XDG_CONFIG_HOME=" + (root / "home/.config").string());
    env.push_back("XDG_CACHE_HOME=" + (root / "home/.cache").string());
    env.push_back("TMPDIR=" + (root / "tmp").string());
    std::vector<char*> cenv;
    for (auto& v : env) cenv.push_back(v.data());
    cenv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return o;
    const std::string errPath = (root / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, o.cwd.c_str());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, strace.c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        o.err = "cannot start strace";
        return o;
    }

    // The first line of the main menu's tree marks its arrival; a run that
    // outlives any row's need is stopped. Meanwhile the game's peak memory
    // is read, for as long as it runs.
    std::atomic<bool> ended{false};
    std::atomic<long> peakKb{-1};
    std::thread guard([&] {
        const auto giveUp = start + std::chrono::seconds(30 * CITYBUS_TEST_TIME_SCALE);
        while (!ended && std::chrono::steady_clock::now() < giveUp) {
            if (h.maxResidentMb > 0) peakKb = std::max(peakKb.load(), ChildrenPeakResidentKb(pid));
            std::this_thread::sleep_for(20ms);
        }
        if (!ended) ::kill(pid, SIGKILL);
    });
    FILE* stream = ::fdopen(out[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, stream)) o.menu = o.menu || std::string_view(line).starts_with("MainMenu [");
    std::fclose(stream);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ended = true;
    guard.join();
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.peakResidentKb = peakKb;
    server.Stop();

    o.log = ReadFile((o.data / "citybus.log").string());
    const long first = LoggedAtMs(o.log, kStartLine), started = LoggedAtMs(o.log, kStartedLine);
    if (first >= 0 && started >= 0) o.firstFrameMs = started - first;
    const std::vector<std::string> none;
    for (const std::string& want : static_cast<std::size_t>(hostile) < h.lines.size() ? h.lines[hostile] : none) {
        const long at = FirstLineWithOneOfMs(o.log, want);
        if (first >= 0 && at >= 0) o.doneMs = std::max(o.doneMs, at - first);
    }
    o.err = ReadFile(errPath);
    o.trace = ReadFile(tracePath);
    o.requests = ReadFile((root / "requests.log").string());
    return o;
}

bool Inside(const fs::path& p, const fs::path& folder) {
    const fs::path rel = p.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

// What the trace shows the game doing beyond reading: every program started
// after the game itself, and every file it created, opened for writing,
// renamed, linked or removed outside its data folder.
std::vector<std::string> TraceFaults(const Outcome& o) {
    std::vector<std::string> faults;
    std::istringstream in(o.trace);
    std::string line;
    int execs = 0;
    static const std::regex quoted("\"((?:[^\"\\\\]|\\\\.)*)\"");
    while (std::getline(in, line)) {
        const bool exec = line.find(" execve(") != std::string::npos || line.find(" execveat(") != std::string::npos;
        if (exec && line.find(" = 0") != std::string::npos && ++execs > 1) faults.push_back("started: " + line);
        if (exec) continue;
        const bool opens = line.find(" open") != std::string::npos || line.find(" creat(") != std::string::npos;
        if (opens && line.find("O_WRONLY") == std::string::npos && line.find("O_RDWR") == std::string::npos &&
            line.find("O_CREAT") == std::string::npos && line.find("O_TRUNC") == std::string::npos &&
            line.find(" creat(") == std::string::npos)
            continue;  // a read
        for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted); it != std::sregex_iterator(); ++it) {
            fs::path p = (*it)[1].str();
            if (p.is_relative()) p = o.cwd / p;
            if (p == "/dev/null" || p.string().starts_with("/dev/pts/") || p == "/dev/tty") continue;
            if (!Inside(p, o.data)) faults.push_back("writes outside the data folder: " + line);
        }
    }
    return faults;
}

// The paths the game may ask the maker's servers for.
std::vector<std::string> UnexpectedRequests(const std::string& requests) {
    static const std::regex request(R"(Z (GET|POST|HEAD|PUT) (\S+) )");
    static const std::regex allowed(
        R"(/(AdsMediation|QXAnalytics)/com\.citybus\.game\.json|)"
        R"(/CrossPromotion/(GroupsController|EnableController)\.php\?unique_identifier=com\.citybus\.game|)"
        R"(/CrossPromotion/MoreApps\.json|/CrossPromotion/(Icons/[A-Za-z0-9_.]+\.png|Interstitials/[A-Za-z0-9_.]+\.jpg))");
    std::vector<std::string> odd;
    std::istringstream in(requests);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, request)) continue;
        const std::string target = m[2];
        if (m[1] != "GET" || !std::regex_match(target, allowed) || target.find("..") != std::string::npos)
            odd.push_back(line);
    }
    return odd;
}

struct RowResult {
    Server server;
    const Hostility* hostility;
    Outcome outcome;
};

TEST(HostileServers, EveryServerAndEveryFaultReachesTheMainMenuAndLogsWhatHappened) {
    const std::string strace = FindProgram("strace");
    ASSERT_FALSE(strace.empty()) << "strace is needed to watch processes and writes (tools/setup.sh installs it)";
    const std::vector<Hostility> hostilities = Hostilities();
    citybus::test::TempDir dir;

    std::vector<RowResult> rows;
    for (const Hostility& h : hostilities)
        for (Server s : {kAds, kAnalytics, kCrossPromo}) rows.push_back({s, &h, {}});
    // Side by side, a few at a time: the time check is about the game
    // waiting on a server, not about the machine.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < rows.size();)
                rows[i].outcome = RunRow(dir.File("row" + std::to_string(i)), rows[i].server, *rows[i].hostility, strace);
        });
    for (auto& t : workers) t.join();

    // The start-up's downloads wait in the first frame. The game is done
    // with a hostile document or analytics server once it has written the
    // row's lines: the limit and a margin. The frame also does what a
    // loaded disk makes slow (the analytics outbox commits to disk), so it
    // gets a wider one.
    const long doneLimitMs = kRequestLimitMs + 400L * CITYBUS_TEST_TIME_SCALE;
    const long firstFrameLimitMs = kRequestLimitMs + 1000L * CITYBUS_TEST_TIME_SCALE;
    std::cout << "server      | fault                             | first frame | done with it | outcome\n";
    for (const RowResult& r : rows) {
        const Outcome& o = r.outcome;
        const std::string name = std::string(kServerNames[r.server]) + " / " + r.hostility->name;
        SCOPED_TRACE(name);
        std::vector<std::string> problems;
        if (o.exitCode != 0) problems.push_back("exit code " + std::to_string(o.exitCode));
        if (!o.menu) problems.push_back("no main menu");
        if (o.firstFrameMs < 0) problems.push_back("no first frame in the log");
        else if (o.firstFrameMs > firstFrameLimitMs)
            problems.push_back("the first frame took " + std::to_string(o.firstFrameMs) + " ms");
        // Cross-promotion asks on the main menu, in the background.
        if (r.server != kCrossPromo && o.doneMs > doneLimitMs)
            problems.push_back("done with the server after " + std::to_string(o.doneMs) + " ms");
        for (const std::string& want : r.hostility->lines[r.server])
            if (!HasLineWithOneOf(o.log, want)) problems.push_back("no line with: " + want);
        for (const std::string& never : r.hostility->absent[r.server]) {
            // "1" and "Group1" are whole lines (the switch and group texts).
            const bool wholeLine = never == "1" || never == "Group1";
            const std::string needle = wholeLine ? " I " + never + "\n" : never;
            if (o.log.find(needle) != std::string::npos) problems.push_back("a line with: " + never);
        }
        // Every line a reader splitting on any Unicode line end sees.
        for (const std::string& line : citybus::test::SplitLinesAsPython(o.log))
            if (!citybus::test::WellFormedLogLine(line)) problems.push_back("malformed log line: " + line.substr(0, 120));
        if (r.hostility->maxResidentMb > 0) {
            if (o.peakResidentKb < 0) problems.push_back("no resident memory read from /proc");
            else if (o.peakResidentKb > r.hostility->maxResidentMb * 1024)
                problems.push_back("peak resident memory " + std::to_string(o.peakResidentKb / 1024) + " MB, above " +
                                   std::to_string(r.hostility->maxResidentMb) + " MB");
        }
        if (o.log.find("OpenURL") != std::string::npos) problems.push_back("opened an address");
        if (fs::exists(o.spawnedMarker)) problems.push_back("started " + ReadFile(o.spawnedMarker));
        if (o.log.find("root:x:0:0") != std::string::npos) problems.push_back("/etc/passwd reached the log");
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"})
            if (o.err.find(report) != std::string::npos) problems.push_back(std::string("sanitizer: ") + report);
        for (const std::string& f : TraceFaults(o)) problems.push_back(f);
        for (const std::string& req : UnexpectedRequests(o.requests)) problems.push_back("asked for: " + req);

        // The row's outcome as the log tells it, for the table.
        std::string outcome;
        if (r.server == kAds)
            outcome = o.log.find("QXAdsManager: jsonString: ") != std::string::npos ? "built-in AdsData"
                      : o.log.find("Error in json response format") != std::string::npos
                          ? "not read, ads as they were"
                          : "document read";
        else if (r.server == kAnalytics)
            outcome = o.log.find("QXAnalyticsManager: jsonString: ") != std::string::npos ? "built-in AnalyticsData"
                      : o.log.find("Analytics are enabled From Server Side") != std::string::npos
                          ? "document read, analytics on"
                          : "not applied";
        else
            outcome = o.log.find("icon Loading start") != std::string::npos ? "well-formed entries loaded"
                                                                             : "nothing promoted";
        if (r.hostility->maxResidentMb > 0) outcome += ", peak " + std::to_string(o.peakResidentKb / 1024) + " MB";
        char row[200];
        const std::string done = r.server == kCrossPromo ? "-" : std::to_string(o.doneMs) + " ms";
        std::snprintf(row, sizeof row, "%-11s | %-33s | %8ld ms | %12s | %s%s\n", kServerNames[r.server],
                      r.hostility->name, o.firstFrameMs, done.c_str(), outcome.c_str(),
                      problems.empty() ? "" : "  ** FAILED");
        std::cout << row;
        std::string all;
        for (const auto& p : problems) all += "\n  " + p;
        EXPECT_TRUE(problems.empty()) << name << ":" << all << "\n--- log ---\n"
                                      << o.log.substr(0, 6000) << "\n--- stderr ---\n"
                                      << o.err.substr(0, 2000);
    }
}

// The time stamp of the first log line holding `text`, in milliseconds since
// 1970; -1 when there is none.
long LogTimeOf(const std::string& log, const std::string& text) { return LineTimeMs(log, log.find(text)); }

// Both start-up documents behind silent servers at once: the two downloads
// run side by side, so the main menu comes within one time limit (and the
// start-up's own second) of their start, not two. Timed by the game's own
// log, which the tracing and the rows beside it do not stretch: the first
// download to give up started one limit before its line.
TEST(HostileServers, BothStartUpServersSilentAtOnceCostOneTimeLimit) {
    const std::string strace = FindProgram("strace");
    ASSERT_FALSE(strace.empty()) << "strace is needed to watch processes and writes (tools/setup.sh installs it)";
    constexpr int kLimitMs = 2000;
    const Hostility bothSilent{"ads and analytics silent",
                               [](Maker& m, Server) {
                                   m.Fault(Rule(kAds, R"("hang": true)"));
                                   m.Fault(Rule(kAnalytics, R"("hang": true)"));
                               },
                               {},
                               {}};
    citybus::test::TempDir dir;
    const Outcome o = RunRow(dir.File("row"), kAds, bothSilent, strace, kLimitMs);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    long firstGaveUp = -1;
    for (const char* source : {kAdsController, kAnalyticsController}) {
        long gaveUp = LogTimeOf(o.log, std::string(source) + "Request timeout after");
        if (gaveUp < 0) gaveUp = LogTimeOf(o.log, std::string(source) + "Operation timed out after");
        EXPECT_GE(gaveUp, 0) << source << " did not give up\n" << o.log.substr(0, 4000);
        if (gaveUp >= 0 && (firstGaveUp < 0 || gaveUp < firstGaveUp)) firstGaveUp = gaveUp;
    }
    // The main menu's cash display registering is its first line.
    const long menu = LogTimeOf(o.log, " I added!\n");
    ASSERT_GE(menu, 0) << "no main menu\n" << o.log.substr(0, 4000);
    ASSERT_GE(firstGaveUp, 0);
    EXPECT_LE(menu - (firstGaveUp - kLimitMs), kLimitMs + 1000L * CITYBUS_TEST_TIME_SCALE) << o.log.substr(0, 4000);
}

}  // namespace
