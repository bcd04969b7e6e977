#pragma once

#include <pthread.h>

#include <memory>

namespace tunelark {

// One T for each thread that asks, made at its first ask and destroyed when the thread ends.
//
// A thread_local with a destructor would do the same, but registering its destructor takes the
// dynamic loader's lock, which a dlopen on another thread holds while it loads: the media
// check's module brings some 130 libraries, so a download's threads that met their first
// converter or connection cache then waited tens of milliseconds for it. The thread's pointer is
// trivial, and a thread-specific key, which takes no such lock, ends the object with the thread
// (the main thread's stays until the process ends). Here at the bottom layer so that the text
// conversions can use it too.
template <typename T>
T& PerThread() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, [](void* mine) { std::unique_ptr<T>(static_cast<T*>(mine)); });
        return made;
    }();
    thread_local T* mine = nullptr;
    if (mine == nullptr) {
        auto made = std::make_unique<T>();
        pthread_setspecific(key, made.get());
        mine = made.release();
    }
    return *mine;
}

}  // namespace tunelark
