// The analytics outbox and the two services that deliver into it: what a
// delivered event becomes, what survives a reopen, damaged files, the row
// limit, and the services' start rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/analyticsclients/analytics_clients.h"
#include "platform/analyticsclients/install_id.h"
#include "platform/analyticsclients/outbox.h"
#include "platform/core/debug.h"
#include "platform/json/json.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AnalyticsClients;
using platform::AnalyticsOutbox;
using platform::OutboxEvent;
using citybus::test::TempDir;

// Events pass from the analytics services into AnalyticsOutbox, which keeps them as rows of an
// SQLite file in a data folder. The first tests append hand-made events straight to an outbox; the
// later ones go through AnalyticsClients, which holds the services and their shared outbox between
// Open and Close. Opening the same folder again stands for the next start of the program. The
// temporary folder is declared before whatever uses it, so the database is closed before the
// folder object is destroyed.
OutboxEvent Event(std::string name, std::int64_t seq, std::optional<std::int64_t> number = {}) {
    OutboxEvent e;
    e.service = "flurry";
    e.session = "s1";
    e.seq = seq;
    e.time = "2026-01-02T03:04:05.678Z";
    e.event = std::move(name);
    e.number = number;
    return e;
}

// Reduces rows to their event names in the order given, so one comparison checks both which rows
// remain and how they are sorted.
std::vector<std::string> Names(const std::vector<OutboxEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.event);
    return out;
}

// Binary mode keeps the bytes as given, and the temporary stream closes before the function
// returns, so an outbox opened next sees the complete file.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::vector<platform::JsonDocument> DumpOf(const std::filesystem::path& dir) {
    std::ostringstream dump;
    std::string error;
    EXPECT_TRUE(AnalyticsOutbox::Dump(dir, dump, error)) << error;
    std::vector<platform::JsonDocument> docs;
    std::istringstream lines(dump.str());
    for (std::string line; std::getline(lines, line);) docs.push_back(platform::JsonDocument::Parse(line));
    return docs;
}

TEST(AnalyticsOutbox, EventsSurviveAReopenInOrderWithEveryField) {
    TempDir dir;
    {
        // The inner block destroys this outbox before the folder is opened again, so the second
        // one must get its rows from the file.
        auto outbox = AnalyticsOutbox::Open(dir.Path());
        ASSERT_TRUE(outbox->IsPersistent());
        // The quotes and the newline test the storage as well as the JSON escaping of the dump.
        // The second event has no number, which must come back as an empty optional and not as 0.
        OutboxEvent a = Event("level-3-complete", 1, 3), b = Event("play-btn-click \"quoted\"\n", 2);
        ASSERT_TRUE(outbox->Append(a));
        ASSERT_TRUE(outbox->Append(b));
        // Append writes the new row's id into the event passed to it, and later events get higher
        // ids.
        EXPECT_LT(a.id, b.id);
    }
    auto outbox = AnalyticsOutbox::Open(dir.Path());
    EXPECT_EQ(outbox->Count(), 2);
    const auto all = outbox->All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].service, "flurry");
    EXPECT_EQ(all[0].session, "s1");
    EXPECT_EQ(all[0].seq, 1);
    EXPECT_EQ(all[0].time, "2026-01-02T03:04:05.678Z");
    EXPECT_EQ(all[0].event, "level-3-complete");
    EXPECT_EQ(all[0].number, 3);
    EXPECT_EQ(all[1].event, "play-btn-click \"quoted\"\n");
    EXPECT_EQ(all[1].number, std::nullopt);

    // A dump line is one JSON object per event, the number only where there is one.
    std::ostringstream dump;
    std::string error;
    // Dump takes the folder, not an outbox, and works here while one is still open on the same
    // file.
    ASSERT_TRUE(AnalyticsOutbox::Dump(dir.Path(), dump, error)) << error;
    std::istringstream lines(dump.str());
    std::string line;
    std::vector<platform::JsonDocument> docs;
    while (std::getline(lines, line)) docs.push_back(platform::JsonDocument::Parse(line));
    // The newline inside the second name must be escaped. Written raw, it would split that object
    // and give three lines.
    ASSERT_EQ(docs.size(), 2u) << dump.str();
    EXPECT_EQ(docs[0].Root()["event"].Text(), "level-3-complete");
    EXPECT_EQ(docs[0].Root()["number"].AsInt(), 3);
    EXPECT_EQ(docs[0].Root()["seq"].AsInt(), 1);
    EXPECT_EQ(docs[0].Root()["service"].Text(), "flurry");
    EXPECT_EQ(docs[0].Root()["session"].Text(), "s1");
    EXPECT_EQ(docs[0].Root()["time"].Text(), "2026-01-02T03:04:05.678Z");
    EXPECT_EQ(docs[1].Root()["event"].Text(), "play-btn-click \"quoted\"\n");
    EXPECT_FALSE(docs[1].Root()["number"].Exists());
}

