// A TCP proxy on loopback that makes every connection through it look like one over a real
// network path: each direction of each connection gets a one-way delay and a bandwidth cap of
// its own, and a new connection pays one round trip for its handshake before its first byte.
// Bytes read from one side are stamped with the time they would have left the sender's end of
// the link (serialised one after the other at the cap) plus the delay, and written to the other
// side at that time. The stamps are absolute, so a late wake-up delivers late bytes at once and
// loses nothing. One thread, epoll, a timer for the next delivery; memory per direction is
// bounded (reading stops while a direction holds kMaxQueued bytes).
//
//   tunelark-shaper LISTEN_PORT UPSTREAM_PORT RTT_MS BYTES_PER_SECOND
//
// Prints "ready" once it listens; runs until SIGINT or SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

constexpr size_t kReadBytes = 64 * 1024;
constexpr size_t kMaxQueued = 4 * 1024 * 1024;

volatile sig_atomic_t stopping = 0;

void OnSignal(int) {
    stopping = 1;
}

struct Piece {
    Clock::time_point due;
    std::vector<char> bytes;
    size_t sent = 0;
};

// One direction of one connection: what was read from `from` and is on its way to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    Clock::time_point linkFree;  // when the link has sent everything queued so far
    std::deque<Piece> queue;
    size_t queued = 0;
    bool sourceEnded = false;
    bool shutDown = false;
};

struct Connection {
    Direction up;    // client to server
    Direction down;  // server to client
};

class Shaper {
public:
    Shaper(int listener, int upstreamPort, Nanos oneWay, double bytesPerSecond)
        : listener_(listener),
          upstreamPort_(upstreamPort),
          oneWay_(oneWay),
          nanosPerByte_(1e9 / bytesPerSecond),
          epoll_(epoll_create1(EPOLL_CLOEXEC)),
          timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
        Watch(listener_, EPOLLIN);
        Watch(timer_, EPOLLIN);
    }

    void Run() {
        epoll_event events[64];
        while (!stopping) {
            const int count = epoll_wait(epoll_, events, 64, 200);
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener_) {
                    Accept();
                } else if (fd == timer_) {
                    uint64_t expirations = 0;
                    (void)!read(timer_, &expirations, sizeof expirations);
                } else if (auto found = byFd_.find(fd); found != byFd_.end()) {
                    Pump(found->second);
                }
            }
            DeliverDue();
        }
    }

private:
    void Watch(int fd, uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }

    void Accept() {
        for (;;) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) return;
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(upstreamPort_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                errno != EINPROGRESS) {
                close(server);
                close(client);
                continue;
            }
            const int one = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto connection = std::make_shared<Connection>();
            const auto now = Clock::now();
            // The client's first byte leaves only after the handshake's round trip.
            connection->up = {client, server, now + 2 * oneWay_, {}, 0, false, false};
            connection->down = {server, client, now, {}, 0, false, false};
            byFd_[client] = connection;
            byFd_[server] = connection;
            Watch(client, EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP);
            Watch(server, EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP);
        }
    }

    // Reads what each side has (while its direction has room) and writes what is due.
    void Pump(const std::shared_ptr<Connection>& connection) {
        if (!Read(connection->up) || !Read(connection->down) || !Write(connection->up) ||
            !Write(connection->down)) {
            Close(connection);
            return;
        }
        if (connection->up.shutDown && connection->down.shutDown) Close(connection);
    }

    bool Read(Direction& direction) {
        while (!direction.sourceEnded && direction.queued < kMaxQueued) {
            std::vector<char> bytes(kReadBytes);
            const ssize_t got = read(direction.from, bytes.data(), bytes.size());
            if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (got == 0) {
                direction.sourceEnded = true;
                break;
            }
            bytes.resize(static_cast<size_t>(got));
            const auto now = Clock::now();
            const auto serialise = Nanos(static_cast<int64_t>(nanosPerByte_ * got));
            direction.linkFree = std::max(direction.linkFree, now) + serialise;
            direction.queued += bytes.size();
            direction.queue.push_back({direction.linkFree + oneWay_, std::move(bytes), 0});
        }
        return true;
    }

    bool Write(Direction& direction) {
        const auto now = Clock::now();
        while (!direction.queue.empty() && direction.queue.front().due <= now) {
            Piece& piece = direction.queue.front();
            const ssize_t sent = send(direction.to, piece.bytes.data() + piece.sent,
                                      piece.bytes.size() - piece.sent, MSG_NOSIGNAL);
            if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            piece.sent += static_cast<size_t>(sent);
            if (piece.sent < piece.bytes.size()) return true;
            direction.queued -= piece.bytes.size();
            direction.queue.pop_front();
        }
        if (direction.sourceEnded && direction.queue.empty() && !direction.shutDown) {
            shutdown(direction.to, SHUT_WR);
            direction.shutDown = true;
        }
        return true;
    }

    void Close(const std::shared_ptr<Connection>& connection) {
        for (const int fd : {connection->up.from, connection->down.from}) {
            byFd_.erase(fd);
            close(fd);
        }
    }

    // Writes every piece that is due, reads on where room was made, and sets the timer for the
    // next piece.
    void DeliverDue() {
        std::vector<std::shared_ptr<Connection>> all;
        for (const auto& [fd, connection] : byFd_) {
            if (fd == connection->up.from) all.push_back(connection);
        }
        auto next = Clock::time_point::max();
        for (const auto& connection : all) {
            Pump(connection);
            if (!byFd_.count(connection->up.from)) continue;
            for (const Direction* direction : {&connection->up, &connection->down}) {
                if (!direction->queue.empty()) next = std::min(next, direction->queue.front().due);
            }
        }
        itimerspec when{};
        if (next != Clock::time_point::max()) {
            const auto wait = std::max(Nanos(1000), next - Clock::now());
            when.it_value.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            when.it_value.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
        }
        timerfd_settime(timer_, 0, &when, nullptr);
    }

    const int listener_;
    const int upstreamPort_;
    const Nanos oneWay_;
    const double nanosPerByte_;
    const int epoll_;
    const int timer_;
    std::map<int, std::shared_ptr<Connection>> byFd_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LISTEN_PORT UPSTREAM_PORT RTT_MS BYTES_PER_SECOND\n",
                     argv[0]);
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const int upstreamPort = std::atoi(argv[2]);
    const double rttMs = std::atof(argv[3]);
    const double rate = std::atof(argv[4]);
    if (upstreamPort <= 0 || rttMs < 0 || rate <= 0) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(listenPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto oneWay = Nanos(static_cast<int64_t>(rttMs * 1e6 / 2));
    Shaper(listener, upstreamPort, oneWay, rate).Run();
    return 0;
}
