/*
 * Turns ProxySettings into libcurl options, explains a failed transfer in words, and builds the
 * proxy address mpv takes. ManualAddress lets ApplyProxy and PlayerProxyAddress treat every mode
 * but Manual as having no proxy of ours.
 */
#include "net/ProxySetup.h"

#include <cstdio>

#include "net/SlicedPerform.h"

namespace tunelark {
namespace {

// The HTTP status a proxy sends when it wants credentials or rejects them.
constexpr long kProxyAuthenticationRequired = 407;

// The manual proxy's address, or "" when requests do not go through one of ours.
std::string ManualAddress(const ProxySettings& proxy) {
    return proxy.mode == ProxyMode::Manual ? proxy.address : "";
}

// Keeps only letters, digits and "-._~", and writes each other byte as %XX in upper-case hex. For
// example, "a:b@" becomes "a%3Ab%40". hex holds "%", two digits and the terminating NUL.
std::string PercentEscaped(const std::string& text) {
    std::string escaped;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

}  // namespace

bool ApplyProxy(CURL* easy, const ProxySettings& proxy) {
    const auto set = [easy](CURLoption option, const std::string& value) {
        return curl_easy_setopt(easy, option, value.c_str()) == CURLE_OK;
    };
    // System mode sets no proxy option, so libcurl's own reading of the environment applies.
    if (proxy.mode == ProxyMode::System) return true;
    const std::string address = ManualAddress(proxy);
    // "" turns off the environment's proxy; the manual one takes every address, loopback too.
    if (!set(CURLOPT_PROXY, address) || !set(CURLOPT_NOPROXY, "")) return false;
    // Credentials are set when either the user or the password is non-empty; when both are empty,
    // no proxy authentication is set.
    if (address.empty() || (proxy.user.empty() && proxy.password.empty())) return true;
    return curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_BASIC) == CURLE_OK &&
           set(CURLOPT_PROXYUSERNAME, proxy.user) && set(CURLOPT_PROXYPASSWORD, proxy.password);
}

std::string TransferFailureReason(CURL* easy, CURLcode code, const ProxySettings& proxy,
                                  long status) {
    const std::string named = proxy.mode == ProxyMode::Manual   ? "the proxy " + proxy.address
                              : proxy.mode == ProxyMode::System ? "the system's proxy"
                                                                : "";
    // The code the proxy gave to the CONNECT request, which tells a refusing proxy apart from a
    // refusing server.
    const long connectCode = easy ? CurlInfoLong(easy, CURLINFO_HTTP_CONNECTCODE) : 0;
    // The caller's status wins; otherwise it is asked from the handle, and it is 0 with no handle.
    const long replyCode = status != 0 ? status
                           : easy      ? CurlInfoLong(easy, CURLINFO_RESPONSE_CODE)
                                       : 0;
    // Only a manual or system proxy is ever named, so in direct mode the reason is libcurl's text
    // alone.
    if (!named.empty()) {
        if (connectCode == kProxyAuthenticationRequired ||
            replyCode == kProxyAuthenticationRequired) {
            return named + " refused the user name and password (407)";
        }
        if (connectCode >= 400) {
            return named + " refused the connection (" + std::to_string(connectCode) + ")";
        }
        switch (code) {
            case CURLE_COULDNT_RESOLVE_PROXY:
                return named + ": its host name is not known";
            case CURLE_COULDNT_CONNECT:
                return named + " cannot be reached (connection refused)";
            case CURLE_PROXY:
                return named + " refused: " + curl_easy_strerror(code);
            default:
                break;
        }
    }
    if (code == CURLE_OK) return "";
    return curl_easy_strerror(code);
}

std::string PlayerProxyAddress(const ProxySettings& proxy) {
    const std::string address = ManualAddress(proxy);
    if (!address.starts_with("http://")) return "";
    if (proxy.user.empty() && proxy.password.empty()) return address;
    return "http://" + PercentEscaped(proxy.user) + ":" + PercentEscaped(proxy.password) + "@" +
           address.substr(7);
}

}  // namespace tunelark