TEST(AnalyticsOutbox, DeleteRemovesExactlyTheGivenRows) {
    TempDir dir;
    auto outbox = AnalyticsOutbox::Open(dir.Path());
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= 5; ++i) {
        OutboxEvent e = Event("e" + std::to_string(i), i);
        ASSERT_TRUE(outbox->Append(e));
        ids.push_back(e.id);
    }
    // Oldest only reads: e1 is still there after the deletions below.
    EXPECT_EQ(Names(outbox->Oldest(2)), (std::vector<std::string>{"e1", "e2"}));
    // The result counts rows really removed. Indexes 1 and 3 hold the ids of e2 and e4, and 9999
    // matches no row, which is not an error.
    EXPECT_EQ(outbox->Delete({ids[1], ids[3], 9999}), 2);
    EXPECT_EQ(outbox->Delete({ids[1]}), 0) << "already gone";
    EXPECT_EQ(Names(outbox->All()), (std::vector<std::string>{"e1", "e3", "e5"}));
    EXPECT_EQ(outbox->Count(), 3);
}

TEST(AnalyticsOutbox, PastItsLimitTheOldestGoWithOneWarning) {
    platform::ScopedLogCapture log;
    TempDir dir;
    // The option is the row limit. Eight appends against a limit of 5 push out e1 to e3.
    auto outbox = AnalyticsOutbox::Open(dir.Path(), {5});
    for (int i = 1; i <= 8; ++i) {
        OutboxEvent e = Event("e" + std::to_string(i), i);
        ASSERT_TRUE(outbox->Append(e));
    }
    EXPECT_EQ(Names(outbox->All()), (std::vector<std::string>{"e4", "e5", "e6", "e7", "e8"}));
    EXPECT_EQ(outbox->Count(), 5);
    // The sixth, seventh and eighth appends each drop a row, yet only one warning is logged.
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains("5 events are waiting, its limit"));

    // A smaller limit at the next start trims down to it.
    outbox.reset();
    outbox = AnalyticsOutbox::Open(dir.Path(), {3});
    OutboxEvent e = Event("e9", 9);
    // Five rows were kept from before. With e9 there are six, and the limit of 3 leaves e7 to e9.
    // The trimming is checked only after this append.
    ASSERT_TRUE(outbox->Append(e));
    EXPECT_EQ(Names(outbox->All()), (std::vector<std::string>{"e7", "e8", "e9"}));
}

