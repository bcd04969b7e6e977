/*
 * Runs a consumer on a thread of its own over batches of cloned frame references: Add clones and
 * queues under the mutex, Run swaps out the whole queue and consumes it unlocked, and Finish or
 * the destructor sets closed_ and joins. Once closed, frames go straight to the consumer on the
 * caller's thread.
 */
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
    // Finish joins the thread first, so the consumer never runs on two threads at once.
    if (!copy) {  // no memory for a reference: measure it here rather than lose it
        Finish();
        consume_(frame);
        return;
    }
    std::unique_lock lock(mutex_);
    if (queue_.size() >= kMostQueued) {
        producerWaiting_ = true;
        changed_.wait(lock, [this] { return queue_.size() < kMostQueued || closed_; });
        producerWaiting_ = false;
    }
    if (closed_) {
        lock.unlock();
        consume_(frame);
        return;
    }
    queue_.push_back(std::move(copy));
    // Only the step to exactly kBatch wakes the consumer, whose wait needs at least kBatch or a
    // close.
    if (queue_.size() == kBatch) changed_.notify_all();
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
    std::deque<ffmpeg::Frame> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return queue_.size() >= kBatch || closed_; });
            // A close without dropping_ still hands over the last, partial batch.
            if (dropping_ || queue_.empty()) {
                queue_.clear();
                return;  // closed: nothing more will come
            }
            batch.swap(queue_);
            if (producerWaiting_) changed_.notify_all();
        }
        for (const ffmpeg::Frame& frame : batch) consume_(*frame);
        batch.clear();
    }
}

}  // namespace tunelark
