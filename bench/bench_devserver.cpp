// What citybus-devserver costs over a bare cpp-httplib server. One iteration
// is 10,000 GETs of 10,000 different small documents (about 400 bytes each)
// over keep-alive connections, from one libcurl handle as the game's client
// would send them. The devserver reads each from its folder on disk, checks
// the path, looks up its faults (a faults file with rules for other paths)
// and writes its request log line to a file; the bare server answers the
// same bytes from a map in memory. Both allow the same requests per
// connection and set TCP_NODELAY.
#include "bench/ratio.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/devserver/dev_server.h"

namespace {

constexpr int kDocuments = 10000;
constexpr int kKeepAlive = 1000;  // the devserver's default requests per connection

std::string DocumentPath(int i) { return "/AdsMediation/com.bench.app" + std::to_string(i) + ".json"; }

std::string Document(int i) {
    return R"({"AllEnabled": true, "TestMode": false, "AdIDs": {"AdmobAppID": "ca-app-pub-0000000000000000~)" +
           std::to_string(1000000000 + i) +
           R"("}, "AdType": {"BanerAd": {"Enabled": true, "Position": "BottomCentre", "Size": "Banner", "Network": ["Admob"]},
 "Interstitial": {"placeholder": {"MainMenuPlay": {"Network": ["Admob", "Unity", "QXAds"]},
 "LvlSelectNext": {"Network": ["Unity", "Admob"]}}}, "Rewarded": {"placeholder": {"RewardedLocation1": {"Network": ["IronSource"]}}}}})";
}

// The documents on disk and in memory, made once for both benchmarks.
struct Corpus {
    std::filesystem::path dir;
    std::unordered_map<std::string, std::string> bodies;

    Corpus() {
        std::string pattern = "/tmp/citybus-bench-devserver-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        dir = pattern;
        std::filesystem::create_directories(dir / "maker/AdsMediation");
        for (int i = 0; i < kDocuments; ++i) {
            const std::string body = Document(i);
            std::ofstream(dir / "maker" / DocumentPath(i).substr(1), std::ios::binary) << body;
            bodies.emplace(DocumentPath(i), body);
        }
        std::ofstream(dir / "faults.json") << R"([{"prefix": "/QXAnalytics/", "delayMs": 100},
            {"prefix": "/CrossPromotion/Icons/", "dripBytesPerSecond": 1000}, {"prefix": "/collect", "status": 503}])";
    }
    ~Corpus() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

Corpus& TheCorpus() {
    static Corpus corpus;
    return corpus;
}

// Fetches every document once over one curl handle (keep-alive); false if
// any answer is not the document.
bool FetchAll(int port, const Corpus& corpus) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    bool ok = true;
    for (int i = 0; i < kDocuments && ok; ++i) {
        const std::string path = DocumentPath(i);
        body.clear();
        curl_easy_setopt(curl, CURLOPT_URL, (base + path).c_str());
        long code = 0;
        ok = curl_easy_perform(curl) == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK &&
             code == 200 && body == corpus.bodies.at(path);
    }
    curl_easy_cleanup(curl);
    return ok;
}

void BM_DevServerDocuments(benchmark::State& state) {
    Corpus& corpus = TheCorpus();
    app::devserver::DevServerOptions options;
    options.root = corpus.dir / "maker";
    options.port = 0;
    options.faultsFile = corpus.dir / "faults.json";
    options.logFile = corpus.dir / "requests.log";
    options.http.keepAliveMaxCount = kKeepAlive;
    app::devserver::DevServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!FetchAll(server.Port(), corpus)) {
            state.SkipWithError("a document came back wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

void BM_MemoryServerDocuments(benchmark::State& state) {
    Corpus& corpus = TheCorpus();
    httplib::Server server;
    server.set_keep_alive_max_count(kKeepAlive);
    server.set_tcp_nodelay(true);
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.Get(".*", [&corpus](const httplib::Request& req, httplib::Response& res) {
        const auto it = corpus.bodies.find(req.path);
        if (it == corpus.bodies.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (auto _ : state) {
        if (!FetchAll(port, corpus)) {
            state.SkipWithError("a document came back wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
    server.stop();
    thread.join();
}

BENCHMARK(BM_DevServerDocuments)->Unit(benchmark::kMillisecond)->Iterations(citybus::bench::FullOrQuick(5, 1));
BENCHMARK(BM_MemoryServerDocuments)->Unit(benchmark::kMillisecond)->Iterations(citybus::bench::FullOrQuick(5, 1));

CITYBUS_RATIO("devserver_vs_memory_server", "BM_DevServerDocuments", "BM_MemoryServerDocuments", 1.5);

}  // namespace
