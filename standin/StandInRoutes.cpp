#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>

#include "standin/Catalogue.h"
#include "standin/MediaResponder.h"
#include "standin/ServiceReplies.h"
#include "standin/SitePages.h"
#include "standin/StandInServer.h"
#include "standin/TextEscapes.h"
#include "standin/WrongBodies.h"

// The routes of the stand-in: what each service answers.
namespace tunelark::standin {
namespace {

// Rows the music search sends when the request gives no usable rn.
constexpr std::size_t kDefaultMusicRows = 10;
constexpr const char* kScriptType = "application/javascript; charset=utf-8";

// Reads rn only as one to three digits, so 0 to 999; "abc", "-5" or "1000" each fall back to 10.
std::size_t RowCount(const httplib::Request& request) {
    const std::string rows = request.get_param_value("rn");
    if (rows.empty() || rows.size() > 3 ||
        !std::all_of(rows.begin(), rows.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return kDefaultMusicRows;
    }
    return static_cast<std::size_t>(std::stoi(rows));
}

// A page in the charset a switch asks for (declared in the page), UTF-8 otherwise. A charset
// the encoder does not know is declared all the same over UTF-8 bytes.
void SendPage(httplib::Response& response, const FaultSwitches& faults,
              const std::function<std::string(std::string_view charset)>& page) {
    // The charset switch names both the charset handed to the page builder and the one in the
    // Content-Type header; with no switch both are utf-8.
    const std::string charset = faults.charset.value_or("utf-8");
    const std::string utf8 = page(charset);
    response.set_content(EncodePage(utf8, charset).value_or(utf8), "text/html; charset=" + charset);
}

// Wall-clock milliseconds; issue times and the expiry check both use it, so they compare on one
// clock.
int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A small count (0 to 999,999) of a control switch; nullopt for anything else.
std::optional<int64_t> ParseCount(const std::string& text) {
    // Leading zeros pass ("007" is 7); a sign, a space or a seventh digit is refused, which keeps
    // stoll well within range.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

// The path of an address ("http://host:port/media/song/1.mp3?issued=5" -> "/media/song/1.mp3");
// a path is kept as it is, less its query.
std::string PathOf(std::string_view address) {
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        const std::size_t path = address.find('/', scheme + 3);
        address = path == std::string_view::npos ? "/" : address.substr(path);
    }
    return std::string(address.substr(0, address.find('?')));
}

}  // namespace

// Service routes go through Get, or through GetAddress for the two address services, so each takes
// the fault switches of its query before its handler runs.
void StandInServer::AddServiceRoutes() {
    Get("/probe", [](const auto&, auto& response, const auto&) {
        response.set_content("ok\n", "text/plain");
    });
    Get(R"(/r\.s)", [this](const auto& request, auto& response, const auto&) {
        std::size_t rows = RowCount(request);
        {
            std::lock_guard lock(settingsMutex_);
            // A set music-rows count replaces the request's count: rn=5 under music-rows 20 asks
            // FindSongs for up to 20.
            if (musicRows_ > 0) rows = static_cast<std::size_t>(musicRows_);
        }
        const auto songs = FindSongs(request.get_param_value("all"), rows);
        const std::string callback =
            CallbackName(request.get_param_value("callback"), "searchMusicResult");
        response.set_content(MusicSearchReply(songs, callback), kScriptType);
    });
    Get("/so", [](const auto& request, auto& response, const auto& faults) {
        const std::string keyword = request.get_param_value("q");
        const auto mvs = FindMvs(keyword);
        SendPage(response, faults,
                 [&](std::string_view charset) { return MvSearchPage(keyword, mvs, charset); });
    });
    // Behind the resolve limit and logged as "song" with its kwId. The address uses the Host
    // header when it looks like a host and, when expiry is on, a fresh issue time.
    GetAddress(R"(/tool/song/ajax/api\.php)", "song", "kwId",
               [this](const auto& request, auto& response, const auto&) {
                   const Song* song = SongById(request.get_param_value("kwId"));
                   const std::string callback =
                       CallbackName(request.get_param_value("callback"), "callback");
                   response.set_content(
                       SongAddressReply(song, Base(request), callback, IssuedQuery()), kScriptType);
               });
    GetAddress(R"(/tool/jiexi/ajax/ajax\.php)", "mv", "videoId",
               [this](const auto& request, auto& response, const auto&) {
                   const Mv* mv = MvById(request.get_param_value("videoId"));
                   const std::string callback =
                       CallbackName(request.get_param_value("callback"), "callback");
                   response.set_content(MvAddressReply(mv, Base(request), callback, IssuedQuery()),
                                        kScriptType);
               });
    Get(R"(/software/music/music\.php)", [this](const auto& request, auto& response, const auto&) {
        // A version parameter, even an empty one, overrides the version /control/update-version
        // set.
        const std::string version =
            request.has_param("version") ? request.get_param_value("version") : UpdateVersion();
        response.set_content(
            UpdateDocument(version, Base(request) + "/software/music/download.html"),
            "text/html; charset=gbk");
    });
}

void StandInServer::AddPageRoutes() {
    // This page reads kwid in lower case, unlike the address service's kwId.
    Get("/tool/song/", [](const auto& request, auto& response, const auto& faults) {
        const Song* song = SongById(request.get_param_value("kwid"));
        SendPage(response, faults,
                 [&](std::string_view charset) { return SongPage(song, charset); });
    });
    // Both paths get the same handler, and each reads the MV id from id.
    for (const char* path : {"/mv/", "/tool/jiexi/"}) {
        Get(path, [](const auto& request, auto& response, const auto& faults) {
            const Mv* mv = MvById(request.get_param_value("id"));
            SendPage(response, faults,
                     [&](std::string_view charset) { return MvPage(mv, charset); });
        });
    }
    Get(R"(/software/music/download\.html)", [](const auto&, auto& response, const auto& faults) {
        SendPage(response, faults, [](std::string_view charset) {
            return "<!DOCTYPE html>\r\n<html><head><meta charset=\"" + std::string(charset) +
                   "\"><title>Tunelark</title></head><body><p>Tunelark " + kCurrentVersion +
                   "</p></body></html>\r\n";
        });
    });
}

// The final true marks a route as media, so Answer lays the query's switches over those
// /control/media-faults set for this path and server-wide.
void StandInServer::AddMediaRoutes() {
    Get(R"(/media/song/(\d+)\.mp3)",
        [this](const auto& request, auto& response, const auto& faults) {
            const Song* song = SongById(request.matches[1].str());
            ServeFile(request, response, song ? media_.SongFile(*song) : std::nullopt, "audio/mpeg",
                      faults);
        },
        true);
    Get(R"(/media/mv/(\d+)/(432p|540p|720p|1080p)\.mp4)",
        [this](const auto& request, auto& response, const auto& faults) {
            const Mv* mv = MvById(request.matches[1].str());
            const std::string quality = request.matches[2].str();
            // The pattern allows only four qualities; a quality the MV lacks is answered as
            // missing media, the same as an unknown id.
            const bool has = mv && std::find(mv->qualities.begin(), mv->qualities.end(), quality) !=
                                       mv->qualities.end();
            ServeFile(request, response, has ? media_.MvFile(*mv, quality) : std::nullopt,
                      "video/mp4", faults);
        },
        true);
}

void StandInServer::ServeFile(const httplib::Request& request, httplib::Response& response,
                              const std::optional<std::filesystem::path>& file,
                              const std::string& type, const FaultSwitches& faults) {
    // Unknown media is answered before logging, so the media log holds only requests for existing
    // files.
    if (!file) {
        response.status = 404;
        response.set_content("stand-in: no such media\n", "text/plain");
        return;
    }
    int version = 0;
    {
        std::lock_guard lock(settingsMutex_);
        mediaLog_.push_back(request.target + "\t" + request.get_header_value("Range") + "\t" +
                            request.get_header_value("If-Range"));
        // The version is read once under the lock, so one reply uses one version even if the
        // control route changes it meanwhile.
        version = mediaVersion_;
    }
    // Expired addresses are refused after logging, so the log still shows the client's attempt.
    if (Expired(request)) {
        response.status = 403;
        response.set_content("stand-in: this address has expired\n", "text/plain");
        return;
    }
    if (faults.body) return AnswerWithWrongBody(response, *faults.body, type);
    std::optional<std::filesystem::path> served = file;
    // A non-zero version serves a versioned copy, and the damage and cut switches then apply to
    // that copy. Any step that yields nothing gives 500.
    if (version != 0) served = media_.VersionedFile(*file, version);
    if (served) served = SpoiledFile(*served, faults);
    if (!served) {
        response.status = 500;
        response.set_content("stand-in: cannot spoil the media\n", "text/plain");
        return;
    }
    const std::string path = request.path;
    // The drop-after switch is looked up again by path whenever ServeMedia calls this function,
    // rather than being fixed when the reply starts.
    ServeMedia(request, response,
               {*served, type, path, [this, path] { return MediaFaults(path).dropAfter; }, version},
               faults, stop_);
}

// The file as the cut and damage switches want it: a spoiled copy, or the file itself.
std::optional<std::filesystem::path> StandInServer::SpoiledFile(const std::filesystem::path& file,
                                                                const FaultSwitches& faults) {
    std::optional<std::filesystem::path> spoiled = file;
    // Damage comes before cutting, so the cut is taken from the damaged copy; a failed damage
    // leaves nullopt and skips the cut.
    if (faults.damagePercent) spoiled = media_.DamagedFile(*spoiled, *faults.damagePercent);
    if (spoiled && faults.cutPercent) spoiled = media_.CutFile(*spoiled, *faults.cutPercent);
    return spoiled;
}

// "?issued=<ms>" when handed-out addresses expire, so that each resolve hands out another
// address, as signed ones are; "" otherwise.
std::string StandInServer::IssuedQuery() const {
    std::lock_guard lock(settingsMutex_);
    // Zero or less means addresses carry no query and repeat from one resolve to the next.
    if (expireAfterSeconds_ <= 0) return {};
    return "?issued=" + std::to_string(NowMillis());
}

// An address handed out with an issue time longer ago than the expiry allows.
bool StandInServer::Expired(const httplib::Request& request) const {
    std::lock_guard lock(settingsMutex_);
    const std::string issued = request.get_param_value("issued");
    // An address without a usable issue time never expires. With 30 seconds set, one issued 31,000
    // ms ago gives 31000 > 30000 and expires, while one issued exactly 30,000 ms ago does not.
    if (expireAfterSeconds_ <= 0 || issued.empty() || issued.size() > 15 ||
        issued.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    return NowMillis() - std::stoll(issued) > expireAfterSeconds_ * 1000;
}

// Control routes register on the server directly, so they skip the fault switches and the resolve
// limit.
void StandInServer::AddControlRoutes() {
    server_.Get("/control/media-faults", [this](const auto& request, auto& response) {
        std::lock_guard lock(settingsMutex_);
        const FaultSwitches faults = ParseFaultSwitches(ParametersOf(request));
        if (request.has_param("for")) {
            const std::string path = PathOf(request.get_param_value("for"));
            // A for parameter alone removes that path's entry, so the server-wide switches apply
            // to it again; with any other parameter, the parsed switches are stored for that path.
            if (request.params.size() == 1) {
                fileFaults_.erase(path);
            } else {
                fileFaults_[path] = faults;
            }
        } else {
            mediaFaults_ = faults;
            // A call with switches changes only the server-wide ones; only a call with no
            // parameters also drops every per-path entry.
            if (request.params.empty()) fileFaults_.clear();
        }
        response.set_content("ok\n", "text/plain");
    });
    server_.Get("/control/expire-after", [this](const auto& request, auto& response) {
        std::lock_guard lock(settingsMutex_);
        // A missing or unparsable value sets 0, which turns expiry off.
        expireAfterSeconds_ = ParseCount(request.get_param_value("seconds")).value_or(0);
        response.set_content("ok\n", "text/plain");
    });
    server_.Get("/control/music-rows", [this](const auto& request, auto& response) {
        std::lock_guard lock(settingsMutex_);
        musicRows_ = ParseCount(request.get_param_value("value")).value_or(0);
        response.set_content("ok\n", "text/plain");
    });
    server_.Get("/control/media-version", [this](const auto& request, auto& response) {
        std::lock_guard lock(settingsMutex_);
        // At most six digits, so the cast to int keeps the value.
        mediaVersion_ = static_cast<int>(ParseCount(request.get_param_value("value")).value_or(0));
        response.set_content("ok\n", "text/plain");
    });
    server_.Get("/control/media-log", [this](const auto&, auto& response) {
        std::string lines;
        // Emptying the log under the same lock keeps a line logged meanwhile from being lost or
        // returned twice.
        std::lock_guard lock(settingsMutex_);
        for (const std::string& line : mediaLog_) lines += line + "\n";
        mediaLog_.clear();
        response.set_content(lines, "text/plain");
    });
    server_.Get("/control/resolve-limit", [this](const auto& request, auto& response) {
        // A missing or unparsable refill_ms means no refill, and a missing or unparsable burst
        // lifts the limit; the bucket starts full at this call.
        const auto refill = ParseCount(request.get_param_value("refill_ms")).value_or(0);
        resolveGate_.Limit(ParseCount(request.get_param_value("burst")).value_or(0),
                           std::chrono::milliseconds(refill), ResolveGate::Clock::now());
        response.set_content("ok\n", "text/plain");
    });
    server_.Get("/control/resolve-log", [this](const auto&, auto& response) {
        response.set_content(resolveGate_.TakeLog(), "text/plain");
    });
    server_.Get("/control/update-version", [this](const auto& request, auto& response) {
        std::lock_guard lock(settingsMutex_);
        // Any string is stored, an empty one included, and the update document names it unless a
        // request gives its own version.
        updateVersion_ = request.get_param_value("value");
        response.set_content("ok\n", "text/plain");
    });
}

}  // namespace tunelark::standin
