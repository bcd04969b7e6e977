#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CliProcess.h"
#include "RecordingProxy.h"
#include "SharedStandIn.h"
#include "net/Connectivity.h"
#include "platform/ServiceConfig.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/platform/LoopbackServer.h"

namespace tunelark::test {
namespace {

// Every test runs with a settings folder of its own and none of the TUNELARK_* variables but
// those it sets; the process's earlier environment comes back afterwards.
class SettingsTest : public ::testing::Test {
protected:
    // Each variable is remembered before it is unset, so a value left in the developer's shell can
    // neither override the test's file nor be lost after the test.
    void SetUp() override {
        for (const SettingInfo& setting : SettingTable()) Unset(setting.environment);
        Set("XDG_CONFIG_HOME", folder_.Path().string());
        // The path the tests expect the CLI to read and to write; its folder is created so the
        // file can be written before the first run.
        file_ = folder_.Path() / "tunelark" / "tunelark.conf";
        std::filesystem::create_directories(file_.parent_path());
    }
    // ReloadSettings runs after the restore, so this process's in-memory settings (read through
    // Settings() in the proxy test) drop the test's file and variables; its result is ignored.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        (void)ReloadSettings();
    }
    void Remember(const std::string& name) {
        // Only the first value is kept, so setting a variable twice still restores the value from
        // before the test; a variable that was missing is stored as nullopt and is unset again in
        // TearDown.
        if (saved_.contains(name)) return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Remember(name);
        ::unsetenv(name.c_str());
    }
    std::string Contents() const { return ReadFile(file_); }
    TempFolder folder_;
    std::filesystem::path file_;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(SettingsTest, ConfigShowsEverySourceAndSetChecksBeforeSaving) {
    const std::string written = "# my settings\n[services]\n# mine\nmusic = http://file.example\n";
    std::ofstream(file_) << written;
    Set("TUNELARK_MV_BASE", "http://env.example");

    CliResult shown = RunCli({"config"});
    ASSERT_EQ(shown.status, 0) << shown.messages;
    const std::string where = file_.string();
    EXPECT_NE(shown.output.find("services.music\thttp://file.example\t" + where + ":4\n"),
              std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("services.mv\thttp://env.example\tTUNELARK_MV_BASE\n"),
              std::string::npos);
    EXPECT_NE(shown.output.find("downloads.max_active\t3\tbuilt-in\n"), std::string::npos);
    std::istringstream lines(shown.output);
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    }
    EXPECT_EQ(count, SettingTable().size());

    // A refused value must leave the file byte for byte as written, so set has to validate the
    // value before it writes anything.
    for (const char* bad : {"ftp://files.example", "http://", "music.example"}) {
        const CliResult refused = RunCli({"config", "set", "services.music", bad});
        EXPECT_NE(refused.status, 0) << bad;
        EXPECT_NE(refused.messages.find("is not an http:// or https:// address"), std::string::npos)
            << refused.messages;
        EXPECT_EQ(Contents(), written) << bad;
    }

    ASSERT_EQ(RunCli({"config", "set", "services.music", "http://new.example"}).status, 0);
    ASSERT_EQ(RunCli({"config", "set", "proxy.password", "pässwort"}).status, 0);
    EXPECT_EQ(Contents(),
              "# my settings\n[services]\n# mine\nmusic = http://new.example\n\n[proxy]\n"
              "password = pässwort\n");
    shown = RunCli({"config"});
    // The password's value shows only as "(set)" and never appears anywhere in the output.
    EXPECT_NE(shown.output.find("proxy.password\t(set)\t" + where + ":7\n"), std::string::npos)
        << shown.output;
    EXPECT_EQ(shown.output.find("pässwort"), std::string::npos);
}

// search and get: no hits (1) against a service that cannot be reached, or whose proxy fails (2).
TEST_F(SettingsTest, SearchTellsNoHitsFromAServiceOutOfReach) {
    ASSERT_FALSE(SharedStandIn::Base().empty()) << "the stand-in did not start";
    const std::string closed = ClosedPortUrl("");
    // This proxy accepts only "ann:right", and the cases send the password "wrong-geheim", so
    // every request through it gets 407.
    RecordingProxy guarded("ann:right");
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {"closed port",
         {{"TUNELARK_MUSIC_BASE", closed}},
         {"search", "凉凉"},
         2,
         "cannot reach " + closed + ": "},
        {"closed port, get",
         {{"TUNELARK_MV_BASE", closed}},
         {"get", "--mv", "凉凉", "1"},
         2,
         "cannot reach " + closed + ": "},
        {"no hits",
         {{"TUNELARK_MUSIC_BASE", SharedStandIn::Base()}},
         {"search", "没有这首歌"},
         1,
         "no hits for \"没有这首歌\""},
        {"proxy not there",
         {{"TUNELARK_MUSIC_BASE", SharedStandIn::Base()},
          {"TUNELARK_PROXY_MODE", "manual"},
          {"TUNELARK_PROXY", closed}},
         {"search", "凉凉"},
         2,
         "the proxy " + closed + " cannot be reached"},
        {"proxy refuses the password",
         {{"TUNELARK_MUSIC_BASE", SharedStandIn::Base()},
          {"TUNELARK_PROXY_MODE", "manual"},
          {"TUNELARK_PROXY", guarded.Address()},
          {"TUNELARK_PROXY_USER", "ann"},
          {"TUNELARK_PROXY_PASSWORD", "wrong-geheim"}},
         {"search", "凉凉"},
         2,
         "the proxy " + guarded.Address() + " refused the user name and password (407)"},
        {"download, proxy refuses the password",
         {{"TUNELARK_PROXY_MODE", "manual"},
          {"TUNELARK_PROXY", guarded.Address()},
          {"TUNELARK_PROXY_USER", "ann"},
          {"TUNELARK_PROXY_PASSWORD", "wrong-geheim"}},
         {"download", SharedStandIn::Base() + "/media/song/228901.mp3",
          (folder_.Path() / "song.mp3").string()},
         1,
         "the proxy " + guarded.Address() + " refused the user name and password (407)"},
    };
    // Each case sets its variables and unsets them afterwards, so the next case starts without
    // them. The expected status is 2 when the service or proxy cannot be reached and 1 for no hits
    // or for a download refused by the proxy. No message may contain "geheim", part of the wrong
    // password.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, value] : c.environment) Set(name, value);
        const CliResult run = RunCli(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.messages;
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
        EXPECT_EQ(run.messages.find("geheim"), std::string::npos) << run.messages;
        for (const auto& [name, value] : c.environment) Unset(name);
    }
}