TEST(AnalyticsOutbox, ADamagedFileIsMovedAsideAndAFreshOneStarted) {
    struct Case {
        const char* name;
        // Writes the damaged file to the path it is given, before an outbox is opened there.
        std::function<void(const std::filesystem::path&)> damage;
    };
    // The cases fail at different depths: no database at all, a correct file signature with
    // nothing usable behind it, and a sound database with the wrong table. The explicit length of
    // 16 keeps the signature's closing zero byte, at which a plain string conversion would stop.
    const Case cases[] = {
        {"garbage bytes", [](const auto& p) { WriteBytes(p, std::string(4096, '\x5a')); }},
        {"a database header cut short", [](const auto& p) { WriteBytes(p, std::string("SQLite format 3\0", 16) + "xx"); }},
        {"an events table of another shape",
         [](const auto& p) {
             // SQLite itself builds this file, so only a check of the table's columns can find it
             // unusable. It must be closed before the outbox opens it.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE events(name TEXT)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedLogCapture log;
        TempDir dir;
        const auto path = dir.File(AnalyticsOutbox::kFileName);
        c.damage(path);
        auto outbox = AnalyticsOutbox::Open(dir.Path());
        // Recovery starts a new file in the same folder; it does not fall back to memory.
        EXPECT_TRUE(outbox->IsPersistent());
        EXPECT_EQ(outbox->Count(), 0);
        OutboxEvent e = Event("after", 1);
        // A successful append shows that the new file has a table of the right shape.
        EXPECT_TRUE(outbox->Append(e));
        EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 1);
        EXPECT_TRUE(log->Contains("is damaged")) << ::testing::PrintToString(log->Lines().size());
        int aside = 0;
        // The damaged file is renamed, not deleted, so its content can still be examined.
        // Searching backwards from position 0 makes rfind a test for the prefix.
        for (const auto& f : std::filesystem::directory_iterator(dir.Path()))
            if (f.path().filename().string().rfind("analytics.sqlite3.corrupt-", 0) == 0) ++aside;
        EXPECT_EQ(aside, 1);
    }
}

TEST(AnalyticsOutbox, DumpReadsWithoutChangingTheFile) {
    TempDir dir;
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(AnalyticsOutbox::Dump(dir.Path(), out, error)) << "no file: no events";
    EXPECT_EQ(out.str(), "");
    // SQLite creates a missing file on a default open, so Dump has to avoid that to leave the
    // folder as it was.
    EXPECT_FALSE(std::filesystem::exists(dir.File(AnalyticsOutbox::kFileName)));

    const std::string garbage(2048, '\x11');
    WriteBytes(dir.File(AnalyticsOutbox::kFileName), garbage);
    EXPECT_FALSE(AnalyticsOutbox::Dump(dir.Path(), out, error));
    EXPECT_NE(error.find("cannot be read as an analytics outbox"), std::string::npos) << error;
    std::ifstream in(dir.File(AnalyticsOutbox::kFileName), std::ios::binary);
    // Unlike Open, which moves a damaged file aside, Dump reports the error and leaves every byte
    // in place.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

// An outbox written before events carried an install and a version: its
// events stay, and go with this data folder's install (they were recorded
// here) and without a version (which one recorded them is not known).
TEST(AnalyticsOutbox, EventsFromBeforeInstallAndVersionGoWithTheFoldersInstall) {
    TempDir dir;
    const auto file = dir.File(AnalyticsOutbox::kFileName);
    Sql(file, "CREATE TABLE events(id INTEGER PRIMARY KEY, service TEXT NOT NULL, session TEXT NOT NULL, "
              "seq INTEGER NOT NULL, time TEXT NOT NULL, event TEXT NOT NULL, number INTEGER);"
              "INSERT INTO events(service, session, seq, time, event, number) "
              "VALUES('flurry', 's0', 1, '2026-01-01T00:00:00.000Z', 'from-before', NULL)");
    // Dumped before this version ran: as it is, the file left alone.
    const std::string before = ReadBytes(file);
    auto docs = DumpOf(dir.Path());
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Root()["event"].Text(), "from-before");
    EXPECT_FALSE(docs[0].Root()["version"].Exists());
    EXPECT_EQ(ReadBytes(file), before);

    auto outbox = AnalyticsOutbox::Open(dir.Path());
    ASSERT_TRUE(outbox->IsPersistent()) << "not taken for a damaged file";
    const std::string install = outbox->InstallId();
    EXPECT_TRUE(platform::InstallId::IsWellFormed(install)) << install;
    OutboxEvent now = Event("from-now", 1);
    now.install = install;
    now.version = "1.2.3";
    ASSERT_TRUE(outbox->Append(now));
    const auto all = outbox->All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].install, install);
    EXPECT_EQ(all[0].version, std::nullopt);
    EXPECT_EQ(all[1].version, "1.2.3");

    docs = DumpOf(dir.Path());
    ASSERT_EQ(docs.size(), 2u);
    for (const auto& d : docs) EXPECT_EQ(d.Root()["install"].Text(), install);
    EXPECT_FALSE(docs[0].Root()["version"].Exists());
    EXPECT_EQ(docs[1].Root()["version"].Text(), "1.2.3");
}

