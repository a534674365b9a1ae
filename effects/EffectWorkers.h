#pragma once
// A small, fixed set of threads that run one job on all of them at once: the
// effect chain's bands. The threads are made when the set is made and live
// until it goes, so no thread is started per frame.
//
// Linux threads start with the scheduling policy and nice value of the
// thread that creates them, so a set made by the thread that runs the chain
// works at that thread's priority: a conversion's worker sets the chosen
// priority on itself (ApplyThreadPriority) before it draws its first frame,
// and its effect context makes the set on that first frame.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class EffectWorkers {
  public:
    // `count` lanes in all (at least 1): the calling thread of Run and
    // count - 1 threads of the set.
    explicit EffectWorkers(int count);
    ~EffectWorkers();
    EffectWorkers(const EffectWorkers&) = delete;
    EffectWorkers& operator=(const EffectWorkers&) = delete;

    int Count() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs job(lane) for every lane 0 .. Count() - 1 at once, lane 0 on the
    // calling thread, and returns when all are done. The job must not throw.
    void Run(const std::function<void(int lane)>& job);

  private:
    void Work(int lane);

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    uint64_t round_ = 0;
    int running_ = 0;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};
