/*
 * Tests DownloadStore against real SQLite files in temporary folders. The cases cover how Open
 * treats a missing, empty, damaged, newer, locked or unreachable list, and how an older table
 * gains the format columns. They also check that a write refused by triggers reports its reason
 * and leaves rows unchanged, that two stores on one file share entries and hand them over only
 * from ended owners, and that saved entries come back byte for byte. Listed and Written turn a
 * refused write into a test failure; the local helpers build entries and process marks.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "tests/download/DownloadTestSupport.h"
#include "tests/transfers/ListWrites.h"
#include "transfers/DownloadStore.h"

namespace tunelark {
namespace {

using test::Listed;
using test::ReadFile;
using test::TempFolder;
using test::Written;

// Binary mode keeps the bytes exact, and the temporary stream closes at the end of the statement,
// so Open sees the whole content; a failure to open the path is not checked.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A process that has ended and been waited for: its mark names no running process.
ProcessMark EndedProcess() {
    // The child exits at once and the parent waits for it.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    // Waiting reaps the child, so its pid stops naming a live process and IsRunning reports the
    // mark as ended.
    waitpid(child, &status, 0);
    return {child, 1};
}

// A minimal song entry whose address is on the loopback host; callers vary only the target, which
// is what Add matches entries by.
DownloadEntry Song(const Text& target) {
    DownloadEntry entry;
    entry.kind = DownloadKind::Song;
    entry.target = target;
    entry.address = Text("http://127.0.0.1:1/a.mp3");
    entry.artist = Text("A");
    return entry;
}

// What opening does with files it cannot use as they are.
TEST(DownloadStoreTest, OpenKeepsSetsAsideOrFallsBackToMemory) {
    // prepare shapes the file before Open runs; inMemory and movedAside are what Open is then
    // expected to have done with it.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> prepare;
        bool inMemory;
        bool movedAside;
        const char* message;  // a word the message holds; "" for no message
    };
    const Case cases[] = {
        {"missing", [](const auto&) {}, false, false, ""},
        {"empty", [](const auto& file) { WriteFile(file, ""); }, false, false, ""},
        {"garbage", [](const auto& file) { WriteFile(file, std::string(8192, 'x')); }, false, true,
         "moved to"},
        {"newer schema",
         [](const auto& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             SqliteExec(db, "CREATE TABLE future (x); PRAGMA user_version = 99;");
             sqlite3_close(db);
         },
         true, false, "newer version"},
        {"folder is a file",
         [](const auto& file) { WriteFile(file.parent_path().parent_path(), "x"); }, true, false,
         "kept in memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The blocked case puts the list below a plain file named blocked, which prepare writes,
        // so the list's folder cannot be created.
        const bool blocked = std::string(c.name) == "folder is a file";
        const auto file = blocked ? folder.Path() / "blocked" / "tunelark" / "downloads.db"
                                  : folder.Path() / "downloads.db";
        c.prepare(file);
        // Snapshot taken before Open, so the in-memory cases can prove the file was not rewritten;
        // the blocked case has no file to read.
        const std::string before = blocked ? "" : ReadFile(file);
        auto opened = DownloadStore::Open(file);
        ASSERT_NE(opened.store, nullptr);
        EXPECT_EQ(opened.store->InMemoryOnly(), c.inMemory);
        // An empty expected word means Open must return no message at all.
        if (*c.message == '\0') {
            EXPECT_EQ(opened.message, "");
        } else {
            EXPECT_NE(opened.message.find(c.message), std::string::npos) << opened.message;
        }
        // A list that was left alone is byte for byte what it was.
        if (c.inMemory && !blocked) {
            EXPECT_EQ(ReadFile(file), before);
        }
        // Setting aside is detected by any folder entry whose name holds ".damaged-"; only the
        // garbage case expects one.
        const auto names = folder.Names();
        const bool aside = std::any_of(names.begin(), names.end(), [](const std::string& n) {
            return n.find(".damaged-") != std::string::npos;
        });
        EXPECT_EQ(aside, c.movedAside);
        // Whatever happened, the list works.
        const auto added = Listed(opened.store->Add(Song("/m/a.mp3"), ThisProcess()));
        EXPECT_GT(added.id, 0);
        EXPECT_EQ(opened.store->All().size(), 1u);
    }
}

// A list written before formats were kept opens with its entries whole and their formats
// empty; what the check measured round-trips, an unmeasured gain staying unmeasured.
TEST(DownloadStoreTest, OlderListGainsTheFormatColumnsAndFormatsRoundTrip) {
    TempFolder folder;
    const auto file = folder.Path() / "downloads.db";
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // This builds the table without the format columns and with user_version 1, so Open must
        // upgrade it in place rather than set it aside.
        ASSERT_EQ(SqliteExec(db,
                             "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " kind INTEGER NOT NULL, page_link BLOB, quality BLOB, artist BLOB,"
                             " title BLOB, target BLOB NOT NULL, address BLOB,"
                             " state INTEGER NOT NULL, reason TEXT,"
                             " done INTEGER NOT NULL DEFAULT 0, total INTEGER NOT NULL DEFAULT 0,"
                             " threads INTEGER NOT NULL DEFAULT 1,"
                             " started_ms INTEGER NOT NULL DEFAULT 0,"
                             " ended_ms INTEGER NOT NULL DEFAULT 0,"
                             " owner_pid INTEGER NOT NULL DEFAULT 0,"
                             " owner_started INTEGER NOT NULL DEFAULT 0);"
                             "INSERT INTO downloads (kind, target, state, done, total) VALUES"
                             " (1, X'2F6D2F612E6D7033', 3, 10, 10);"
                             "PRAGMA user_version = 1;"),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto opened = DownloadStore::Open(file);
    ASSERT_FALSE(opened.store->InMemoryOnly()) << opened.message;
    auto old = opened.store->FindByTarget(Text("/m/a.mp3"));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->state, DownloadState::Done);
    EXPECT_EQ(old->done, 10);
    // Rows from before the upgrade read back with an empty format and no gain.
    EXPECT_EQ(old->format.container, "");
    EXPECT_FALSE(old->gainDb.has_value());

    // Every format field is set; container, videoCodec, bitRate, height and seconds are then
    // checked after reopening.
    old->format = {"MP4", "AAC", "H.264", 1'234'567, 48000, 2, 238.25, 1280, 720};
    old->gainDb = -6.52;
    // The notes mix non-ASCII bytes with ASCII text to show they survive a round trip unchanged.
    old->notes =
        "\xE6\xA0\x87\xE7\xA7\xB0"
        "1080p";
    ASSERT_TRUE(Written(opened.store->Update(*old)));
    // Closing the store first makes the second read come from the file, not from the first store.
    opened.store.reset();
    const auto again = DownloadStore::Open(file).store->Find(old->id);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->format.container, "MP4");
    EXPECT_EQ(again->format.videoCodec, "H.264");
    EXPECT_EQ(again->format.bitRate, 1'234'567);
    EXPECT_EQ(again->format.height, 720);
    EXPECT_DOUBLE_EQ(again->format.seconds, 238.25);
    EXPECT_EQ(again->gainDb, -6.52);
    EXPECT_EQ(again->notes, old->notes);
}

// A list another program holds locked is not taken for damaged: it is left alone.
TEST(DownloadStoreTest, LockedListIsLeftAlone) {
    TempFolder folder;
    const auto file = folder.Path() / "downloads.db";
    { (void)DownloadStore::Open(file); }
    sqlite3* holder = nullptr;
    sqlite3_open(file.c_str(), &holder);
    // EXCLUSIVE locking mode together with BEGIN EXCLUSIVE keeps the file locked until this
    // connection closes.
    ASSERT_EQ(SqliteExec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"), SQLITE_OK);
    auto opened = DownloadStore::Open(file);
    // A locked list falls back to memory and no ".damaged-" copy is made.
    EXPECT_TRUE(opened.store->InMemoryOnly());
    EXPECT_NE(opened.message.find("locked"), std::string::npos) << opened.message;
    sqlite3_close(holder);
    // Once the holder closes, the same file opens normally again, which shows it was never moved
    // or replaced.
    EXPECT_FALSE(DownloadStore::Open(file).store->InMemoryOnly());
}

// Why a write failed; "" when it did not.
std::string Why(const StepFailure& failure) {
    // The reason of the failure, or an empty string when there is none.
    return failure ? failure->reason : "";
}
template <typename Value>
std::string Why(const OrFailure<Value>& made) {
    // A value result means the write succeeded, so the reason is empty.
    const auto* failure = std::get_if<Failure>(&made);
    return failure ? failure->reason : "";
}

// A write the list refuses (a trigger of the test's stands for a full disk) answers why, naming
// the write and SQLite's own reason, and leaves the list as it was.
TEST(DownloadStoreTest, ARefusedWriteAnswersWhyAndLeavesTheListAsItWas) {
    TempFolder folder;
    const auto file = folder.Path() / "downloads.db";
    auto store = DownloadStore::Open(file).store;
    // Owned by an ended process, so the second Add of this target and ClaimOrphans both try to
    // rewrite this row and reach the refusing trigger.
    const int64_t id = Listed(store->Add(Song("/m/a.mp3"), EndedProcess())).id;
    ASSERT_NE(id, 0);
    const DownloadEntry entry = *store->Find(id);
    // A second connection installs the triggers directly in the file the store is using.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const std::string event : {"INSERT", "UPDATE", "DELETE"}) {
        // For INSERT this yields "CREATE TRIGGER refuse_INSERT BEFORE INSERT ON downloads ...",
        // and RAISE(ABORT, 'refused') fails the statement with that text.
        const std::string trigger = "CREATE TRIGGER refuse_" + event + " BEFORE " + event +
                                    " ON downloads BEGIN SELECT RAISE(ABORT, 'refused'); END";
        EXPECT_EQ(SqliteExec(db, trigger.c_str()), SQLITE_OK);
    }
    sqlite3_close(db);

    // The copy differs from the stored row in its state, so Update has a change to write.
    DownloadEntry running = entry;
    running.state = DownloadState::Running;
    const struct {
        const char* what;
        std::function<std::string()> write;
    } writes[] = {
        {"add", [&] { return Why(store->Add(Song("/m/b.mp3"), ThisProcess())); }},
        {"add", [&] { return Why(store->Add(Song("/m/a.mp3"), ThisProcess())); }},  // taken over
        {"claim", [&] { return Why(store->Claim(entry.id, ThisProcess())); }},
        {"claim", [&] { return Why(store->ClaimOrphans(ThisProcess())); }},
        {"update", [&] { return Why(store->Update(running)); }},
        {"progress", [&] { return Why(store->SaveProgress(entry.id, 1, 2)); }},
        {"remove", [&] { return Why(store->Remove(entry.id)); }},
    };
    for (const auto& write : writes) {
        const std::string why = write.write();
        // For the first write the reason must contain "could not be saved (add: refused".
        EXPECT_NE(why.find(std::string("could not be saved (") + write.what + ": refused"),
                  std::string::npos)
            << write.what << ": " << why;
    }
    // After every refused write the single row keeps its queued state, its owner and its progress.
    const auto after = store->All();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().state, DownloadState::Queued);
    EXPECT_EQ(after.front().owner, entry.owner);
    EXPECT_EQ(after.front().done, entry.done);
}

// Two programs on one list: each sees the other's downloads, a file is listed once, and an
// entry changes hands only when its owner is gone.
TEST(DownloadStoreTest, TwoProcessesShareTheListAndNeverTakeARunningEntry) {
    TempFolder folder;
    const auto file = folder.Path() / "downloads.db";
    // Two stores on one file stand for two programs sharing the list.
    auto window = DownloadStore::Open(file).store;
    auto terminal = DownloadStore::Open(file).store;
    const ProcessMark me = ThisProcess();
    const ProcessMark other{1, 0};  // init: always running
    const ProcessMark gone = EndedProcess();
    ASSERT_TRUE(IsRunning(me));
    ASSERT_TRUE(IsRunning(other));
    ASSERT_FALSE(IsRunning(gone));

    const auto first = Listed(window->Add(Song("/m/a.mp3"), me));
    const auto second = Listed(window->Add(Song("/m/b.mp3"), me));
    ASSERT_GT(first.id, 0);
    EXPECT_EQ(terminal->All().size(), 2u);
    EXPECT_EQ(terminal->All().front().id, second.id);  // newest first

    // The same file from another running process: not taken, not listed twice.
    const auto again = Listed(terminal->Add(Song("/m/a.mp3"), other));
    // The other process is told the file is already listed elsewhere and is given the existing id,
    // with no new row added.
    EXPECT_TRUE(again.elsewhere);
    EXPECT_EQ(again.id, first.id);
    // While the owner is running, neither ClaimOrphans nor Claim may take the entry.
    EXPECT_EQ(Listed(terminal->ClaimOrphans(other)), std::vector<int64_t>{});
    EXPECT_FALSE(Listed(terminal->Claim(first.id, other)));

    // Its owner killed: the entry is an orphan, taken once.
    auto entry = *window->Find(first.id);
    // This simulates an owner killed mid-download: the entry is running, but its mark names an
    // ended process.
    entry.owner = gone;
    entry.state = DownloadState::Running;
    ASSERT_TRUE(Written(window->Update(entry)));
    EXPECT_EQ(Listed(terminal->ClaimOrphans(other)), std::vector<int64_t>{first.id});
    // The entry is taken only once: the other process now owns it and is running, so nothing is
    // left to claim.
    EXPECT_EQ(Listed(window->ClaimOrphans(me)), std::vector<int64_t>{});
    EXPECT_EQ(window->Find(first.id)->owner, other);

    // The same process adding the same file again reuses its entry.
    const auto reused = Listed(window->Add(Song("/m/b.mp3"), me));
    EXPECT_TRUE(reused.reused);
    EXPECT_EQ(reused.id, second.id);
    EXPECT_EQ(window->All().size(), 2u);
}

// What was saved is what a later run reads, texts byte for byte.
TEST(DownloadStoreTest, EntriesLastAcrossRuns) {
    TempFolder folder;
    const auto file = folder.Path() / "downloads.db";
    // The target holds backslashes and non-ASCII bytes, which must be stored and read back
    // unchanged.
    DownloadEntry entry = Song("D:\\\xD2\xF4\xC0\xD6\\A\xA1\xB6x\xA1\xB7.MP3");
    entry.pageLink = "http://mv/tool/song/?kwid=7";
    entry.quality = "720p";
    // The explicit length keeps the embedded zero byte, so the equality check below shows texts
    // are stored with their full length.
    entry.title = std::string("\xC1\xB9\x00\xC1\xB9", 5);
    int64_t id = 0;
    {
        auto store = DownloadStore::Open(file).store;
        id = Listed(store->Add(entry, ThisProcess())).id;
        // Progress saved in the first run must be visible to the second.
        ASSERT_TRUE(Written(store->SaveProgress(id, 1234, 5678)));
    }
    auto store = DownloadStore::Open(file).store;
    const auto read = store->Find(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->target, entry.target);
    EXPECT_EQ(read->title, entry.title);
    EXPECT_EQ(read->pageLink, entry.pageLink);
    EXPECT_EQ(read->quality, "720p");
    EXPECT_EQ(read->kind, DownloadKind::Song);
    // SaveProgress changes only the counts; the state stays queued.
    EXPECT_EQ(read->state, DownloadState::Queued);
    EXPECT_EQ(read->done, 1234);
    EXPECT_EQ(read->total, 5678);
    EXPECT_TRUE(Written(store->Remove(id)));
    // After Remove, Find returns nothing for that id.
    EXPECT_FALSE(store->Find(id));
}

}  // namespace
}  // namespace tunelark