// ---- the services ----------------------------------------------------------

class AnalyticsServices : public ::testing::Test {
protected:
    // The folder and the log capture are members, so they exist before this body runs and still
    // exist when the destructor's body closes the clients.
    AnalyticsServices() { AnalyticsClients::Open({dir.Path(), {}, {}}); }
    ~AnalyticsServices() override { AnalyticsClients::Close(); }
    TempDir dir;
    platform::ScopedLogCapture log;
};

TEST_F(AnalyticsServices, AServiceNotStartedDeliversAndStoresNothing) {
    AnalyticsClients::Flurry().LogEvent("early");
    AnalyticsClients::Platform().CustomEvent("early");
    // Events logged before a start are dropped, not held back for later.
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);

    // A refused start logs one error and leaves the service unstarted, so the next event is
    // dropped as well.
    EXPECT_FALSE(AnalyticsClients::Flurry().Start("", {}));
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 1);
    AnalyticsClients::Flurry().LogEvent("without a key");
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);
}

TEST_F(AnalyticsServices, StartedServicesNumberTheirEventsInOneSession) {
    ASSERT_TRUE(AnalyticsClients::Flurry().Start("KEY1", {}));
    EXPECT_FALSE(AnalyticsClients::Flurry().Start("KEY2", {})) << "the first start holds";
    EXPECT_EQ(AnalyticsClients::Flurry().apiKey(), "KEY1");
    // GameStart both starts this service and stores an event of its own. Flurry's Start stores
    // none, which is why four rows are expected.
    AnalyticsClients::Platform().GameStart();
    AnalyticsClients::Flurry().LogEvent("a");
    AnalyticsClients::Platform().CustomEvent("a");
    AnalyticsClients::Flurry().LogEvent("level-2-play", 2);

    const auto all = AnalyticsClients::Outbox().All();
    ASSERT_EQ(all.size(), 4u);
    const std::string session = AnalyticsClients::SessionId();
    EXPECT_EQ(session.size(), 32u);
    struct Row {
        const char* service;
        std::int64_t seq;
        const char* event;
    };
    // Rows stand in call order, but each service counts its own events from 1. A sequence number
    // is therefore unique only together with its service and session.
    const Row expected[] = {{"platform", 1, "gameStart"}, {"flurry", 1, "a"}, {"platform", 2, "a"},
                            {"flurry", 2, "level-2-play"}};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].service, expected[i].service);
        EXPECT_EQ(all[i].seq, expected[i].seq);
        EXPECT_EQ(all[i].event, expected[i].event);
        EXPECT_EQ(all[i].session, session);
        EXPECT_EQ(all[i].time.size(), 24u) << all[i].time;  // 2026-01-02T03:04:05.678Z
        EXPECT_EQ(all[i].time.back(), 'Z');
    }
    EXPECT_EQ(all[3].number, 2);

    // The next run is a new session whose numbers start again.
    AnalyticsClients::Open({dir.Path(), {}, {}});
    // Opening again on the same folder gives a new session id and stops the services, while the
    // four stored rows remain.
    EXPECT_NE(AnalyticsClients::SessionId(), session);
    EXPECT_FALSE(AnalyticsClients::Flurry().IsStarted());
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 4);
}

