/*
 * Tests the batch side of the command-line program: ParseBatch is checked on a text of mixed
 * lines, then the real binary is run in a child process against local test servers. Each run gets
 * its own state folder through XDG_STATE_HOME and a working folder holding list.txt. Its stderr
 * and stdout go to files that Cli reads back once the child has ended. One test checks the saved
 * files, the messages and the list after a partly failing batch. Another kills runs at random
 * moments, opens the download list read-only with SQLite to check it is sound, then lets later
 * runs finish the batch.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "cli/BatchInput.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/download/TestServer.h"

namespace tunelark::test {
namespace {

using namespace std::chrono_literals;

TEST(BatchInputTest, LinesAsWgetTakesThem) {
    const std::string text =
        "# a comment\n"
        "\n"
        "   \r\n"
        "http://h/a.mp3 a.mp3\n"
        "https://h/b.mp3\tsub dir/b file.mp3 \r\n"
        "ftp://h/c.mp3 c.mp3\n"
        "not a url\n"
        "http://h/a2.mp3 ./x/../a.mp3\n"
        "http://h/d.mp3 d\n"
        "http://h/e.mp3 folder/\n"
        "http://h/f.mp3\n"
        "http://h/g.mp3 folder/\n"
        "http://h/f.mp3";
    const cli::BatchInput input = cli::ParseBatch(text, "/music");
    ASSERT_EQ(input.lines.size(), 5u);
    EXPECT_EQ(input.lines[0].number, 4);
    EXPECT_EQ(input.lines[0].path, "a.mp3");
    EXPECT_EQ(input.lines[1].url, "https://h/b.mp3");
    // The tab still separates URL from path, the space inside the path is kept, and the trailing "
    // \r" is dropped.
    EXPECT_EQ(input.lines[1].path, "sub dir/b file.mp3");
    EXPECT_EQ(input.lines[2].path, "folder/");
    EXPECT_EQ(input.lines[3].url, "http://h/f.mp3");
    // A line with only a URL keeps an empty path.
    EXPECT_EQ(input.lines[3].path, "");
    // Another file into the same folder is no second line for the same file.
    EXPECT_EQ(input.lines[4].url, "http://h/g.mp3");
    const std::vector<std::string> expected = {
        "line 6: not an http:// or https:// address: ftp://h/c.mp3",
        "line 7: not an http:// or https:// address: not",
        "line 8: the same file as line 4; skipped",
        "line 9: d has no extension, so it would be taken for a folder; give the file one, or "
        "end a folder with /",
        "line 13: the same file as line 11; skipped",
    };
    EXPECT_EQ(input.problems, expected);
}

// Builds "f<i>.bin"; for example 7 gives "f7.bin".
std::string FileName(int i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'f');
    name.append(".bin");
    return name;
}

// status stays -1 when the child did not exit normally, as after SIGKILL.
struct CliOutcome {
    int status = -1;
    std::string messages;
    std::string output;
};

// tunelark-cli with its download list in `state`.
pid_t StartCli(const std::filesystem::path& state, const std::filesystem::path& here,
               const std::vector<std::string>& arguments, const std::filesystem::path& log,
               const std::filesystem::path& out) {
    // Only the child changes its environment, working folder and streams before execv, so the test
    // runner's own state is untouched.
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        // _exit skips the copied atexit handlers and stdio buffers; 120 marks a failed chdir and
        // 127 a failed execv.
        if (chdir(here.c_str()) != 0) _exit(120);
        freopen(log.c_str(), "w", stderr);
        freopen(out.c_str(), "w", stdout);
        // execv wants char* const[], hence the const_casts; argv[0] is the binary's own path and
        // the list ends with nullptr.
        std::vector<char*> argv = {const_cast<char*>(TUNELARK_CLI_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TUNELARK_CLI_PATH, argv.data());
        _exit(127);
    }
    return child;
}

// folder_ is the working folder with list.txt and the downloaded files; stateFolder_ holds the
// CLI's state, including its download list.
class BatchCommandTest : public ::testing::Test {
protected:
    // Blocks until the child ends, then reads both logs; each call overwrites them because the
    // child reopens them with "w".
    CliOutcome Cli(const std::vector<std::string>& arguments) {
        const pid_t child = StartCli(state_, folder_.Path(), arguments, Log(), Out());
        int raw = 0;
        waitpid(child, &raw, 0);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(Log()), ReadFile(Out())};
    }
    std::filesystem::path Log() const { return state_ / "stderr.log"; }
    std::filesystem::path Out() const { return state_ / "stdout.log"; }
    void WriteInput(const std::string& text) const {
        std::ofstream(folder_.Path() / "list.txt") << text;
    }
    // Where the tests expect the CLI to keep its list under XDG_STATE_HOME.
    std::filesystem::path DataBase() const { return state_ / "tunelark" / "downloads.db"; }

    TempFolder folder_;
    TempFolder stateFolder_;
    // Members initialise in declaration order, so stateFolder_ exists before its path is read
    // here; moving state_ above it would read an unbuilt folder.
    const std::filesystem::path state_ = stateFolder_.Path();
};

TEST_F(BatchCommandTest, FetchesTheGoodLinesAndNamesWhatFailed) {
    const std::string body = PatternBody(300'000);
    TestServer server(body);
    // A second server answers 404, giving the line that fails on the wire rather than in parsing.
    TestServer missing("");
    ServerFaults notFound;
    notFound.status = 404;
    missing.SetFaults(notFound);
    // The list's lines are: 1 comment, 2 one.bin, 3 empty, 4 sub/two.bin, 5 gone.bin, 6 nonsense,
    // 7 one.bin again.
    WriteInput("# three files\n" + server.Url("/1") + " one.bin\n\n" + server.Url("/2") +
               " sub/two.bin\n" + missing.Url("/gone") + " gone.bin\n" + "nonsense three.bin\n" +
               server.Url("/1") + " one.bin\n");
    std::filesystem::create_directories(folder_.Path() / "sub");
    const CliOutcome first = Cli({"download", "--input", "list.txt", "--max-active", "2"});
    // Status 1 because gone.bin failed even though two files were saved.
    EXPECT_EQ(first.status, 1) << first.messages;
    EXPECT_TRUE(ReadFile(folder_.Path() / "one.bin") == body);
    EXPECT_TRUE(ReadFile(folder_.Path() / "sub" / "two.bin") == body);
    for (const char* named :
         {"failed: ", "gone.bin: the server answered HTTP 404", "line 6: not an http",
          "line 7: the same file as line 2", "2 saved"}) {
        EXPECT_NE(first.messages.find(named), std::string::npos) << named << "\n" << first.messages;
    }
    // The second run meets one.bin already whole on disk and reports it as skipped.
    const CliOutcome again = Cli({"download", "--input", "list.txt"});
    EXPECT_NE(
        again.messages.find("skipped: already here: " + (folder_.Path() / "one.bin").string()),
        std::string::npos)
        << again.messages;
    const CliOutcome list = Cli({"list"});
    EXPECT_EQ(list.status, 0);
    const std::string one = (folder_.Path() / "one.bin").string();
    EXPECT_NE(list.output.find("下载完成\t300000/300000\t" + one + "\n"), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("下载失败\t0/0\t" + (folder_.Path() / "gone.bin").string() +
                               "\tthe server answered HTTP 404\n"),
              std::string::npos)
        << list.output;
    EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 3) << list.output;
}

// Killed at random moments, a batch ends complete after enough runs: the list stays sound
// after every kill, and lists each file once.
TEST_F(BatchCommandTest, SurvivesKillsWithASoundListAndEveryFileOnce) {
    // Each of the 40 files is the same 256 KiB body from one URL, with the server pausing 25 ms
    // while sending ranges, so runs are mid-transfer when killed.
    constexpr int kFiles = 40;
    constexpr int kKills = 20;
    const std::string body = PatternBody(256 * 1024);
    TestServer server(body);
    ServerFaults slow;
    slow.slowRangeFrom = 0;
    slow.slowPause = 25ms;
    server.SetFaults(slow);
    std::string input;
    for (int i = 0; i < kFiles; ++i) {
        input.append(server.Url()).append(" ").append(FileName(i)).append("\n");
    }
    WriteInput(input);
    // A fixed seed gives the same kill moments, 50 to 600 ms after start, on every run of the
    // test.
    std::mt19937 random(20);
    std::uniform_int_distribution<int> wait(50, 600);
    const std::vector<std::string> arguments = {"download", "--input", "list.txt", "--max-active",
                                                "3"};
    int checked = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = StartCli(state_, folder_.Path(), arguments, Log(), Out());
        std::this_thread::sleep_for(std::chrono::milliseconds(wait(random)));
        ::kill(child, SIGKILL);
        int raw = 0;
        waitpid(child, &raw, 0);
        // Killed before it made the list (a slow start on a loaded machine): nothing to check.
        if (!std::filesystem::exists(DataBase())) continue;
        ++checked;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(DataBase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    // Allows one run to be killed before it created the list.
    EXPECT_GE(checked, kKills - 1);
    CliOutcome last;
    // Up to five more full runs, stopping at the first that exits 0.
    for (int run = 0; run < 5 && last.status != 0; ++run) last = Cli(arguments);
    ASSERT_EQ(last.status, 0) << last.messages;
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_TRUE(ReadFile(folder_.Path() / FileName(i)) == body) << i;
    }
    const CliOutcome list = Cli({"list"});
    std::set<std::string> lines;
    size_t start = 0;
    // Splits the output on '\n'; each line must be a completed 262144-byte entry (256 * 1024).
    for (size_t end; (end = list.output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = list.output.substr(start, end - start);
        EXPECT_TRUE(line.starts_with("下载完成\t262144/262144\t")) << line;
        EXPECT_TRUE(lines.insert(line).second) << "listed twice: " << line;
    }
    // With no line seen twice, 40 distinct lines mean each file is listed once.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kFiles));
}

}  // namespace
}  // namespace tunelark::test
