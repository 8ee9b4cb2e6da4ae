/*
 * Runs a ClickHouse server, the collector and one-shot commands as child processes, and reads back
 * what they write. The ClickHouse constructor only prepares configuration files; Start spawns the
 * server and polls it over HTTP until a query answers. CollectorProcess spawns in its constructor
 * and learns its port by polling its own output file. In both classes a positive pid_ marks a
 * child still to be reaped, and methods that reap it while the object lives on set it back to -1,
 * so no later signal goes to a reused pid.
 */
#include "tests/support/services.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/http_server.h"
#include "tests/support/process.h"

namespace citybus::test {
namespace {

// A file that cannot be opened reads as an empty string, so pollers may call this before the child
// has written anything.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holding the pointer in a function lets both Shared and its exit handler, a lambda without
// captures, reach the same server.
std::unique_ptr<ClickHouseServer>& SharedSlot() {
    static std::unique_ptr<ClickHouseServer> server;
    return server;
}

}  // namespace

ClickHouseServer::ClickHouseServer(const std::filesystem::path& dataDir) {
    // The numbers are free when picked but not reserved; the server binds them itself in Start.
    httpPort_ = ClosedPort();
    tcpPort_ = ClosedPort();
    const std::string d = dir_.Path().string();
    // A named data folder is to outlast this object, which is why the destructor then stops the
    // server cleanly. Otherwise the data lives under dir_.
    keepsData_ = !dataDir.empty();
    std::error_code ignored;
    if (keepsData_) std::filesystem::create_directories(dataDir, ignored);
    const std::string data = dataDir.empty() ? d + "/data/" : std::filesystem::absolute(dataDir).string() + "/";
    std::ofstream(dir_.File("config.xml"))
        << "<yandex>\n"
           "  <logger><level>warning</level><log>" << d << "/server.log</log><errorlog>" << d
        << "/error.log</errorlog><console>0</console></logger>\n"
           "  <http_port>" << httpPort_ << "</http_port>\n  <tcp_port>" << tcpPort_ << "</tcp_port>\n"
           "  <listen_host>127.0.0.1</listen_host>\n"
           "  <path>" << data << "</path>\n  <tmp_path>" << d << "/tmp/</tmp_path>\n"
           "  <user_files_path>" << d << "/user_files/</user_files_path>\n"
           "  <format_schema_path>" << d << "/format_schemas/</format_schema_path>\n"
           "  <users_config>" << d << "/users.xml</users_config>\n"
           "  <default_profile>default</default_profile>\n  <default_database>default</default_database>\n"
           "  <mark_cache_size>268435456</mark_cache_size>\n"
           "</yandex>\n";
    std::ofstream(dir_.File("users.xml"))
        << "<yandex>\n  <profiles><default><max_memory_usage>4000000000</max_memory_usage></default></profiles>\n"
           "  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>"
           "<profile>default</profile><quota>default</quota></default></users>\n"
           "  <quotas><default></default></quotas>\n</yandex>\n";
}

ClickHouseServer::~ClickHouseServer() {
    // Data thrown away with the folder needs no clean stop; kept data does.
    if (keepsData_) Stop();
    // After a Stop pid_ is -1, so this kill concerns servers with throwaway data.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ReapProcess(pid_);
    }
}

ClickHouseServer& ClickHouseServer::Shared() {
    auto& slot = SharedSlot();
    if (!slot) {
        slot = std::make_unique<ClickHouseServer>();
        slot->Start();
        // Registered after the slot's static was first reached, so at exit this handler runs
        // before the slot's own destructor, and the server is shut down here.
        std::atexit([] { SharedSlot().reset(); });
    }
    return *slot;
}

bool ClickHouseServer::Start() {
    // Calling Start again while a child is recorded does nothing; after Stop it launches the
    // server anew on the same ports and configuration.
    if (pid_ > 0) return true;
    // Both streams share out.log, hence Append, which also keeps the output of earlier starts for
    // Why.
    pid_ = SpawnProcess({"clickhouse-server", "--config-file=" + dir_.File("config.xml").string()},
                        dir_.File("out.log").string(), dir_.File("out.log").string(), OutputFiles::Append);
    if (pid_ <= 0) return false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60 * CITYBUS_TEST_TIME_SCALE);
    while (std::chrono::steady_clock::now() < giveUp) {
        // ClickHouse ends each result row with a newline, so the answer to compare with is "1\n";
        // a refused connection gives an empty string and the loop goes on.
        if (Query("SELECT 1") == "1\n") return true;
        // WNOHANG returns at once, and returns the pid if the server has already exited. That ends
        // the wait early instead of using up the whole limit.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void ClickHouseServer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // SIGTERM asks for an orderly shutdown, and this wait has no time limit, so the call lasts as
    // long as the shutdown does.
    ReapProcess(pid_);
    pid_ = -1;
}