TEST_F(AnalyticsServices, TheirOwnLogLinesFollowTheirSwitchesAndNeverShowTheWholeKey) {
    platform::FlurryOptions quiet;
    quiet.logLevel = platform::FlurryLogLevel::Verbose;  // log output off: level alone says nothing
    ASSERT_TRUE(AnalyticsClients::Flurry().Start("SECRETKEY1234", quiet));
    AnalyticsClients::Flurry().LogEvent("x");
    AnalyticsClients::Platform().GameStart();
    AnalyticsClients::Platform().CustomEvent("x");
    EXPECT_EQ(log->Lines().size(), 0u);

    // A started service refuses a second Start, so the clients are opened again before the other
    // options can be tried.
    AnalyticsClients::Open({dir.Path(), {}, {}});
    platform::FlurryOptions verbose;
    verbose.logEnabled = true;
    verbose.crashReporting = true;
    verbose.logLevel = platform::FlurryLogLevel::Verbose;
    ASSERT_TRUE(AnalyticsClients::Flurry().Start("SECRETKEY1234", verbose));
    AnalyticsClients::Flurry().LogEvent("x");
    AnalyticsClients::Platform().GameStart();
    // The platform service has its own switch, separate from Flurry's options. It is turned on
    // after GameStart, in time for event y.
    AnalyticsClients::Platform().SetDebugMode(true);
    AnalyticsClients::Platform().CustomEvent("y");
    EXPECT_EQ(log->Count("Flurry: session "), 1);
    EXPECT_EQ(log->Count("crash reporting on"), 1);
    EXPECT_EQ(log->Count("Flurry: event 'x' logged"), 1);
    EXPECT_EQ(log->Count("PlatformAnalytics: event 'y' sent"), 1);
    EXPECT_EQ(log->Count("SECRETKEY1234"), 0);
    // The key is logged once, with only its last four characters readable.
    EXPECT_EQ(log->Count("****1234"), 1);
}

TEST_F(AnalyticsServices, LongNamesAreCutAt255BytesOnACharacterBoundary) {
    // An unstarted service would drop the long event. This call adds a row of its own, so the long
    // name is in the second row.
    AnalyticsClients::Platform().GameStart();
    std::string name(254, 'a');
    // The two bytes of this character are numbers 255 and 256. A cut at exactly 255 would keep
    // half of it, so the name ends after the 254 letters before it.
    name += "\xc3\xa9";  // é straddles byte 255
    name += std::string(1000, 'b');
    AnalyticsClients::Platform().CustomEvent(name);
    const auto all = AnalyticsClients::Outbox().All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].event, std::string(254, 'a'));
}

TEST(AnalyticsClientsFallBack, AnUnusableDataFolderKeepsEventsInMemory) {
    platform::ScopedLogCapture log;
    TempDir dir;
    WriteBytes(dir.File("file"), "x");  // a file where the folder should be
    // No folder can be made below a regular file, so Open reports false. The clients remain usable
    // all the same, and the event that follows is counted from memory.
    EXPECT_FALSE(AnalyticsClients::Open({dir.File("file") / "data", {}, {}}));
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 1);
    AnalyticsClients::Platform().GameStart();
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 1);
    // This test has no fixture to close the clients, so it does so itself while the log capture
    // and the folder still exist.
    AnalyticsClients::Close();
}

