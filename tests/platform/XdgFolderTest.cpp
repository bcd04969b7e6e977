/*
 * Tests where the settings and state folders are found and how host paths are mapped.
 * XdgBaseFolder takes a base and a lookup function, so the first test feeds it a map in place of
 * the real environment. The second test checks that values set through SetProcessVariable win over
 * those the process inherited. The last test maps system paths, given in GBK, under a root folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/ConfigFile.h"
#include "platform/HostPath.h"
#include "platform/XdgFolder.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

TEST(XdgFolderTest, VariableWhenAbsoluteElseUnderHome) {
    const std::filesystem::path here = std::filesystem::current_path();
    // Each case holds a base, the only variables the lookup can find, and the expected folder. A
    // relative value such as "cfg" is passed over for HOME plus the base's default suffix. When
    // HOME is absent too, the suffix goes under the current directory.
    const struct {
        XdgBase base;
        std::map<std::string, std::string> environment;
        std::filesystem::path expected;
    } cases[] = {
        {XdgBase::Config, {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/lark"}}, "/cfg"},
        {XdgBase::Config,
         {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/lark"}},
         "/home/lark/.config"},
        {XdgBase::Config,
         {{"XDG_STATE_HOME", "/state"}, {"HOME", "/home/lark"}},
         "/home/lark/.config"},
        {XdgBase::State, {{"XDG_STATE_HOME", "/state"}, {"HOME", "/home/lark"}}, "/state"},
        {XdgBase::State, {{"HOME", "/home/lark"}}, "/home/lark/.local/state"},
        {XdgBase::State, {}, here / ".local" / "state"},
        {XdgBase::Config, {}, here / ".config"},
    };
    for (const auto& c : cases) {
        // Any name not in the case's map gives nullopt, so that variable reads as unset.
        const auto lookup = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(XdgBaseFolder(c.base, lookup), c.expected) << c.expected;
    }
}

// The demonstration and the tests give the process values of its own; the settings file and the
// download list must be looked for where those say, not where the inherited environment does.
TEST(XdgFolderTest, TheProgramsOwnValuesWin) {
    ::setenv("XDG_CONFIG_HOME", "/inherited/config", 1);
    ::setenv("XDG_STATE_HOME", "/inherited/state", 1);
    SetProcessVariable("XDG_CONFIG_HOME", "/own/config");
    SetProcessVariable("XDG_STATE_HOME", "/own/state");
    EXPECT_EQ(UserConfigFile(), "/own/config/tunelark/tunelark.conf");
    EXPECT_EQ(XdgBaseFolder(XdgBase::State, ProcessEnvironment), "/own/state");
    SetProcessVariable("XDG_CONFIG_HOME", "");
    SetProcessVariable("XDG_STATE_HOME", "");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
}

TEST(PathMapTest, ADrivePrefixLandsUnderTheRootGivenAndOtherPathsStay) {
    const struct {
        std::filesystem::path root;
        const char* system;  // UTF-8 here, GBK when mapped
        std::filesystem::path expected;
    } cases[] = {
        {"/srv/music", "D:\\音乐下载地址", "/srv/music/音乐下载地址"},
        {"/srv/music", "d:/a\\b.MP3", "/srv/music/a/b.MP3"},
        {"/srv/music", "D:", "/srv/music"},
        {"/srv/music", "D:\\", "/srv/music"},
        {"/srv/music", "/home/lark\\x.MP3", "/home/lark/x.MP3"},
        {"/srv/music", "1:\\x", "1:/x"},
        {"/other", "E:\\x\\y", "/other/x/y"},
        {"", "D:\\a", "a"},
    };
    // Each path is converted to GBK before mapping. For example, "d:/a\\b.MP3" loses its drive,
    // reads both separators as '/', and lands at /srv/music/a/b.MP3. "1:\\x" has no letter drive,
    // so only its backslash changes. With an empty root, the remainder stays relative.
    for (const auto& c : cases) {
        EXPECT_EQ(PathMap{c.root}.HostPath(Utf8ToGbk(c.system)), c.expected) << c.system;
    }
}

}  // namespace
}  // namespace tunelark
