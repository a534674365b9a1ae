#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "media/HandoffQueue.h"

using media::Handed;
using media::HandoffQueue;
using media::HandoffTurn;

// A seek: what was queued and what the producer hands in from its older
// turn are dropped, and its next turn is the restart at the new position.
TEST(HandoffQueue, RestartDropsQueuedAndStaleItems) {
    HandoffQueue<int> queue(4);
    const HandoffTurn first = queue.NextTurn();
    ASSERT_EQ(first.kind, HandoffTurn::Produce);
    EXPECT_EQ(queue.Push(1, first.serial), Handed::IntoEmpty);
    EXPECT_EQ(queue.Push(2, first.serial), Handed::Queued);

    queue.Restart(5'000'000);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.Push(3, first.serial), Handed::Dropped);
    EXPECT_EQ(queue.End(first.serial), Handed::Dropped);
    EXPECT_FALSE(queue.Exhausted());

    const HandoffTurn restart = queue.NextTurn();
    ASSERT_EQ(restart.kind, HandoffTurn::Restart);
    EXPECT_EQ(restart.restartAt, 5'000'000);
    EXPECT_EQ(queue.Push(4, restart.serial), Handed::IntoEmpty);
    EXPECT_EQ(queue.End(restart.serial), Handed::Queued);
    EXPECT_FALSE(queue.Exhausted());  // 4 is still to be taken
    EXPECT_EQ(queue.Pop(), 4);
    EXPECT_TRUE(queue.Exhausted());
    EXPECT_FALSE(queue.Pop().has_value());
}

// Sound weighs what is left of it: taking part of the first chunk frees
// that much room, a used-up chunk leaves the queue.
TEST(HandoffQueue, CapacityCountsWeightAndConsumingInPlaceFreesRoom) {
    HandoffQueue<std::string> queue(6, [](const std::string& s) { return s.size(); });
    const uint64_t serial = queue.Serial();
    queue.Push("abcd", serial);
    queue.Push("efgh", serial);  // beyond the capacity: Push does not wait
    EXPECT_EQ(queue.Weight(), 8u);

    std::string taken;
    const size_t weight = queue.Consume([&](std::string& s) {
        const size_t n = std::min<size_t>(5 - taken.size(), s.size());
        taken += s.substr(0, n);
        s.erase(0, n);
        return taken.size() < 5;
    });
    EXPECT_EQ(taken, "abcde");
    EXPECT_EQ(weight, 5u);
    EXPECT_EQ(queue.Weight(), 3u);
    EXPECT_EQ(queue.Size(), 1u);

    // Room again: the producer's turn comes at once.
    EXPECT_EQ(queue.NextTurn().kind, HandoffTurn::Produce);
}

// Closing wakes both sides: a producer waiting for room and a consumer
// waiting for an item return, and nothing more is taken.
TEST(HandoffQueue, CloseWakesWaitingProducerAndConsumer) {
    HandoffQueue<int> queue(1);
    const uint64_t serial = queue.Serial();
    ASSERT_EQ(queue.PushWhenRoom(1, serial), Handed::IntoEmpty);
    Handed blocked = Handed::Queued;
    std::thread producer([&] { blocked = queue.PushWhenRoom(2, serial); });
    HandoffQueue<int> empty(1);
    std::optional<int> popped = 7;
    std::thread consumer([&] { popped = empty.WaitPop(); });
    queue.Close();
    empty.Close();
    producer.join();
    consumer.join();
    EXPECT_EQ(blocked, Handed::Dropped);
    EXPECT_FALSE(popped.has_value());
    EXPECT_EQ(queue.NextTurn().kind, HandoffTurn::Quit);
}

// A nudge ends one wait for an item, whether it came before the wait or
// during it; an item or the close ends it as well, and the item stays queued.
TEST(HandoffQueue, NudgeEndsOneWaitForAnItem) {
    using Waited = HandoffQueue<int>::Waited;
    HandoffQueue<int> queue(2);
    queue.Nudge();
    EXPECT_EQ(queue.WaitForItemOrNudge(), Waited::Nudged);

    Waited waited = Waited::Item;
    std::thread consumer([&] { waited = queue.WaitForItemOrNudge(); });
    queue.Nudge();
    consumer.join();
    EXPECT_EQ(waited, Waited::Nudged);

    ASSERT_EQ(queue.Push(5, queue.Serial()), Handed::IntoEmpty);
    EXPECT_EQ(queue.WaitForItemOrNudge(), Waited::Item);
    EXPECT_EQ(queue.Pop(), std::optional<int>(5));

    std::thread closing([&] { waited = queue.WaitForItemOrNudge(); });
    queue.Close();
    closing.join();
    EXPECT_EQ(waited, Waited::Closed);
}