// The install identifier: made once per data folder, kept there, carried by
// every event with the game's version.
TEST_F(AnalyticsServices, EveryEventCarriesTheFoldersInstallAndTheGamesVersion) {
    AnalyticsClients::Open({dir.Path(), {}, {}, "1.2.3"});
    const std::string install = AnalyticsClients::InstallId();
    EXPECT_TRUE(platform::InstallId::IsWellFormed(install)) << install;
    EXPECT_EQ(ReadBytes(dir.File(platform::InstallId::kFileName)), install + "\n");
    ASSERT_TRUE(AnalyticsClients::Flurry().Start("KEY1", {}));
    AnalyticsClients::Platform().GameStart();
    AnalyticsClients::Flurry().LogEvent("level-2-play", 2);
    for (const auto& e : AnalyticsClients::Outbox().All()) {
        EXPECT_EQ(e.install, install);
        EXPECT_EQ(e.version, "1.2.3");
        const auto json = platform::JsonDocument::Parse(e.ToJson());
        EXPECT_EQ(json.Root()["install"].Text(), install);
        EXPECT_EQ(json.Root()["version"].Text(), "1.2.3");
    }

    // The next run in this folder is the same install, another folder another.
    AnalyticsClients::Open({dir.Path(), {}, {}, "1.2.3"});
    EXPECT_EQ(AnalyticsClients::InstallId(), install);
    TempDir other;
    AnalyticsClients::Open({other.Path(), {}, {}, "1.2.3"});
    EXPECT_NE(AnalyticsClients::InstallId(), install);

    // A file that holds no identifier is replaced, once, with a warning.
    for (const char* damaged : {"", "not an id\n", "0123456789ABCDEF0123456789ABCDEF\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(damaged)));
        WriteBytes(other.File(platform::InstallId::kFileName), damaged);
        log->Clear();
        AnalyticsClients::Open({other.Path(), {}, {}, "1.2.3"});
        const std::string made = AnalyticsClients::InstallId();
        EXPECT_TRUE(platform::InstallId::IsWellFormed(made)) << made;
        EXPECT_EQ(log->CountLevel(platform::LogLevel::Warning), 1);
        AnalyticsClients::Open({other.Path(), {}, {}, "1.2.3"});
        EXPECT_EQ(AnalyticsClients::InstallId(), made);
    }
}

// "Share anonymous usage data" off: nothing recorded, nothing sent, and
// nothing of what waited left in the data folder; on again: recorded again.
TEST_F(AnalyticsServices, NotSharingRecordsNothingAndDeletesWhatWaits) {
    platform::AnalyticsClientsOptions options{dir.Path(), {}, {}, "1.2.3"};
    options.uploader.collectorUrl = "http://127.0.0.1:9/collect";
    options.uploader.firstRetry = std::chrono::seconds(60);
    AnalyticsClients::Open(options);
    ASSERT_TRUE(AnalyticsClients::Flurry().Start("KEY1", {}));
    AnalyticsClients::Flurry().LogEvent("private-level-event");
    ASSERT_EQ(AnalyticsClients::Outbox().Count(), 1);
    ASSERT_NE(AnalyticsClients::Uploader(), nullptr);

    AnalyticsClients::SetSharing(false);
    EXPECT_FALSE(AnalyticsClients::Sharing());
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);
    EXPECT_EQ(AnalyticsClients::Uploader(), nullptr) << "nothing is sent";
    AnalyticsClients::Flurry().LogEvent("private-level-event");
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);
    for (const char* file : {"analytics.sqlite3", "analytics.sqlite3-wal"})
        EXPECT_EQ(ReadBytes(dir.File(file)).find("private-level-event"), std::string::npos) << file;

    AnalyticsClients::SetSharing(true);
    EXPECT_NE(AnalyticsClients::Uploader(), nullptr);
    AnalyticsClients::Flurry().LogEvent("after");
    EXPECT_EQ(Names(AnalyticsClients::Outbox().All()), std::vector<std::string>{"after"});

    // A run that starts with sharing off deletes what an earlier run left.
    options.sharing = false;
    AnalyticsClients::Open(options);
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);
    AnalyticsClients::Platform().GameStart();
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);
}

}  // namespace
