#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tunelark::standin {

// Ways a reply can be told to misbehave, from query parameters of the request itself or, for
// the media, set through /control/media-faults for one media file ("for=PATH") or server-wide
// (the request's own win over the file's, which win over the server-wide ones):
//   stall=MS         wait MS milliseconds before answering (any request)
//   status=N         answer with status N (100-599) and a short text body (any request)
//   redirect=N       answer 302 to the same address with redirect=N-1; redirect=loop never
//                    stops (any request)
//   setcookie=A=B    add a Set-Cookie line; may repeat (any request)
//   charset=NAME     encode an HTML page in NAME and declare it (pages)
//   drop=N           close the connection after N body bytes (media; set server-wide, it also
//                    cuts the replies under way)
//   overlength=N     declare N bytes more in Content-Length than are sent, then close (media)
//   norange=1        ignore Range: always 200 with the whole file (media)
//   nolength=1       no Content-Length: a chunked body (media)
//   rate=N           send at most N bytes per second (media)
// and, for the checks of what arrives, other bytes than the media under its address (media):
//   body=html        200 with a sign-in page of about 2 KiB, "text/html; charset=utf-8"
//   body=html-as-media  the same page declared as the media's own type (audio/mpeg, video/mp4)
//   body=json        200 with {"error":"expired",…}, "application/json"
//   body=empty       200 with no body (Content-Length: 0), the media's own type
//   cut=N            the first N % (1-99) of the file, served as if it were the whole file: its
//                    own length, ETag and Last-Modified, ranges within it
//   damage=N         the file at its full length with N % (1-90) of its bytes in the middle
//                    overwritten by random bytes (the same ones every time); own validators
// A body switch answers alone; cut and damage together cut the damaged file.
enum class WrongBody { kHtml, kHtmlAsMedia, kJson, kEmpty };

struct FaultSwitches {
    std::optional<int64_t> stallMs;
    std::optional<int> status;
    std::optional<int> redirects;  // -1: endless
    std::vector<std::string> cookies;
    std::optional<std::string> charset;
    std::optional<int64_t> dropAfter;
    std::optional<int64_t> overLength;
    bool ignoreRange = false;
    bool noLength = false;
    std::optional<int64_t> rate;
    std::optional<WrongBody> body;
    std::optional<int> cutPercent;
    std::optional<int> damagePercent;

    // Each switch given here replaces the one in base.
    [[nodiscard]] FaultSwitches Over(const FaultSwitches& base) const;
};

// Reads the switches out of (name, value) pairs; values out of range are ignored.
[[nodiscard]] FaultSwitches ParseFaultSwitches(
    const std::vector<std::pair<std::string, std::string>>& parameters);

// The query text with redirect=N lowered by one (kept at "loop" when endless).
[[nodiscard]] std::string WithOneRedirectLess(const std::string& target);

}  // namespace tunelark::standin
