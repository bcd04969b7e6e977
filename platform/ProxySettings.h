#pragma once

#include <string>

namespace tunelark {

// How requests reach the network: directly, through the proxy the environment names
// (http_proxy, https_proxy, no_proxy), or through the one set here.
enum class ProxyMode { None, System, Manual };

struct ProxySettings {
    ProxyMode mode = ProxyMode::None;  // [proxy] mode, TUNELARK_PROXY_MODE: none/system/manual
    std::string address;  // [proxy] address, TUNELARK_PROXY: http://, https://, socks5h://host:port
    std::string user;     // [proxy] user, TUNELARK_PROXY_USER
    std::string password;  // [proxy] password, TUNELARK_PROXY_PASSWORD; never shown or logged
};

}  // namespace tunelark