std::string ClickHouseServer::Store(const std::string& database) const {
    return "clickhouse://127.0.0.1:" + std::to_string(httpPort_) + "/" + database;
}

std::string ClickHouseServer::Query(const std::string& sql) const {
    httplib::Client client("127.0.0.1", httpPort_);
    client.set_connection_timeout(std::chrono::seconds(2));
    client.set_read_timeout(std::chrono::seconds(60));
    auto res = client.Post("/", sql, "text/plain");
    // An empty string stands for a failed request, a status other than 200 and a query with no
    // output alike; Why may tell them apart.
    return res && res->status == 200 ? res->body : std::string();
}

std::string ClickHouseServer::Why() const { return Slurp(dir_.File("out.log")) + Slurp(dir_.File("error.log")); }

std::string CollectorBinary() {
    const char* build = std::getenv("CITYBUS_BUILD_DIR");
    return std::string(build ? build : ".") + "/citybus-collector";
}

CollectorProcess::CollectorProcess(const std::string& store, int port, const std::vector<std::string>& extraArgs) {
    // The pid separates test processes running at once, and the serial separates collectors within
    // one process.
    static int serial = 0;
    out_ = (std::filesystem::temp_directory_path() /
            ("citybus-collector-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".out"))
               .string();
    // Output is opened for appending, so a leftover file of the same name could otherwise supply
    // an old port.
    std::filesystem::remove(out_);
    std::vector<std::string> argv = {CollectorBinary(), "--store", store, "--port", std::to_string(port)};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    pid_ = SpawnProcess(argv, out_, out_, OutputFiles::Append);
    // Its first line: "... serving on http://127.0.0.1:PORT".
    const std::string serving = "serving on http://127.0.0.1:";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20 * CITYBUS_TEST_TIME_SCALE);
    // Ends when the port is known, the child has exited or time runs out. Output is checked before
    // the child's state, so a line already written still counts.
    while (pid_ > 0 && port_ < 0 && std::chrono::steady_clock::now() < giveUp) {
        const std::string out = Slurp(out_);
        const std::size_t at = out.find(serving);
        // The whole line is written once its end is.
        if (at != std::string::npos && out.find('\n', at) != std::string::npos)
            port_ = std::atoi(out.c_str() + at + serving.size());
        else if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CollectorProcess::~CollectorProcess() {
    // The collector is ended first, as it still has the output file open; after an earlier Kill or
    // Terminate this does nothing.
    Terminate();
    std::filesystem::remove(out_);
}

std::string CollectorProcess::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void CollectorProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ReapProcess(pid_);
    pid_ = -1;
}

int CollectorProcess::Terminate() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    // A collector that handles SIGTERM gives its own exit code; one that the signal ends gives 128
    // + 15 = 143.
    const int code = ReapProcess(pid_);
    pid_ = -1;
    return code;
}

std::string CollectorProcess::Output() const { return Slurp(out_); }

int RunCommand(const std::vector<std::string>& argv, std::string& out, std::string* err, int timeoutSeconds) {
    TempDir io;
    // The command runs under timeout, which ends it at the limit and exits with 124, so the wait
    // below is not left hanging on a stuck command.
    std::vector<std::string> full = {"timeout", std::to_string(timeoutSeconds * CITYBUS_TEST_TIME_SCALE)};
    full.insert(full.end(), argv.begin(), argv.end());
    const pid_t pid = SpawnProcess(full, io.File("out").string(), io.File("err").string(), OutputFiles::Append);
    const int code = pid > 0 ? ReapProcess(pid) : -1;
    // Both files are read after the child has been reaped, so they hold its complete output; if it
    // could not start, out is cleared.
    out = Slurp(io.File("out"));
    if (err) *err = Slurp(io.File("err"));
    return code;
}

}  // namespace citybus::test
