/*
 * Runs the built CLI through std::system, with stderr redirected to a file in the temp folder, and
 * checks exit codes, saved bytes and messages for single downloads. The body is two parts plus 17
 * bytes, so it does not end on a part boundary. The cases cover thread counts and naming a file
 * after the URL when the target is a folder. They also cover server faults that must leave nothing
 * behind, and refusals by the download list, set up by opening it through DownloadStore and adding
 * SQLite triggers. Wrong arguments must print the usage and exit 2.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "download/DownloadTerms.h"
#include "platform/ProcessMark.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/download/TestServer.h"
#include "tests/transfers/ListWrites.h"
#include "transfers/DownloadStore.h"

namespace tunelark::test {
namespace {

struct CliRun {
    int status = -1;
    std::string messages;  // what it wrote to stderr
};

class DownloadCommandTest : public ::testing::Test {
protected:
    // `environment`: assignments put before the command.
    CliRun Cli(const std::string& arguments, const std::string& environment = "") const {
        const auto log = folder_.Path() / "stderr.log";
        // The environment text goes before the command, so the shell sets those variables for this
        // command only; empty, it leaves just a leading space.
        const std::string command = environment + " " + std::string(TUNELARK_CLI_PATH) + " " +
                                    arguments + " 2> " + log.string();
        const int raw = std::system(command.c_str());
        CliRun run;
        // std::system returns a wait status; a command ended by a signal gives -1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.messages = ReadFile(log);
        // Removed so later checks of folder_.Names() see only downloaded files.
        std::filesystem::remove(log);
        return run;
    }

    std::string Out(const std::string& name = "out.bin") const {
        return (folder_.Path() / name).string();
    }

    TempFolder folder_;
    // Declared before server_ so the body exists when the server is built from it.
    std::string body_ = PatternBody(2 * kPartSize + 17);
    TestServer server_{body_};
};

TEST_F(DownloadCommandTest, SavesEveryByteAndSaysWhere) {
    // The second run, with 4 threads, overwrites the same out.bin.
    for (const char* threads : {"1", "4"}) {
        const CliRun run = Cli("download " + server_.Url() + " " + Out() + " --threads " + threads);
        EXPECT_EQ(run.status, 0) << run.messages;
        EXPECT_TRUE(ReadFile(Out()) == body_);
        EXPECT_NE(run.messages.find("saved " + Out()), std::string::npos) << run.messages;
    }
}

TEST_F(DownloadCommandTest, AFolderGetsTheServersName) {
    // The query string is dropped, and the last path segment becomes the file name inside the
    // folder.
    const CliRun run =
        Cli("download " + server_.Url("/media/song.mp3?sig=1") + " " + folder_.Path().string());
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_TRUE(ReadFile(folder_.Path() / "song.mp3") == body_);
}

// As curl -o and wget -O: PATH is the file, unless it is a folder or ends with "/".
TEST_F(DownloadCommandTest, PathIsTheFileUnlessItIsAFolder) {
    std::filesystem::create_directories(folder_.Path() / "dir.d");
    const struct {
        const char* path;
        const char* saved;
    } cases[] = {
        {"plain", "plain"},
        {"with.ext", "with.ext"},
        {"dir.d", "dir.d/song.mp3"},
        {"dir.d/", "dir.d/song.mp3"},
    };
    // Each saved file is removed after its case, so the next case and the final Names check start
    // from an empty folder apart from dir.d.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const CliRun run = Cli("download " + server_.Url("/media/song.mp3") + " " + Out(c.path));
        EXPECT_EQ(run.status, 0) << run.messages;
        EXPECT_TRUE(ReadFile(folder_.Path() / c.saved) == body_);
        EXPECT_NE(run.messages.find("saved " + Out(c.saved)), std::string::npos) << run.messages;
        std::filesystem::remove(folder_.Path() / c.saved);
    }
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"dir.d"}) << "nothing else left behind";
    // The parent folder "no" does not exist, so the command fails and names that folder with the
    // system's error text.
    const CliRun missing = Cli("download " + server_.Url() + " " + Out("no/such"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.messages.find("cannot save in " + Out("no") + ": No such file"),
              std::string::npos)
        << missing.messages;
}

TEST_F(DownloadCommandTest, FailuresSayWhyAndSaveNothing) {
    const struct {
        const char* name;
        ServerFaults faults;
        const char* says;
    } cases[] = {
        {"not found", {.status = 404}, "HTTP 404"},
        {"no length", {.omitContentLength = true}, "length"},
        {"part error", {.rangedStatus = 500}, "HTTP 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.SetFaults(c.faults);
        const CliRun run = Cli("download " + server_.Url() + " " + Out());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.messages.find(c.says), std::string::npos) << run.messages;
        // In every case the failure leaves no file or part in the folder.
        EXPECT_TRUE(folder_.Names().empty());
    }
}

// A download the list cannot take is not started, and the message says why: another running
// program has the file, or the list refuses the write (a trigger of the test's stands for a full
// disk or a lock held too long). One whose end the list cannot record still ends as it ended.
TEST_F(DownloadCommandTest, TheListsRefusalsAreSaidAsWhatTheyAre) {
    const std::filesystem::path state = folder_.Path() / "state";
    const std::string environment = "XDG_STATE_HOME=" + state.string();
    const std::filesystem::path list = state / "tunelark" / "downloads.db";
    {
        // Opened at the path the CLI will use; the scope closes the store before the CLI runs.
        auto store = DownloadStore::Open(list).store;
        ASSERT_FALSE(store->InMemoryOnly());
        DownloadEntry held;
        held.target = Out("held.bin");
        ASSERT_NE(test::Listed(store->Add(held, ProcessMark{1, 0})).id, 0);  // init: always running
    }
    // The entry added above under a live process mark holds held.bin, so the CLI refuses to start.
    const CliRun held = Cli("download " + server_.Url() + " " + Out("held.bin"), environment);
    EXPECT_EQ(held.status, 1);
    EXPECT_NE(held.messages.find("another running program is downloading this file"),
              std::string::npos)
        << held.messages;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(list.c_str(), &db), SQLITE_OK);
    // This trigger aborts every insert into downloads, so the CLI cannot list a new download, and
    // the abort text must reach the message.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON downloads "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const CliRun refused = Cli("download " + server_.Url() + " " + Out(), environment);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.messages.find("the download list cannot be written"), std::string::npos)
        << refused.messages;
    EXPECT_NE(refused.messages.find("refused by the test"), std::string::npos) << refused.messages;
    EXPECT_EQ(refused.messages.find("another running program"), std::string::npos)
        << refused.messages;
    // Refused before starting, so no output file exists.
    EXPECT_FALSE(std::filesystem::exists(Out()));

    // Listed, but the list refuses to record the end: the file is whole and the command says
    // so, and the list's own message follows.
    ASSERT_EQ(sqlite3_open(list.c_str(), &db), SQLITE_OK);
    // The new trigger lets the insert through and aborts only updates setting state to 3; the
    // download still completes with status 0 and the trigger's text is printed.
    EXPECT_EQ(
        sqlite3_exec(db,
                     "DROP TRIGGER refuse; CREATE TRIGGER refuse BEFORE UPDATE ON downloads "
                     "WHEN NEW.state = 3 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    const CliRun unrecorded = Cli("download " + server_.Url() + " " + Out(), environment);
    EXPECT_EQ(unrecorded.status, 0) << unrecorded.messages;
    EXPECT_TRUE(ReadFile(Out()) == body_);
    EXPECT_NE(unrecorded.messages.find("saved " + Out()), std::string::npos) << unrecorded.messages;
    EXPECT_NE(unrecorded.messages.find("refused by the test"), std::string::npos)
        << unrecorded.messages;
}

// Each case must exit 2 and print the usage; "sage" matches whether the text starts "Usage" or
// "usage".
TEST_F(DownloadCommandTest, WrongArgumentsShowTheUsage) {
    for (const char* arguments : {"download", "download only-one", "download a b --threads 0",
                                  "download a b --threads x", "no-such-command"}) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.messages.find("sage: tunelark-cli"), std::string::npos) << arguments;
    }
}

}  // namespace
}  // namespace tunelark::test
