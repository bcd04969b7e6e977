/*
 * Tests the settings writer at two levels. EditConfigText applies setting changes to config text
 * in memory, and SaveSettings checks the values and replaces the file on disk. The fixture gives
 * each test a folder of its own under the temporary directory, with helpers to read the file and
 * count the folder's entries. The entry count checks that no temporary file is left beside the
 * config after a save or a refusal. The disk tests cover the file's permissions, refused values, a
 * write cut short by a size limit, and two threads saving at once.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ConfigWriter.h"

namespace tunelark {
namespace {

// A change with nullopt removes every line of that key. A new key in a missing section goes into a
// new section appended after a blank line.
TEST(EditConfigTextTest, ChangesKeepCommentsUnknownKeysAndOrder) {
    const struct {
        const char* before;
        std::vector<SettingChange> changes;
        const char* after;
    } cases[] = {
        {"", {{"services.music", "http://a"}}, "[services]\nmusic = http://a\n"},
        {"# mine\n[services]\n# the music\nmusic = http://old\ncolour = blue\n",
         {{"services.music", "http://new"}},
         "# mine\n[services]\n# the music\nmusic = http://new\ncolour = blue\n"},
        // A new key goes after its section's last setting, before the next section's comments.
        {"[services]\nmv = http://m\n\n# later\n[folders]\ndrive_root = /x\n",
         {{"services.music", "http://a"}, {"proxy.mode", "manual"}},
         "[services]\nmv = http://m\nmusic = http://a\n\n# later\n[folders]\ndrive_root = /x\n"
         "\n[proxy]\nmode = manual\n"},
        // The last of two lines counts, so it is the one changed; a removed key's line goes.
        {"[proxy]\nuser = a\nuser = b\npassword = x\n",
         {{"proxy.user", "c:d"}, {"proxy.password", std::nullopt}},
         "[proxy]\nuser = a\nuser = c:d\n"},
        // Values the reader would trim or unquote are quoted.
        {"[proxy]\n", {{"proxy.password", " 密码 "}}, "[proxy]\npassword = \" 密码 \"\n"},
    };
    for (const auto& c : cases) {
        const auto edited = EditConfigText(c.before, c.changes);
        ASSERT_TRUE(std::holds_alternative<std::string>(edited))
            << std::get<Failure>(edited).reason;
        EXPECT_EQ(std::get<std::string>(edited), c.after) << c.before;
    }
    // A line that is neither a section, a comment nor a setting makes the whole edit fail with a
    // reason naming the line, instead of being edited around.
    const auto refused = EditConfigText("[services]\nnot a line\n", {{"services.mv", "http://m"}});
    ASSERT_TRUE(std::holds_alternative<Failure>(refused));
    EXPECT_EQ(std::get<Failure>(refused).reason,
              "line 2 is not a setting (expected \"key = value\"); correct or remove it first");
}

class SaveSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps concurrent runs of the test binary out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tunelark-save-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "tunelark.conf";
    }
    void TearDown() override {
        // Owner permissions are added back before the folder is removed, because one test leaves
        // the file at mode 0444.
        std::filesystem::permissions(file_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(folder_);
    }
    std::string Contents() const {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A count of 1 means only the config file, or the folder put in its place, is there.
    size_t FilesInFolder() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                 std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

// The file starts readable by others and must be owner-only (0600) once a password is saved. A
// later password with a newline must be refused with a reason that names a control character but
// never repeats the password.
TEST_F(SaveSettingsTest, PasswordFileIsOwnerOnlyAndThePasswordIsNeverInAMessage) {
    std::ofstream(file_) << "# keep me\n[proxy]\nmode = none\n";
    ::chmod(file_.c_str(), 0644);
    const StepFailure saved =
        SaveSettings(file_, {{"proxy.mode", "manual"},
                             {"proxy.address", "socks5h://proxy.example:1080"},
                             {"proxy.user", "ann:lee"},
                             {"proxy.password", "pässwörd"}});
    // StepFailure is empty on success, and the reason is only read when it is not.
    EXPECT_FALSE(saved) << saved->reason;
    EXPECT_EQ(Contents(),
              "# keep me\n[proxy]\nmode = manual\naddress = socks5h://proxy.example:1080\n"
              "user = ann:lee\npassword = pässwörd\n");
    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const StepFailure refused = SaveSettings(file_, {{"proxy.password", "geheim\n"}});
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->reason.find("control character"), std::string::npos) << refused->reason;
    EXPECT_EQ(refused->reason.find("geheim"), std::string::npos) << refused->reason;
    EXPECT_EQ(FilesInFolder(), 1u);
}

// Every refusal names its cause and leaves the file as it was, with no temporary file behind.
TEST_F(SaveSettingsTest, RefusalsLeaveTheOldFileWhole) {
    const std::string old = "# mine\n[services]\nmusic = http://old.example\n";
    // "folder" puts a directory where the file goes, "read-only" writes the old text with mode
    // 0444, and any other state writes the old text unchanged.
    const auto prepare = [&](const char* state) {
        std::filesystem::remove_all(file_);
        if (std::string(state) == "folder") {
            std::filesystem::create_directory(file_);
            return;
        }
        std::ofstream(file_) << old;
        if (std::string(state) == "read-only") ::chmod(file_.c_str(), 0444);
    };
    const struct {
        const char* state;
        SettingChange change;
        const char* message;
    } cases[] = {
        {"file", {"services.music", "ftp://x"}, "is not an http:// or https:// address"},
        {"file", {"proxy.address", "http://a b:80"}, "is not a proxy address"},
        {"file", {"proxy.address", "http://proxy:99999"}, "is not a proxy address"},
        {"file", {"downloads.max_active", "0"}, "is not a whole number from 1 to 16"},
        {"file", {"colour.name", "blue"}, "unknown setting"},
        {"file", {"folders.drive_root", "/proc/version/music"}, "cannot be made here"},
        {"read-only", {"services.music", "http://new.example"}, "the file is read-only"},
        {"folder", {"services.music", "http://new.example"}, "a folder is there"},
    };
    for (const auto& c : cases) {
        prepare(c.state);
        const StepFailure refused = SaveSettings(file_, {c.change});
        ASSERT_TRUE(refused) << c.state << ": " << c.change.key;
        EXPECT_NE(refused->reason.find(c.message), std::string::npos)
            << c.state << ": " << refused->reason;
        // With a folder in the file's place there is no text to compare.
        if (std::string(c.state) != "folder") {
            EXPECT_EQ(Contents(), old) << c.state;
        }
        EXPECT_EQ(FilesInFolder(), 1u) << c.state;
    }
}

// A disk that fills up while the new file is written (a file size limit here).
TEST_F(SaveSettingsTest, FullDiskLeavesTheOldFileWhole) {
    const std::string old = "# mine\n[services]\nmusic = http://old.example\n";
    std::ofstream(file_) << old;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const StepFailure refused = SaveSettings(file_, {{"services.mv", "http://mv.example"}});
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->reason.find("cannot write"), std::string::npos) << refused->reason;
    EXPECT_EQ(Contents(), old);
    EXPECT_EQ(FilesInFolder(), 1u);
}

// Two savers at once: the file always holds one of them whole, never a mix.
TEST_F(SaveSettingsTest, TwoSaversAtOnceLeaveOneWholeFile) {
    std::ofstream(file_) << "# mine\n";
    const auto saver = [this](const std::string& name) {
        for (int round = 0; round < 50; ++round) {
            const StepFailure saved =
                SaveSettings(file_, {{"services.music", "http://" + name + ".example"},
                                     {"services.mv", "http://" + name + "-mv.example"}});
            EXPECT_FALSE(saved) << saved->reason;
        }
    };
    std::thread first(saver, "first");
    std::thread second(saver, "second");
    first.join();
    second.join();
    const std::string text = Contents();
    const bool whole =
        text ==
            "# mine\n\n[services]\nmusic = http://first.example\nmv = http://first-mv.example\n" ||
        text ==
            "# mine\n\n[services]\nmusic = http://second.example\nmv = http://second-mv.example\n";
    EXPECT_TRUE(whole) << text;
    EXPECT_EQ(FilesInFolder(), 1u);
}

}  // namespace
}  // namespace tunelark
