/*
 * Runs an HTTP server on a loopback port in its own thread. It answers GET requests with bodies
 * set per path, and logs each request's target and headers. It can hold chosen replies until
 * Release is called. One mutex guards the canned replies, the request log and the released flag.
 * One condition variable wakes both WaitForRequests and held answers, so every change to those
 * goes through the lock and notify_all.
 */
#include "ReplayServer.h"

#include <chrono>

#include "tests/platform/LoopbackServer.h"

namespace tunelark::test {

ReplayServer::ReplayServer() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
    ServeAsATestServer(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The caller's thread then polls until the listener runs, so requests made right after
    // construction are not refused.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReplayServer::~ReplayServer() {
    // Releasing first wakes any handler still held, so stop and join do not wait out its
    // ten-second hold.
    Release();
    server_.stop();
    thread_.join();
}

void ReplayServer::Reply(const std::string& path, std::string body, bool held,
                         std::string contentType) {
    std::lock_guard lock(mutex_);
    replies_[path] = Canned{std::move(body), held, std::move(contentType)};
}

void ReplayServer::Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

std::string ReplayServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<SeenRequest> ReplayServer::Requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<SeenRequest> ReplayServer::RequestsTo(const std::string& path) const {
    std::vector<SeenRequest> matching;
    for (SeenRequest& request : Requests()) {
        // Only the part before any query is compared, so a logged /a?x=1 counts as a request to
        // /a.
        if (request.target.substr(0, request.target.find('?')) == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

bool ReplayServer::WaitForRequests(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
}

void ReplayServer::Answer(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    seen_.push_back({request.target, request.headers});
    changed_.notify_all();
    // The lookup uses request.path without the query, while the log keeps the full target.
    const auto found = replies_.find(request.path);
    if (found == replies_.end()) {
        response.status = 404;
        return;
    }
    // The reply is copied out because the wait below drops the lock, and Reply may replace the map
    // entry meanwhile.
    const Canned canned = found->second;
    if (canned.held) {
        // wait_for releases the mutex while waiting, so other requests and Release can proceed. If
        // Release never comes, the reply is sent anyway after ten seconds.
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    }
    response.set_content(canned.body, canned.contentType);
}

}  // namespace tunelark::test
