/*
 * Drives a text or shape layer only through its TLayer base. It checks that sorting keys, setting
 * and reading key times, removing keys, and reaching State's Time and SelectedKeyIndex all work
 * without knowing the layer kind. Keys are told apart by the PosX each was given.
 */
#include <gtest/gtest.h>

#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

// Adds a key at `time` marked by its PosX, so its identity survives sorting.
void AddMarkedKey(TTextLayer& layer, int64_t time, double mark) {
    layer.State.Time = time;
    layer.State.PosX = mark;
    layer.AddKeyframe();
}

std::vector<double> Marks(const TTextLayer& layer) {
    std::vector<double> marks;
    for (const auto& key : layer.Keyframes) marks.push_back(key->PosX);
    return marks;
}

TEST(KeyAccess, SortIsStableForKeysOfEqualTime) {
    TTextLayer layer({"Keys"});
    AddMarkedKey(layer, 3'000'000, 1);
    AddMarkedKey(layer, 1'000'000, 2);
    AddMarkedKey(layer, 3'000'000, 3);
    AddMarkedKey(layer, 1'000'000, 4);
    TLayer& kindFree = layer;
    // Sorting by time keeps keys of equal time in the order they were added: marks 1 to 4 at 3, 1,
    // 3 and 1 s come out 2, 4, 1, 3.
    kindFree.SortKeys();
    EXPECT_EQ(Marks(layer), (std::vector<double>{2, 4, 1, 3}));
    // Index 0 now holds mark 2; moved to 5 s, it sorts last.
    kindFree.SetKeyTime(0, 5'000'000);
    kindFree.SortKeys();
    EXPECT_EQ(Marks(layer), (std::vector<double>{4, 1, 3, 2}));
    EXPECT_EQ(kindFree.KeyTime(3), 5'000'000);
}

TEST(KeyAccess, RemovingTheLastAddedKeyForgetsIt) {
    TTextLayer layer({"Keys"});
    AddMarkedKey(layer, 0, 1);
    AddMarkedKey(layer, 2'000'000, 2);
    TLayer& kindFree = layer;

    // LastKeyframe keeps pointing at the key added last, which is now at index 0.
    kindFree.RemoveKey(0);  // not the last added one
    ASSERT_EQ(layer.Keyframes.size(), 1u);
    EXPECT_EQ(layer.LastKeyframe, layer.Keyframes[0].get());

    kindFree.RemoveKey(5);  // out of range: nothing
    EXPECT_EQ(kindFree.KeyframeCount(), 1u);

    // Removing the key LastKeyframe points at resets it to null.
    kindFree.RemoveKey(0);
    EXPECT_EQ(kindFree.KeyframeCount(), 0u);
    EXPECT_EQ(layer.LastKeyframe, nullptr);
}

TEST(KeyAccess, StateTimeAndSelectedKeyReachTheRecordOfEveryKind) {
    TSignLayer sign(TShapeKind::Line);
    TLayer& kindFree = sign;
    kindFree.SetStateTime(1'200'000);
    kindFree.SetSelectedKeyIndex(2);
    EXPECT_EQ(sign.State.Time, 1'200'000);
    EXPECT_EQ(sign.State.SelectedKeyIndex, 2);
    EXPECT_EQ(kindFree.StateTime(), 1'200'000);
    EXPECT_EQ(kindFree.SelectedKeyIndex(), 2);
}

}  // namespace