// tags = off: get saves the bytes exactly as served, as --no-tags does.
TEST_F(SettingsTest, TagsOffSavesTheFileAsServed) {
    ASSERT_FALSE(SharedStandIn::Base().empty()) << "the stand-in did not start";
    Set("TUNELARK_MUSIC_BASE", SharedStandIn::Base());
    Set("TUNELARK_MV_BASE", SharedStandIn::Base());
    Set("TUNELARK_TAGS", "off");
    // --dir sends the file into the test folder, where the name below is artist《keyword》.MP3.
    const CliResult run = RunCli({"get", "凉凉", "1", "--dir", folder_.Path().string()});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("tagged"), std::string::npos) << run.messages;
    std::ifstream saved(folder_.Path() / "林间雪《凉凉》.MP3", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(bytes, SharedStandIn::Served("/media/song/228901.mp3"));
}

// One manual proxy, with a user name holding a colon and a non-ASCII password, carries the
// searches, the downloads and the connectivity check; a change applies to the next request.
TEST_F(SettingsTest, TheManualProxyCarriesEveryKindOfRequest) {
    ASSERT_FALSE(SharedStandIn::Base().empty()) << "the stand-in did not start";
    // The user name holds a colon, and the expected header is the base64 of the whole
    // "ann:lee:pässwort". The CLI must therefore join the user and the password with one colon and
    // encode the UTF-8 bytes of the password unchanged.
    RecordingProxy proxy("ann:lee:pässwort");
    // No TUNELARK_* variable is set in this test, so the file is the only source for the services,
    // the probe and the proxy.
    std::ofstream(file_) << "[services]\nmusic = " << SharedStandIn::Base()
                         << "\nprobe = " << SharedStandIn::Base()
                         << "/probe\n[proxy]\nmode = manual\naddress = " << proxy.Address()
                         << "\nuser = ann:lee\npassword = pässwort\n";

    const CliResult search = RunCli({"search", "凉凉"});
    EXPECT_EQ(search.status, 0) << search.messages;
    EXPECT_NE(search.output.find("凉凉"), std::string::npos);
    EXPECT_TRUE(proxy.Saw("GET " + SharedStandIn::Base() + "/r.s?all="))
        << proxy.RequestLines().size();

    const std::string media = SharedStandIn::Base() + "/media/song/228901.mp3";
    const auto target = folder_.Path() / "song.mp3";
    const CliResult download = RunCli({"download", media, target.string()});
    EXPECT_EQ(download.status, 0) << download.messages;
    EXPECT_EQ(std::filesystem::file_size(target),
              SharedStandIn::Served("/media/song/228901.mp3").size());
    EXPECT_TRUE(proxy.Saw("GET " + media));

    (void)ReloadSettings();
    ServiceConfig services = Settings().services;
    EXPECT_TRUE(IsOnline(services.probeUrl, services.proxy, std::chrono::seconds(5)));
    EXPECT_TRUE(proxy.Saw("GET " + SharedStandIn::Base() + "/probe"));

    // Back to no proxy: the next check goes direct.
    std::ofstream(file_) << "[services]\nprobe = " << SharedStandIn::Base() << "/probe2\n";
    (void)ReloadSettings();
    services = Settings().services;
    EXPECT_TRUE(IsOnline(services.probeUrl, services.proxy, std::chrono::seconds(5)));
    EXPECT_FALSE(proxy.Saw("GET " + SharedStandIn::Base() + "/probe2"));
}

}  // namespace
}  // namespace tunelark::test
