#pragma once

#include <string>
#include <vector>

#include "platform/ServiceConfig.h"
#include "text/Text.h"

namespace tunelark {

// The MV site's two address services: a page link in, the media address(es) out. Every address a
// reply gives is checked to be a web address before it goes anywhere.

// One request to the MV site's address services: the address with its time stamp and the extra
// header lines.
struct AddressRequest {
    Text address;
    Text extraHeaders;
};

// The song address service's request for a page link ("...?kwid=ID").
[[nodiscard]] AddressRequest SongAddressRequest(const Text& pageLink, const std::string& mvBase,
                                                const Text& stamp);
// The MV address service's request for a page link ("...id=ID").
[[nodiscard]] AddressRequest MvAddressRequest(const Text& pageLink, const std::string& mvBase,
                                              const Text& stamp);

// What an address service answered: its reply text ("" on failure) and, when it refused to
// answer (429, 403 or 503, or an empty reply), why: a sign that requests come too fast.
struct AddressReply {
    Text body;
    std::string refusal;  // "" when it did not refuse
};

// Sends the request through `proxy` and says how it was answered.
[[nodiscard]] AddressReply AskAddressService(const AddressRequest& request,
                                             const ProxySettings& proxy);

// The address a reply gave, kept only when it is a web address (http or https): it goes to the
// player and the downloader, which must not be sent to local files or devices by a reply.
[[nodiscard]] Text WebAddressOnly(Text address);

// The id after the last marker, without control characters: it comes from a reply and goes into
// a header line, where a stray CR must not start a line of its own.
[[nodiscard]] Text IdAfterLast(const Text& pageLink, const Text& marker);

// The media address in a song address reply: what stands between `,"hcVideoUrl":"` and the
// next double quote; "" when either is missing or it is not an http(s) address.
[[nodiscard]] Text ParseSongAddressReply(const Text& reply);

// Asks the song address service for the song of a page link ("...?kwid=ID"), with a fresh time
// stamp. "" when nothing was found (network failure, error reply, unknown song). Blocks for the
// exchange: meant for a worker thread.
[[nodiscard]] Text ResolveSongAddress(const Text& pageLink, const ServiceConfig& services);

// One resolved quality of an MV: its label ("432p", "540p", "720p", "1080p") and address.
struct MvQuality {
    Text label;
    Text address;

    friend bool operator==(const MvQuality&, const MvQuality&) = default;
};

// The qualities an MV address reply holds, in the order 432p, 540p, 720p, 1080p; a quality
// whose field is missing, empty or not an http(s) address is left out.
[[nodiscard]] std::vector<MvQuality> ParseMvAddressReply(const Text& reply);

// Asks the MV address service for the MV of a page link ("...id=ID"), with a fresh time stamp.
// Empty when nothing was found. Blocks like ResolveSongAddress.
[[nodiscard]] std::vector<MvQuality> ResolveMvAddresses(const Text& pageLink,
                                                        const ServiceConfig& services);

// A fresh address of the MV's quality `label`, resolved anew from its page link (an address
// handed out before may have expired); "" when that quality is not found.
[[nodiscard]] Text MvAddressOfLabel(const Text& pageLink, const Text& label,
                                    const ServiceConfig& services);

}  // namespace tunelark
