/*
 * Turns a song or MV page link into media addresses through the MV site's address services. A
 * request is built from the id that follows the last marker in the link, a time stamp, and a
 * Referer header pointing at the matching tool page. The reply is read by searching for text
 * between markers, not by parsing it. Only http or https addresses are kept. An MV reply gives one
 * entry for each quality field present, in the order of kQualityFields.
 */
#include "catalog/MediaAddresses.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "net/WebRequest.h"
#include "text/GbkCharacters.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

// No blank after the colon: the web request does not take this for a User-Agent line and adds
// its own default one, which is what the services see. The line is sent as the services expect.
constexpr const char* kUserAgentLine =
    "User-Agent:Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/55.0.2883.87 Safari/537.36";

AddressRequest BuildRequest(const std::string& mvBase, const Text& servicePath, const Text& id,
                            const Text& stamp, const Text& refererPath) {
    // For example, id "123" with stamp "S" gives mvBase + servicePath + "123&_=S", and the Referer
    // is mvBase + refererPath + "123".
    return AddressRequest{
        .address = mvBase + servicePath + id + "&_=" + stamp,
        .extraHeaders = Text(kUserAgentLine) + "\r\nReferer:" + mvBase + refererPath + id,
    };
}

struct QualityField {
    const char* marker;
    const char* label;
};

// This order fixes the order of the quality list, from 432p up to 1080p.
constexpr std::array<QualityField, 4> kQualityFields{{
    {"hcVideoUrl\":\"", "432p"},
    {"hdVideoUrl\":\"", "540p"},
    {"heVideoUrl\":\"", "720p"},
    {"shVideoUrl\":\"", "1080p"},
}};

}  // namespace

Text IdAfterLast(const Text& pageLink, const Text& marker) {
    Text id = TextAfterLast(pageLink, marker);
    // Control characters are dropped so that an id taken from the link cannot split the extra
    // header lines it is placed in.
    std::erase_if(id, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return id;
}

Text WebAddressOnly(Text address) {
    // If there is no "://", or the scheme is not http or https (in any case), the result is empty,
    // and callers treat that as having no address.
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == Text::npos) return {};
    const std::string_view scheme = std::string_view(address).substr(0, schemeEnd);
    if (!EqualIgnoringCase(scheme, "http") && !EqualIgnoringCase(scheme, "https")) return {};
    return address;
}

AddressReply AskAddressService(const AddressRequest& request, const ProxySettings& proxy) {
    WebRequestOptions options;
    options.settingsProxy = proxy;
    options.extraHeaders = request.extraHeaders;
    Text status;
    // A refusal is set only for 429, 403, 503, or a 2xx status with an empty body. Other codes,
    // including the request's own failure texts at 700 and up, leave it empty.
    AddressReply reply{WebRequest(request.address, options, {.status = &status}), {}};
    // The failure texts of the web request (700 and up) are not the service's answer.
    const int code = std::atoi(status.c_str());
    if (code == 429 || code == 403 || code == 503) {
        reply.refusal = "the address service answered " + std::to_string(code);
    } else if (code >= 200 && code < 300 && reply.body.empty()) {
        reply.refusal = "the address service answered with nothing";
    }
    return reply;
}

AddressRequest SongAddressRequest(const Text& pageLink, const std::string& mvBase,
                                  const Text& stamp) {
    return BuildRequest(mvBase, "/tool/song/ajax/api.php?callback=callback&kwId=",
                        IdAfterLast(pageLink, "kwid="), stamp, "/tool/song/?kwid=");
}

AddressRequest MvAddressRequest(const Text& pageLink, const std::string& mvBase,
                                const Text& stamp) {
    return BuildRequest(mvBase, "/tool/jiexi/ajax/ajax.php?callback=callback&videoId=",
                        IdAfterLast(pageLink, "id="), stamp, "/tool/jiexi/?id=");
}

Text ParseSongAddressReply(const Text& reply) {
    // The song's address is read from the hcVideoUrl field, and only where a comma comes right
    // before that field.
    return WebAddressOnly(TextBetween(reply, ",\"hcVideoUrl\":\"", "\""));
}

Text ResolveSongAddress(const Text& pageLink, const ServiceConfig& services) {
    const AddressRequest request = SongAddressRequest(pageLink, services.mvBase, UnixTimeMillis());
    return ParseSongAddressReply(AskAddressService(request, services.proxy).body);
}

std::vector<MvQuality> ParseMvAddressReply(const Text& reply) {
    std::vector<MvQuality> qualities;
    for (const QualityField& field : kQualityFields) {
        Text address = WebAddressOnly(TextBetween(reply, field.marker, "\""));
        // Fields that are missing or not web addresses are skipped, so the list can be empty.
        if (!address.empty()) qualities.push_back({field.label, std::move(address)});
    }
    return qualities;
}

std::vector<MvQuality> ResolveMvAddresses(const Text& pageLink, const ServiceConfig& services) {
    const AddressRequest request = MvAddressRequest(pageLink, services.mvBase, UnixTimeMillis());
    return ParseMvAddressReply(AskAddressService(request, services.proxy).body);
}

Text MvAddressOfLabel(const Text& pageLink, const Text& label, const ServiceConfig& services) {
    // Each call resolves the whole list again and returns the first entry whose label matches.
    for (MvQuality& quality : ResolveMvAddresses(pageLink, services)) {
        if (quality.label == label) return std::move(quality.address);
    }
    return {};
}

}  // namespace tunelark
