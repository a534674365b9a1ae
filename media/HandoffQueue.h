#pragma once
// The bounded queue that hands decoded work from a producing thread to a
// consuming one: a conversion's decoding thread to its drawing thread, and
// the player's picture and sound threads to the screen and the sound
// device.
//
// The queue is full at its capacity, counted in the items' weight (one
// each unless a weigh function says otherwise, e.g. samples of sound). A
// restart (a seek) drops what is queued and starts a new serial number:
// the producer works in turns, each under the serial it was given, and what
// it hands in under an older one is dropped, since the consumer has moved
// on. Close ends the hand-off: waiting stops on both sides and nothing more
// is taken.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace media {

// What the producer is to do next.
struct HandoffTurn {
    enum Kind { Produce, Restart, Quit } kind = Quit;
    uint64_t serial = 0;    // what this turn makes is handed in under it
    int64_t restartAt = 0;  // Restart: where the consumer wants the items to begin
};

// How a hand-in went: dropped (stale or closed), queued, or queued into an
// empty queue (a consumer waiting for the first item may want waking).
enum class Handed { Dropped, Queued, IntoEmpty };

template <typename T>
class HandoffQueue {
  public:
    using Weigh = std::function<size_t(const T&)>;

    explicit HandoffQueue(size_t capacity, Weigh weigh = {})
        : capacity_(capacity), weigh_(std::move(weigh)) {}
    HandoffQueue(const HandoffQueue&) = delete;
    HandoffQueue& operator=(const HandoffQueue&) = delete;

    // For a producer that learns its rate on opening, before it starts.
    void SetCapacity(size_t capacity) {
        {
            std::lock_guard lock(mutex_);
            capacity_ = capacity;
        }
        room_.notify_all();
    }

    // Producer side.

    // Waits until there is room (and the items have not ended), a restart
    // was asked for, or the queue is closed.
    HandoffTurn NextTurn() {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return closed_ || restartPending_ || (!ended_ && !Full()); });
        if (closed_) return {};
        if (restartPending_) {
            restartPending_ = false;
            return {HandoffTurn::Restart, serial_, restartAt_};
        }
        return {HandoffTurn::Produce, serial_, 0};
    }
    // The serial number now, for a producer that never restarts.
    uint64_t Serial() const {
        std::lock_guard lock(mutex_);
        return serial_;
    }
    // Adds an item made under `serial` without waiting for room.
    Handed Push(T item, uint64_t serial) {
        std::unique_lock lock(mutex_);
        return Add(std::move(item), serial);
    }
    // Waits for room first.
    Handed PushWhenRoom(T item, uint64_t serial) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return closed_ || serial != serial_ || !Full(); });
        return Add(std::move(item), serial);
    }
    // Nothing more comes until the next restart.
    Handed End(uint64_t serial) {
        std::lock_guard lock(mutex_);
        if (closed_ || serial != serial_) return Handed::Dropped;
        ended_ = true;
        ready_.notify_all();
        return items_.empty() ? Handed::IntoEmpty : Handed::Queued;
    }

    // Consumer side.

    // The first item, if there is one.
    std::optional<T> Pop() {
        std::unique_lock lock(mutex_);
        return Take(lock);
    }
    // Waits for an item; nothing once the queue is closed and empty.
    std::optional<T> WaitPop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
        return Take(lock);
    }
    // Waits up to `timeout` for an item or the end; true when an item is queued.
    bool WaitForItem(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, timeout, [this] {
            return closed_ || !items_.empty() || (ended_ && !restartPending_);
        });
        return !items_.empty();
    }
    // How WaitForItemOrNudge ended.
    enum class Waited { Item, Nudged, Closed };
    // Waits for an item, a Nudge or the close, whichever comes first; a
    // nudge is taken by the wait it ends (or the next one).
    Waited WaitForItemOrNudge() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !items_.empty() || nudged_; });
        nudged_ = false;
        if (!items_.empty()) return Waited::Item;
        return closed_ ? Waited::Closed : Waited::Nudged;
    }
    // Wakes the consumer waiting in WaitForItemOrNudge without an item: for
    // a consumer that waits on this queue but has other reasons to act.
    void Nudge() {
        {
            std::lock_guard lock(mutex_);
            nudged_ = true;
        }
        ready_.notify_all();
    }
    // Uses the items in place, in order: `use(item)` takes what it wants of
    // the first item and returns whether it wants more; an item whose
    // weight has come to 0 leaves the queue. Returns the weight taken.
    template <typename Use>
    size_t Consume(Use use) {
        size_t taken = 0;
        {
            std::lock_guard lock(mutex_);
            while (!items_.empty()) {
                T& item = items_.front();
                const size_t before = WeightOf(item);
                const bool more = use(item);
                const size_t after = WeightOf(item);
                taken += before - after;
                weight_ -= std::min(weight_, before - after);
                if (after == 0) items_.pop_front();
                if (!more) break;
            }
        }
        if (taken) room_.notify_all();
        return taken;
    }
    // Reads the queued items under the lock: `read(items)` with the items
    // as a const std::deque.
    template <typename Read>
    auto Inspect(Read read) const {
        std::lock_guard lock(mutex_);
        return read(std::as_const(items_));
    }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    size_t Weight() const {
        std::lock_guard lock(mutex_);
        return weight_;
    }
    // Nothing queued and nothing more to come until the next restart.
    bool Exhausted() const {
        std::lock_guard lock(mutex_);
        return items_.empty() && ended_ && !restartPending_;
    }

    // Drops the queued items and asks the producer to go on from `at`.
    void Restart(int64_t at) {
        {
            std::lock_guard lock(mutex_);
            items_.clear();
            weight_ = 0;
            ++serial_;
            restartPending_ = true;
            restartAt_ = at;
            ended_ = false;
        }
        room_.notify_all();
    }
    void Close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        room_.notify_all();
        ready_.notify_all();
    }

  private:
    size_t WeightOf(const T& item) const { return weigh_ ? weigh_(item) : 1; }
    bool Full() const { return weight_ >= capacity_; }

    Handed Add(T item, uint64_t serial) {
        if (closed_ || serial != serial_) return Handed::Dropped;
        const bool wasEmpty = items_.empty();
        weight_ += WeightOf(item);
        items_.push_back(std::move(item));
        ready_.notify_all();
        return wasEmpty ? Handed::IntoEmpty : Handed::Queued;
    }

    std::optional<T> Take(std::unique_lock<std::mutex>& lock) {
        if (items_.empty()) return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        weight_ -= std::min(weight_, WeightOf(*item));
        lock.unlock();
        room_.notify_all();
        return item;
    }

    mutable std::mutex mutex_;
    std::condition_variable room_;   // the producer waits for room or a restart
    std::condition_variable ready_;  // the consumer waits for an item
    std::deque<T> items_;
    size_t capacity_;
    Weigh weigh_;
    size_t weight_ = 0;
    uint64_t serial_ = 0;
    bool restartPending_ = false;
    int64_t restartAt_ = 0;
    bool ended_ = false;
    bool nudged_ = false;
    bool closed_ = false;
};

}  // namespace media
