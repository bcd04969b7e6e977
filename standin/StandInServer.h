#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/FaultSwitches.h"
#include "standin/MediaLibrary.h"
#include "standin/ResolveGate.h"
#include "standin/StopSignal.h"

namespace tunelark::standin {

inline constexpr int kDefaultPort = 18480;
inline constexpr const char* kCurrentVersion = "1.0.0";

struct StandInOptions {
    std::string host = "127.0.0.1";  // loopback only
    int port = kDefaultPort;         // 0: any free port
    std::filesystem::path mediaFolder;
    bool log = false;  // each request line and its headers to stderr
    std::string updateVersion = kCurrentVersion;
};

// The outside services on one loopback HTTP server:
//   /probe                                 the connectivity check's page
//   /r.s?all=KEYWORD&…&callback=NAME       music search (script reply)
//   /so?q=KEYWORD&nsid=3                   MV search page
//   /tool/song/ajax/api.php?callback=…&kwId=ID&_=…       song address service
//   /tool/jiexi/ajax/ajax.php?callback=…&videoId=ID&_=…  MV address service
//   /tool/song/?kwid=ID, /mv/?id=ID, /tool/jiexi/?id=ID   the pages the links name
//   /software/music/music.php              the update document (GBK; ?version=V overrides)
//   /software/music/download.html          where the update document points
//   /media/song/ID.mp3, /media/mv/ID/QUALITY.mp4         the media
//   /control/media-faults?SWITCHES         fault switches for every media reply
//   /control/media-faults?for=PATH&SWITCHES  fault switches for the media at PATH only (an
//                                          address or its path; none: clear that file's)
//   /control/media-faults                  (nothing) clears the switches, server-wide and per file
//   /control/expire-after?seconds=N        the address services hand out addresses that answer
//                                          403 once N seconds old (0: never; the default)
//   /control/music-rows?value=N            the music search answers up to N rows, whatever its
//                                          request asks for, as a service with longer pages
//                                          would (0: as the request asks; the default)
//   /control/media-version?value=N         every media file's validators change with N, and an
//                                          MP3's bytes all through while it still plays the
//                                          same (0: the files as made; the default)
//   /control/media-log                     the media requests since the last call, one
//                                          "TARGET<TAB>RANGE<TAB>IF-RANGE" a line
//   /control/resolve-limit?burst=N&refill_ms=M  the two address services answer 429 Too Many
//                                          Requests once a token bucket is empty: N tokens,
//                                          full at the call, one back every M ms (0 or none:
//                                          none back); no or zero burst lifts it (the default)
//   /control/resolve-log                   the address service requests since the last call,
//                                          one "MILLISECONDS<TAB>SERVICE<TAB>ID<TAB>STATUS" a
//                                          line: when it arrived on the steady clock, "song" or
//                                          "mv", the kwId or videoId, and the status answered
// Media replies carry an ETag and a Last-Modified date and honour If-Range.
//   /control/update-version?value=V        the version the update document names
// Every request also takes the fault switches of FaultSwitches.h as query parameters.
class StandInServer final {
public:
    explicit StandInServer(StandInOptions options);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Binds the listening socket; the port, or nullopt.
    [[nodiscard]] std::optional<int> Bind();
    // Serves until Stop; false when it could not.
    bool Run();
    void Stop();

    [[nodiscard]] MediaLibrary& Media() { return media_; }

private:
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    using Handler =
        std::function<void(const httplib::Request&, httplib::Response&, const FaultSwitches&)>;

    [[nodiscard]] static Parameters ParametersOf(const httplib::Request& request);
    void AddServiceRoutes();
    void AddPageRoutes();
    void AddMediaRoutes();
    void AddControlRoutes();
    void Get(const std::string& pattern, Handler handler, bool media = false);
    // An address service (`service` names it in the resolve log, `idParameter` its id): behind
    // the resolve limit, and logged with the status it answers.
    void GetAddress(const std::string& pattern, std::string service, std::string idParameter,
                    Handler handler);
    void Answer(const httplib::Request& request, httplib::Response& response,
                const Handler& handler, bool media);
    [[nodiscard]] bool AnsweredBySwitches(const httplib::Request& request,
                                          httplib::Response& response, const FaultSwitches& faults);
    void ServeFile(const httplib::Request& request, httplib::Response& response,
                   const std::optional<std::filesystem::path>& file, const std::string& type,
                   const FaultSwitches& faults);
    [[nodiscard]] std::string Base(const httplib::Request& request) const;
    // The switches set for the media at path, over the server-wide ones.
    [[nodiscard]] FaultSwitches MediaFaults(const std::string& path) const;
    [[nodiscard]] std::optional<std::filesystem::path> SpoiledFile(
        const std::filesystem::path& file, const FaultSwitches& faults);
    [[nodiscard]] std::string UpdateVersion() const;
    [[nodiscard]] std::string IssuedQuery() const;
    [[nodiscard]] bool Expired(const httplib::Request& request) const;

    StandInOptions options_;
    int port_ = 0;
    httplib::Server server_;
    MediaLibrary media_;
    StopSignal stop_;
    mutable std::mutex settingsMutex_;
    FaultSwitches mediaFaults_;
    std::map<std::string, FaultSwitches> fileFaults_;  // by media path
    std::string updateVersion_;
    int64_t expireAfterSeconds_ = 0;
    int64_t musicRows_ = 0;
    int mediaVersion_ = 0;
    std::vector<std::string> mediaLog_;
    ResolveGate resolveGate_;
};

}  // namespace tunelark::standin
