/*
 * Runs one job on the calling thread and count - 1 threads that last for the set's lifetime,
 * coordinated through one mutex and two condition variables.
 */
#include "effects/EffectWorkers.h"

EffectWorkers::EffectWorkers(int count) {
    for (int lane = 1; lane < count; ++lane) threads_.emplace_back([this, lane] { Work(lane); });
}

EffectWorkers::~EffectWorkers() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void EffectWorkers::Run(const std::function<void(int)>& job) {
    if (threads_.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        // A new round number wakes each worker once; running_ counts only the threads, because
        // lane 0 runs here.
        ++round_;
        running_ = static_cast<int>(threads_.size());
    }
    start_.notify_all();
    job(0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
}

void EffectWorkers::Work(int lane) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        start_.wait(lock, [&] { return quit_ || round_ != seen; });
        if (quit_) return;
        seen = round_;
        const std::function<void(int)>* job = job_;
        // The lock is released while the job runs, so the lanes work in parallel.
        lock.unlock();
        (*job)(lane);
        lock.lock();
        if (--running_ == 0) finished_.notify_one();
    }
}
