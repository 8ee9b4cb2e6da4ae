// The built game on a data folder whose stores stop taking writes: a full
// file system and a read-only one (a small tmpfs, where this machine lets
// the test mount one), and both databases locked by another process for the
// whole run. The level is played to its end, the run says once per store
// and kind of fault that progress or events are not saved, and the progress
// and events saved before are all still there afterwards.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/analyticsclients/outbox.h"
#include "platform/prefs/player_prefs.h"
#include "tests/e2e/log_lines.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using citybus::test::Count;
using citybus::test::LockHolder;
using citybus::test::RunGame;
using citybus::test::TempDir;

// A tmpfs of `kilobytes` at `where`, unmounted when the object goes.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& where, int kilobytes) : where_(where) {
        fs::create_directories(where);
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    /// Fills what room is left with one file.
    void Fill() {
        std::ofstream filler(where_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    bool MakeReadOnly() {
        return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path where_;
    bool mounted_ = false;
    std::string why_;
};

std::vector<std::string> Events(const fs::path& data) {
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(platform::AnalyticsOutbox::Dump(data, out, error)) << error;
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Row {
    const char* name;
    bool needsMount;
    // Starts the fault on the data folder (inside a small file system when
    // needsMount); what it returns lasts the game's run.
    std::function<std::shared_ptr<void>(SmallFileSystem* fsys, const fs::path& data)> start;
    // What the run says of each store, once.
    const char* progressLine;
    const char* eventsLine;
};

TEST(StoreFaultsE2E, TheLevelIsPlayedToItsEndAndEverythingSavedBeforeIsKept) {
    const std::vector<Row> rows = {
        {"a full file system", true,
         [](SmallFileSystem* fsys, const fs::path&) -> std::shared_ptr<void> {
             fsys->Fill();
             return nullptr;
         },
         "progress will not be saved", "Analytics outbox: "},
        {"a read-only file system", true,
         [](SmallFileSystem* fsys, const fs::path&) -> std::shared_ptr<void> {
             EXPECT_TRUE(fsys->MakeReadOnly());
             return nullptr;
         },
         "progress will not be saved", "Analytics outbox: "},
        {"both databases locked by another process", false,
         [](SmallFileSystem*, const fs::path& data) -> std::shared_ptr<void> {
             auto locks = std::make_shared<LockHolder>(std::vector<fs::path>{
                 data / platform::PrefsStore::kFileName, data / platform::AnalyticsOutbox::kFileName});
             EXPECT_TRUE(locks->Locked());
             return locks;
         },
         "PlayerPrefs: could not save", "Analytics outbox: could not store"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        std::unique_ptr<SmallFileSystem> fsys;
        fs::path data = dir.File("data");
        if (row.needsMount) {
            fsys = std::make_unique<SmallFileSystem>(dir.File("small"), 1024);
            if (!fsys->Mounted()) {
                std::cout << row.name << ": skipped, no tmpfs can be mounted here (" << fsys->Why() << ")\n";
                continue;
            }
            data = dir.File("small") / "data";
        }
        const std::vector<std::string> args = {"--headless", "--autoplay", "--level", "0", "--data-dir", data.string(),
                                               "--log-file", dir.File("citybus.log").string()};
        const auto first = RunGame(args);
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        const std::vector<std::string> eventsBefore = Events(data);
        ASSERT_FALSE(eventsBefore.empty());

        {
            const std::shared_ptr<void> fault = row.start(fsys.get(), data);
            const auto run = RunGame(args);
            EXPECT_EQ(run.exitCode, 1) << "not saved: " << run.out << run.err;
            EXPECT_NE(run.out.find("level 0: complete in "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("CTOTALCASH 200, CUNLOCKEDLEVELS 1, not saved"), std::string::npos) << run.out;
            EXPECT_EQ(Count(run.err, row.progressLine), 1) << run.err;
            EXPECT_GE(Count(run.err, row.eventsLine), 1) << run.err;
            EXPECT_LE(Count(run.err, "Analytics outbox: could not store"), 1) << run.err;
            EXPECT_LE(Count(run.err, "could not save"), 1) << run.err;
        }
        std::error_code ignored;  // none on a read-only file system
        if (fsys) fs::remove(dir.File("small") / "filler", ignored);
        auto store = platform::PrefsStore::Open(data);
        EXPECT_EQ(store->GetInt("CTOTALCASH"), 200) << "the first run's reward";
        EXPECT_EQ(store->GetInt("CUNLOCKEDLEVELS"), 1);
        const std::vector<std::string> eventsAfter = Events(data);
        ASSERT_GE(eventsAfter.size(), eventsBefore.size());
        EXPECT_TRUE(std::equal(eventsBefore.begin(), eventsBefore.end(), eventsAfter.begin()))
            << "the first run's events, first and unchanged";
    }
}

}  // namespace
