/*
 * Tests how WatermarkLayers orders and owns its layers. InsertTop puts each new layer at index 0
 * and pushes earlier ones down, and Exchange swaps two positions. Remove drops one layer by index,
 * and both Exchange and Remove reject an index outside the stack with std::out_of_range. Clone
 * builds a new stack of distinct layer objects in the same order.
 */
#include <gtest/gtest.h>

#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "layers/WatermarkLayers.h"

TEST(WatermarkLayers, NewLayersGoOnTopAndNeighboursExchange) {
    WatermarkLayers layers;
    TLayer& first = layers.InsertTop(std::make_unique<TTextLayer>(QStringList{"first"}));
    // Inserted second, so the sign layer becomes index 0 and the text layer moves to index 1.
    TLayer& second = layers.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Line));
    ASSERT_EQ(layers.Count(), 2);
    EXPECT_EQ(&layers.At(0), &second);
    EXPECT_EQ(&layers.At(1), &first);
    layers.Exchange(0, 1);
    EXPECT_EQ(&layers.At(0), &first);
    EXPECT_EQ(layers.IndexOf(&second), 1);
    // Index 2 is one past the end of a two-layer stack, so it must throw rather than swap.
    EXPECT_THROW(layers.Exchange(0, 2), std::out_of_range);
}

TEST(WatermarkLayers, RemoveDestroysTheLayerWithItsKeyframes) {
    WatermarkLayers layers;
    auto text = std::make_unique<TTextLayer>(QStringList{"a"});
    for (int i = 0; i < 3; ++i) text->AddKeyframe();
    layers.InsertTop(std::move(text));
    layers.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Ellipse));
    // Index 1 is the text layer with its three keyframes, because the ellipse sign went on top at
    // index 0.
    layers.Remove(1);
    ASSERT_EQ(layers.Count(), 1);
    EXPECT_EQ(layers.At(0).Kind(), LayerKind::Sign);
    EXPECT_THROW(layers.Remove(1), std::out_of_range);
    EXPECT_THROW(layers.Remove(-1), std::out_of_range);
    layers.Clear();
    EXPECT_TRUE(layers.IsEmpty());
}

TEST(WatermarkLayers, CloneCopiesEveryLayerInOrder) {
    WatermarkLayers layers;
    layers.InsertTop(std::make_unique<TTextLayer>(QStringList{"bottom"}));
    layers.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Rectangle));
    WatermarkLayers copy = layers.Clone();
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.At(0).Kind(), LayerKind::Sign);
    // The cast holds only because the bottom layer was inserted first as a text layer.
    EXPECT_EQ(static_cast<TTextLayer&>(copy.At(1)).Lines, QStringList{"bottom"});
    // Distinct addresses show the clone holds new objects rather than sharing the originals.
    EXPECT_NE(&copy.At(1), &layers.At(1));
}
