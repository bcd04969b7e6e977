#include <gtest/gtest.h>

#include "net/ProxySetup.h"

namespace tunelark {
namespace {

// The players' proxy: only an http:// one, its credentials escaped into the address.
TEST(PlayerProxyAddressTest, OnlyHttpProxiesWithEscapedCredentials) {
    const struct {
        ProxySettings proxy;
        const char* expected;
    } cases[] = {
        {{ProxyMode::None, "http://proxy.example:3128", "", ""}, ""},
        {{ProxyMode::System, "", "", ""}, ""},
        {{ProxyMode::Manual, "http://proxy.example:3128", "", ""}, "http://proxy.example:3128"},
        {{ProxyMode::Manual, "http://proxy.example:3128", "ann:lee", "pä s@/"},
         "http://ann%3Alee:p%C3%A4%20s%40%2F@proxy.example:3128"},
        {{ProxyMode::Manual, "socks5h://proxy.example:1080", "ann", "pw"}, ""},
        {{ProxyMode::Manual, "https://proxy.example:443", "", ""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayerProxyAddress(c.proxy), c.expected) << c.expected;
}

}  // namespace
}  // namespace tunelark
