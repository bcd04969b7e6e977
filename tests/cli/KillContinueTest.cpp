// tunelark-cli download killed at random moments and run again until the file is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "download/DownloadTerms.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/download/TestServer.h"

// Declared here so that posix_spawn can hand the test's own environment to each tunelark-cli it
// starts.
extern char** environ;

namespace tunelark::test {
namespace {

// What one connection may have had under way at a kill beyond its last whole part: the
// reader's buffer and the server's chunk in the socket.
constexpr int64_t kInFlightPerConnection = 512 * 1024;

// Starts tunelark-cli with its messages going to `messages`; its process id, or -1.
pid_t SpawnCli(const std::vector<std::string>& arguments, const std::filesystem::path& messages) {
    std::vector<std::string> words{TUNELARK_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The argv pointers point into the strings of `words`, so `words` must stay alive and
    // unchanged until posix_spawn has returned; the list ends with a null pointer as exec
    // requires.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child is opened on `messages` with O_TRUNC, so each spawn empties the
    // file and ReadFile(messages) shows only the latest run's error output.
    posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, TUNELARK_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number rather than setting errno, so any non-zero answer
    // becomes -1.
    return failed == 0 ? pid : -1;
}

// Waits for `pid` to end and gives its exit status, or -1 when it did not exit normally, as after
// SIGKILL.
int WaitFor(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(KillContinueTest, KilledAtRandomAndRunAgainTheFileIsExactAndLittleIsFetchedTwice) {
    // A fixed seed makes the kill moments the same on every run of the test.
    std::mt19937 random(20261212);
    // Each run is killed after a random stretch in which its connections get a part or two.
    const struct {
        int32_t limit;
        int kills;
        int64_t parts;
        int64_t bytesPerSecond;  // per connection
        int earliestKill;        // ms after the start
        int latestKill;
    } cases[] = {{1, 12, 24, 8'000'000, 150, 400}, {4, 10, 40, 3'000'000, 250, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        // The extra 12345 bytes give the file a last part shorter than kPartSize.
        const int64_t size = c.parts * kPartSize + 12345;
        const std::string body = PatternBody(static_cast<size_t>(size));
        TempFolder folder;
        TestServer server(body);
        server.SetFaults({.etag = "\"kill\"", .bytesPerSecond = c.bytesPerSecond});
        const auto out = folder.Path() / "out.bin";
        const auto messages = folder.Path() / "messages.txt";
        const std::vector<std::string> arguments{"download", server.Url(), out.string(),
                                                 "--threads", std::to_string(c.limit)};
        std::uniform_int_distribution<int> moment(c.earliestKill, c.latestKill);
        int kills = 0;
        int status = -1;
        // Killed runs end with -1, so the loop goes on; the 10 spare runs let unkilled runs
        // finish, and the first exit status of 0 ends the loop.
        for (int run = 0; run < c.kills + 10 && status != 0; ++run) {
            const pid_t pid = SpawnCli(arguments, messages);
            ASSERT_GT(pid, 0);
            // Once the planned kills are spent, runs are left to go on until they end by
            // themselves.
            if (kills < c.kills) {
                std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
                // Only a kill() call that succeeds is counted, so `kills` can fall short of
                // c.kills.
                if (kill(pid, SIGKILL) == 0) ++kills;
            }
            status = WaitFor(pid);
        }
        // The printed messages are those of the last run only, since every spawn truncates the
        // file.
        ASSERT_EQ(status, 0) << ReadFile(messages);
        EXPECT_EQ(kills, c.kills);
        EXPECT_TRUE(ReadFile(out) == body) << "byte-exact after " << kills << " kills";
        // Only these two names may be left, so no temporary part file or record stays behind.
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"messages.txt", "out.bin"}));
        // Each kill may waste, on each connection, one part not yet recorded plus what was in
        // flight; with limit 4 and 10 kills that is 40 parts and 40 × 512 KiB on top of the file's
        // size.
        const int64_t allowed = size + kills * c.limit * (kPartSize + kInFlightPerConnection);
        EXPECT_LE(server.BodyBytesSent(), allowed)
            << "fetched " << server.BodyBytesSent() << " bytes for " << size;
        std::printf("limit %d: %d kills, %lld bytes sent for %lld (%.2fx)\n", c.limit, kills,
                    static_cast<long long>(server.BodyBytesSent()), static_cast<long long>(size),
                    static_cast<double>(server.BodyBytesSent()) / static_cast<double>(size));
    }
}

TEST(KillContinueTest, CtrlCKeepsTheBytesAndTheSameCommandContinues) {
    const std::string body = PatternBody(8 * kPartSize);
    TempFolder folder;
    TestServer server(body);
    // The throttle keeps the download running long enough for SIGINT to arrive mid-way.
    server.SetFaults({.etag = "\"c\"", .bytesPerSecond = 8'000'000});
    const auto out = folder.Path() / "out.bin";
    const auto messages = folder.Path() / "messages.txt";
    const std::vector<std::string> arguments{"download", server.Url(), out.string()};
    const pid_t pid = SpawnCli(arguments, messages);
    ASSERT_GT(pid, 0);
    const auto record = folder.Path() / "out.bin.part.record";
    // Polls for up to 5 s (500 × 10 ms) until the record exists, so that some bytes are kept when
    // SIGINT comes.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(record));
    kill(pid, SIGINT);
    // 130 is 128 plus SIGINT's number 2, the exit status expected after Ctrl-C.
    EXPECT_EQ(WaitFor(pid), 130);
    EXPECT_NE(ReadFile(messages).find("run the same command again to continue"), std::string::npos)
        << ReadFile(messages);

    // Same ETag but no throttle, so the kept bytes still match the file and the rest arrives
    // quickly.
    server.SetFaults({.etag = "\"c\""});
    EXPECT_EQ(WaitFor(SpawnCli(arguments, messages)), 0) << ReadFile(messages);
    // Because the spawn truncated `messages`, `said` holds only what the continuing run wrote.
    const std::string said = ReadFile(messages);
    EXPECT_NE(said.find("continuing: "), std::string::npos) << said;
    EXPECT_NE(said.find(" of 8.0 MiB already here"), std::string::npos) << said;
    EXPECT_TRUE(ReadFile(out) == body);

    // --no-continue starts over even when bytes are kept.
    std::filesystem::remove(out);
    server.SetFaults({.etag = "\"c\"", .bytesPerSecond = 8'000'000});
    const pid_t again = SpawnCli(arguments, messages);
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(record));
    kill(again, SIGINT);
    EXPECT_EQ(WaitFor(again), 130);
    ASSERT_TRUE(std::filesystem::exists(record));  // kept, for --no-continue to refuse
    server.SetFaults({.etag = "\"c\""});
    std::vector<std::string> fresh = arguments;
    fresh.push_back("--no-continue");
    // With --no-continue the kept part and record must be ignored, and no line saying "continuing"
    // may appear.
    EXPECT_EQ(WaitFor(SpawnCli(fresh, messages)), 0);
    EXPECT_EQ(ReadFile(messages).find("continuing"), std::string::npos) << ReadFile(messages);
    EXPECT_TRUE(ReadFile(out) == body);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"messages.txt", "out.bin"}));
}

}  // namespace
}  // namespace tunelark::test
