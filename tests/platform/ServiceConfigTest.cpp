/*
 * Tests ReadServiceSettings, which layers built-in values, the config file and environment
 * variables into ServiceSettings and records each problem as a report string. The fixture writes
 * the file into a temporary folder of its own. Its environment lookup is backed by a map, so tests
 * set variables without touching the process environment, and HOME is set so that "~" expands
 * predictably. Further tests cover CheckSetting for seconds values and process variables that take
 * precedence over the real environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

// The value every service address is expected to take when nothing overrides it; the default probe
// address adds "/probe".
const std::string kStandIn = "http://127.0.0.1:18480";

class ServiceConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tunelark-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "tunelark.conf";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

    ServiceSettings Read() const {
        // A name missing from the map reads as an unset variable.
        return ReadServiceSettings(file_, [this](const char* name) -> std::optional<std::string> {
            const auto found = environment_.find(name);
            if (found == environment_.end()) return std::nullopt;
            return found->second;
        });
    }

    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::map<std::string, std::string> environment_{{"HOME", "/home/lark"}};
};

// With no file and no variable but HOME, every value is built in and the drive root is derived
// from HOME.
TEST_F(ServiceConfigTest, NoFileNoEnvironmentGivesTheDefaults) {
    const ServiceSettings settings = Read();
    EXPECT_TRUE(settings.reports.empty());
    EXPECT_EQ(settings.services.musicBase, kStandIn);
    EXPECT_EQ(settings.services.mvBase, kStandIn);
    EXPECT_EQ(settings.services.updateBase, kStandIn);
    EXPECT_EQ(settings.services.probeUrl, kStandIn + "/probe");
    EXPECT_EQ(settings.driveRoot, "/home/lark/Music");
    EXPECT_EQ(settings.maxActive, 3);
    EXPECT_TRUE(settings.tags);
    for (const SettingSource& source : settings.sources) {
        EXPECT_EQ(source.origin, SettingSource::Origin::BuiltIn);
    }
}

TEST_F(ServiceConfigTest, FileSetsEveryValue) {
    // The text covers what the format allows: a section name in any case, and blanks around keys
    // and values or none at all. It also covers double and single quotes, and both ";" and "#"
    // comments. Trailing slashes are dropped from addresses, "~" is expanded with HOME, "Off" and
    // "Manual" are read in any case, and an upper-case proxy scheme is lowered.
    Write(
        "# services\n\n[Services]\n  music = https://music.example/ \n"
        "mv=\"http://mv.example:8080\"\n; a comment\nupdate = http://up.example\n"
        "probe = http://probe.example/ok\n[folders]\ndrive_root = ~/Tunes\n"
        "[downloads]\nmax_active = 16\ntags = Off\n[proxy]\nmode = Manual\n"
        "address = SOCKS5H://proxy.example:1080/\nuser = ann:lee\npassword = ' pässwort '\n");
    const ServiceSettings settings = Read();
    EXPECT_TRUE(settings.reports.empty()) << settings.reports.front();
    EXPECT_EQ(settings.services.musicBase, "https://music.example");
    EXPECT_EQ(settings.services.mvBase, "http://mv.example:8080");
    EXPECT_EQ(settings.services.updateBase, "http://up.example");
    EXPECT_EQ(settings.services.probeUrl, "http://probe.example/ok");
    EXPECT_EQ(settings.driveRoot, "/home/lark/Tunes");
    EXPECT_EQ(settings.maxActive, 16);
    EXPECT_FALSE(settings.tags);
    ASSERT_EQ(settings.sources.size(), SettingTable().size());
    EXPECT_EQ(settings.sources[0].origin, SettingSource::Origin::File);
    EXPECT_EQ(settings.sources[0].line, 4);
    // A setting's source sits at the same index as its entry in SettingTable, found here from the
    // pointer FindSetting returns.
    EXPECT_EQ(settings.sources[FindSetting("downloads.tags") - SettingTable().data()].line, 13);
    EXPECT_EQ(settings.services.proxy.mode, ProxyMode::Manual);
    EXPECT_EQ(settings.services.proxy.address, "socks5h://proxy.example:1080");
    EXPECT_EQ(settings.services.proxy.user, "ann:lee");
    EXPECT_EQ(settings.services.proxy.password, " pässwort ");
}

TEST_F(ServiceConfigTest, EnvironmentOverridesTheFile) {
    Write(
        "[services]\nmusic = http://file.example\nmv = http://file-mv.example\n"
        "[folders]\ndrive_root = /srv/file\n[downloads]\nmax_active = 2\n");
    // The trailing slash is dropped from environment values too.
    environment_["TUNELARK_MUSIC_BASE"] = "http://env.example/";
    environment_["TUNELARK_MAX_ACTIVE"] = "5";
    environment_["TUNELARK_DRIVE_ROOT"] = "/srv/env";
    const ServiceSettings settings = Read();
    EXPECT_TRUE(settings.reports.empty());
    EXPECT_EQ(settings.services.musicBase, "http://env.example");
    EXPECT_EQ(settings.services.mvBase, "http://file-mv.example");
    EXPECT_EQ(settings.driveRoot, "/srv/env");
    EXPECT_EQ(settings.maxActive, 5);
    // No variable names mv, so its source stays the file.
    EXPECT_EQ(settings.sources[0].origin, SettingSource::Origin::Environment);
    EXPECT_EQ(settings.sources[1].origin, SettingSource::Origin::File);
}

// A line the format does not allow sets the whole file aside, named with its line.
TEST_F(ServiceConfigTest, MalformedFileIsReportedWithItsLineAndIgnored) {
    // Each case holds one bad line. There must be exactly one report, naming the file and that
    // line, and no value from the file may be used, which is why music stays at kStandIn even
    // where its line was valid.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"[services]\nmusic = http://a.example\nthis is not a setting\n", ":3: expected"},
        {"music = http://a.example\n", ":1: \"music\" comes before any [section]"},
        {"[services\nmusic = http://a.example\n", ":1: expected a section name"},
        {"[services]\n= http://a.example\n", ":2: expected"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const ServiceSettings settings = Read();
        ASSERT_EQ(settings.reports.size(), 1u) << c.text;
        EXPECT_NE(settings.reports[0].find(file_.string() + c.line), std::string::npos)
            << settings.reports[0];
        EXPECT_EQ(settings.services.musicBase, kStandIn) << c.text;
    }
    // A folder where the file should be.
    std::filesystem::remove(file_);
    std::filesystem::create_directory(file_);
    const ServiceSettings settings = Read();
    EXPECT_EQ(settings.reports,
              std::vector<std::string>{file_.string() + ": cannot be read; using the defaults"});
}

// A value that is not an http(s) address (or, for the drive root, not an absolute folder) is
// reported with where it came from, and the next layer's value is used.
TEST_F(ServiceConfigTest, UnusableValuesAreReportedAndFallBack) {
    Write(
        "[services]\nmusic = ftp://files.example\nmv = http://mv.example\n"
        "update = http://\nprobe = http://host/with space\n"
        "[folders]\ndrive_root = Music\ncolour = blue\n"
        "[downloads]\nmax_active = 17\ntags = maybe\n[proxy]\naddress = http://a b:80\n"
        "password = geheim\x01\n");
    environment_["TUNELARK_MV_BASE"] = "file:///etc/passwd";
    environment_["TUNELARK_MAX_ACTIVE"] = "0x2";
    const ServiceSettings settings = Read();
    EXPECT_EQ(settings.services.musicBase, kStandIn);
    EXPECT_EQ(settings.services.mvBase, "http://mv.example");
    EXPECT_EQ(settings.services.updateBase, kStandIn);
    EXPECT_EQ(settings.services.probeUrl, kStandIn + "/probe");
    EXPECT_EQ(settings.driveRoot, "/home/lark/Music");
    const std::string where = file_.string();
    const std::vector<std::string> expected = {
        where + ":2: \"ftp://files.example\" is not an http:// or https:// address; using " +
            kStandIn,
        "TUNELARK_MV_BASE=\"file:///etc/passwd\" is not an http:// or https:// address; using "
        "http://mv.example",
        where + ":4: \"http://\" is not an http:// or https:// address; using " + kStandIn,
        where + ":5: \"http://host/with space\" is not an http:// or https:// address; using " +
            kStandIn + "/probe",
        where + ":7: \"Music\" is not an absolute folder (/... or ~/...); using /home/lark/Music",
        where + ":10: \"17\" is not a whole number from 1 to 16; using 3",
        "TUNELARK_MAX_ACTIVE=\"0x2\" is not a whole number from 1 to 16; using 3",
        where + ":11: \"maybe\" is not on or off; using on",
        where +
            ":13: \"http://a b:80\" is not a proxy address (http://, https:// or socks5h://, "
            "a host and a port); using ",
        where + ":14: the value holds a control character; using (not set)",
        where + ":8: unknown setting \"folders.colour\"; ignored",
    };
    EXPECT_EQ(settings.reports, expected);
}

// The demonstration points the services at its stand-in while other threads may read the
// environment: its own values win over the real environment without touching it.
// A batch's pace between address requests: seconds to the millisecond, read the same under any
// locale.
TEST_F(ServiceConfigTest, ResolveIntervalIsSecondsToTheMillisecond) {
    // Unset, the interval is half a second.
    EXPECT_EQ(Read().resolveInterval, std::chrono::milliseconds(500));
    const struct {
        const char* given;
        const char* checked;  // nullptr: refused
    } cases[] = {
        {"0.5", "0.5"},   {"2", "2"},       {"0.125", "0.125"},  {"0.50", "0.5"},
        {"1.05", "1.05"}, {"0", "0"},       {"60", "60"},        {"60.001", nullptr},
        {"61", nullptr},  {"-1", nullptr},  {"0.1234", nullptr}, {".5", nullptr},
        {"5.", nullptr},  {"1e3", nullptr}, {"0,5", nullptr},    {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // A std::string in the result is the checked value; any other alternative counts as a
        // refusal here.
        const auto checked = CheckSetting(SettingKind::Seconds, c.given, {});
        const auto* value = std::get_if<std::string>(&checked);
        EXPECT_EQ(value != nullptr, c.checked != nullptr);
        if (value && c.checked) {
            EXPECT_EQ(*value, c.checked);
        }
    }
    Write("[downloads]\nresolve_interval = 0.25\nplaylist = off\n");
    EXPECT_EQ(Read().resolveInterval, std::chrono::milliseconds(250));
    EXPECT_FALSE(Read().playlist);
    // The variable overrides the file's 0.25, and 0 is an accepted pace.
    environment_["TUNELARK_RESOLVE_INTERVAL"] = "0";
    EXPECT_EQ(Read().resolveInterval, std::chrono::milliseconds(0));
}

// ProcessEnvironment, and so ReadServiceSettings, sees a SetProcessVariable value before the real
// environment, while getenv still returns the original value.
TEST(ProcessVariableTest, OwnValuesComeFirstAndLeaveTheEnvironmentAlone) {
    ::setenv("TUNELARK_MV_BASE", "http://env.example", 1);
    SetProcessVariable("TUNELARK_MV_BASE", "http://127.0.0.1:9");
    EXPECT_EQ(ProcessEnvironment("TUNELARK_MV_BASE"), "http://127.0.0.1:9");
    EXPECT_STREQ(std::getenv("TUNELARK_MV_BASE"), "http://env.example");
    EXPECT_EQ(ReadServiceSettings("/nonexistent/tunelark.conf", ProcessEnvironment).services.mvBase,
              "http://127.0.0.1:9");
    SetProcessVariable("TUNELARK_MV_BASE", "");  // set empty, as an empty variable: not set
    EXPECT_EQ(ProcessEnvironment("TUNELARK_MV_BASE"), std::nullopt);
    ::unsetenv("TUNELARK_MV_BASE");
}

}  // namespace
}  // namespace tunelark
