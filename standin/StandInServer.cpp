#include "standin/StandInServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

namespace tunelark::standin {
namespace {

constexpr std::size_t kThreads = 32;

bool IsHostHeader(std::string_view host) {
    return !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
               c == '[' || c == ']';
    });
}

void LogRequest(const httplib::Request& request, const httplib::Response& response) {
    std::string line = request.method + " " + request.target + " " + request.version + " -> " +
                       std::to_string(response.status) + "\n";
    for (const auto& [name, value] : request.headers) {
        // The server adds the connection's ends as headers of its own.
        if (name.starts_with("REMOTE_") || name.starts_with("LOCAL_")) continue;
        line += "    " + name + ": " + value + "\n";
    }
    std::fputs(line.c_str(), stderr);
}

// The stand-in answers only what it is asked: no compression, since its clients store bodies
// as they come; and ranges are served by the media replies themselves.
httplib::Server::HandlerResponse PrepareRequest(const httplib::Request& request,
                                                httplib::Response&) {
    // The request object is the server's own, non-const one; its handlers just see it as const.
    auto& own = const_cast<httplib::Request&>(request);
    own.headers.erase("Accept-Encoding");
    own.ranges.clear();
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace

StandInServer::Parameters StandInServer::ParametersOf(const httplib::Request& request) {
    return {request.params.begin(), request.params.end()};
}

StandInServer::StandInServer(StandInOptions options)
    : options_(std::move(options)),
      media_(options_.mediaFolder.empty() ? DefaultMediaFolder() : options_.mediaFolder),
      updateVersion_(options_.updateVersion) {
    // The server takes ownership of the queue it is handed.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server_.set_pre_routing_handler(PrepareRequest);
    // A reply goes out as a header block and a body in two writes: with Nagle's rule the body
    // of a reply on a kept-alive connection waited for the client's delayed ACK (40 ms).
    server_.set_tcp_nodelay(true);
    // A connection serves as many requests as a web server's would (the library's own default
    // closes it after five, a new handshake for every sixth request).
    server_.set_keep_alive_max_count(1000);
    // An idle connection holds one of the server's threads until its keep-alive time runs out,
    // and stopping waits for those threads: clients keep their connections between requests, so
    // the library's five seconds made every stop take five.
    server_.set_keep_alive_timeout(1);
    if (options_.log) server_.set_logger(LogRequest);
    AddServiceRoutes();
    AddPageRoutes();
    AddMediaRoutes();
    AddControlRoutes();
}

StandInServer::~StandInServer() {
    Stop();
}

std::optional<int> StandInServer::Bind() {
    const std::string host = options_.host == "localhost" ? "127.0.0.1" : options_.host;
    if (host != "127.0.0.1" && host != "::1") return std::nullopt;
    if (options_.port == 0) {
        port_ = server_.bind_to_any_port(host);
        if (port_ <= 0) return std::nullopt;
    } else if (server_.bind_to_port(host, options_.port)) {
        port_ = options_.port;
    } else {
        return std::nullopt;
    }
    return port_;
}

bool StandInServer::Run() {
    return server_.listen_after_bind();
}

void StandInServer::Stop() {
    stop_.Stop();
    server_.stop();
}

void StandInServer::Get(const std::string& pattern, Handler handler, bool media) {
    server_.Get(pattern, [this, handler = std::move(handler), media](
                             const httplib::Request& request, httplib::Response& response) {
        Answer(request, response, handler, media);
    });
}

void StandInServer::GetAddress(const std::string& pattern, std::string service,
                               std::string idParameter, Handler handler) {
    server_.Get(pattern, [this, service = std::move(service), idParameter = std::move(idParameter),
                          handler = std::move(handler)](const httplib::Request& request,
                                                        httplib::Response& response) {
        const auto arrived = ResolveGate::Clock::now();
        if (resolveGate_.Admit(arrived)) {
            Answer(request, response, handler, false);
        } else {
            response.status = 429;
            response.set_content("stand-in: too many requests\n", "text/plain");
        }
        // The server would make an unset status 200 only after this; the log says what is sent.
        if (response.status == -1) response.status = 200;
        resolveGate_.Record(arrived, service, request.get_param_value(idParameter),
                            response.status);
    });
}

void StandInServer::Answer(const httplib::Request& request, httplib::Response& response,
                           const Handler& handler, bool media) {
    FaultSwitches faults = ParseFaultSwitches(ParametersOf(request));
    if (media) faults = faults.Over(MediaFaults(request.path));
    if (!AnsweredBySwitches(request, response, faults)) handler(request, response, faults);
}

bool StandInServer::AnsweredBySwitches(const httplib::Request& request, httplib::Response& response,
                                       const FaultSwitches& faults) {
    if (faults.stallMs && !stop_.SleepFor(std::chrono::milliseconds(*faults.stallMs))) {
        response.status = 503;
        return true;
    }
    for (const std::string& cookie : faults.cookies) response.set_header("Set-Cookie", cookie);
    if (faults.redirects && *faults.redirects != 0) {
        response.set_redirect(WithOneRedirectLess(request.target), 302);
        response.set_content("redirected\n", "text/plain");
        return true;
    }
    if (faults.status) {
        response.status = *faults.status;
        response.set_content("stand-in: status " + std::to_string(*faults.status) + "\n",
                             "text/plain");
        return true;
    }
    return false;
}

std::string StandInServer::Base(const httplib::Request& request) const {
    const std::string host = request.get_header_value("Host");
    if (IsHostHeader(host)) return "http://" + host;
    const std::string name = options_.host == "::1" ? "[::1]" : "127.0.0.1";
    return "http://" + name + ":" + std::to_string(port_);
}

FaultSwitches StandInServer::MediaFaults(const std::string& path) const {
    std::lock_guard lock(settingsMutex_);
    const auto file = fileFaults_.find(path);
    return file == fileFaults_.end() ? mediaFaults_ : file->second.Over(mediaFaults_);
}

std::string StandInServer::UpdateVersion() const {
    std::lock_guard lock(settingsMutex_);
    return updateVersion_;
}

}  // namespace tunelark::standin
