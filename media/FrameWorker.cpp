#include "media/FrameWorker.h"

#include <utility>

namespace tunelark {

FrameWorker::FrameWorker(std::function<void(const AVFrame&)> consume)
    : consume_(std::move(consume)), thread_([this] { Run(); }) {}

FrameWorker::~FrameWorker() {
    {
        std::lock_guard lock(mutex_);
        dropping_ = true;
    }
    Finish();
}

void FrameWorker::Add(const AVFrame& frame) {
    ffmpeg::Frame copy(av_frame_clone(&frame));
    if (!copy) {  // no memory for a reference: measure it here rather than lose it
        Finish();
        consume_(frame);
        return;
    }
    std::unique_lock lock(mutex_);
    if (queue_.size() >= kMostQueued) {
        // A full queue waits until half of it is free rather than for each frame taken.
        changed_.wait(lock, [this] { return queue_.size() <= kMostQueued / 2 || closed_; });
    }
    if (closed_) {
        lock.unlock();
        consume_(frame);
        return;
    }
    queue_.push_back(std::move(copy));
    // Only a consumer that ran dry waits for a frame. Waking each side only when there is a
    // batch for it keeps the two threads from trading a wake-up per frame.
    if (queue_.size() == 1) changed_.notify_all();
}

void FrameWorker::Finish() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FrameWorker::Run() {
    for (;;) {
        ffmpeg::Frame frame;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
            if (queue_.empty() || dropping_) {
                queue_.clear();
                return;
            }
            frame = std::move(queue_.front());
            queue_.pop_front();
            if (queue_.size() == kMostQueued / 2) changed_.notify_all();
        }
        consume_(*frame);
    }
}

}  // namespace tunelark
