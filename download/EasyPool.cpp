#include "download/EasyPool.h"

#include <system_error>

#include "download/DownloadHeaders.h"

namespace tunelark {

EasyPool::~EasyPool() {
    EndWarmUps();
}

void EasyPool::WarmUp(const std::string& address, const DownloadSettings& settings, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        CurlEasy easy(curl_easy_init());
        if (!easy) return;
        std::lock_guard lock(mutex_);
        try {
            warmUps_.emplace_back(&EasyPool::Warm, this, std::move(easy), address, settings);
        } catch (const std::system_error&) {
            return;  // fewer warm connections only: the runs open their own
        }
        ++warming_;
    }
}

void EasyPool::SetPatience(std::chrono::steady_clock::duration patience) {
    std::lock_guard lock(mutex_);
    patience_ = patience;
}

// A HEAD request with the download's header block, redirects followed as the probe follows
// them, so that the handle holds a connection to where the ranges will go. Its reply does not
// matter: a refused HEAD leaves the connection as open as an answered one.
void EasyPool::Warm(CurlEasy easy, const std::string& address, const DownloadSettings& settings) {
    CurlList headers = HeaderList(DownloadHeaders());
    PrepareFileRequest(easy.get(), settings, address, headers.get());
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT,
                     static_cast<long>(settings.connectTimeout.count()));
    const std::stop_token stop = warmUpsEnd_.get_token();
    StopTransfersOn(easy.get(), stop);
    static_cast<void>(curl_easy_perform(easy.get()));
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, nullptr);
    {
        std::lock_guard lock(mutex_);
        --warming_;
        if (!stop.stop_requested()) idle_.push_back(std::move(easy));
    }
    given_.notify_all();
}

CurlEasy EasyPool::Take() {
    {
        std::unique_lock lock(mutex_);
        given_.wait_for(lock, patience_, [&] { return !idle_.empty() || warming_ == 0; });
        if (!idle_.empty()) {
            CurlEasy easy = std::move(idle_.back());
            idle_.pop_back();
            return easy;
        }
    }
    return CurlEasy(curl_easy_init());
}

void EasyPool::Give(CurlEasy easy) {
    if (!easy) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(easy));
}

void EasyPool::Clear() {
    EndWarmUps();
    std::vector<CurlEasy> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(idle_);
    }
}

void EasyPool::EndWarmUps() {
    warmUpsEnd_.request_stop();
    std::vector<std::thread> warmUps;
    {
        std::lock_guard lock(mutex_);
        warmUps.swap(warmUps_);
    }
    for (std::thread& warmUp : warmUps) warmUp.join();
}

}  // namespace tunelark
