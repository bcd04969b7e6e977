#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "media/FfmpegHandles.h"

namespace tunelark {

// Hands decoded frames to a consumer running on a thread of its own, through a short queue, so
// that a costly measurement (true peak) runs beside the decoding instead of after it. The
// frames are references to the decoder's buffers, not copies; the queue bounds how many are held.
class FrameWorker final {
public:
    explicit FrameWorker(std::function<void(const AVFrame&)> consume);
    // Drops what is still queued and ends the thread.
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // Queues the frame, waiting while the queue is full (the consumer is behind).
    void Add(const AVFrame& frame);
    // Waits until every queued frame is consumed and ends the thread.
    void Finish();

private:
    // The consumer is woken for a batch, not for each frame: on two cores a wake-up per frame
    // cost more than the measurement it handed over.
    static constexpr size_t kBatch = 16;
    static constexpr size_t kMostQueued = 64;
    void Run();

    std::function<void(const AVFrame&)> consume_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ffmpeg::Frame> queue_;
    bool closed_ = false;
    bool dropping_ = false;
    bool producerWaiting_ = false;
    std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace tunelark
