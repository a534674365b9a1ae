/*
 * Tests RunFramePass, which draws the enabled watermark layers onto a frame and then runs the
 * effect chain over the result. BoxLayer is a test layer that paints one box and records the time
 * and output flag it was given. The fixture points the EffectContext at its own settings, so a
 * test changes settings directly before each pass. The tests cover stacking order, skipping
 * disabled layers, the player path dropping effects while the context is busy, and effects acting
 * on what the layers drew.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "effects/FramePass.h"

namespace {

// A layer that fills a box with one colour and remembers the times it was
// asked to draw at.
class BoxLayer : public KeyframedLayer<TMySign_LAYER> {
  public:
    BoxLayer(QRect box, QRgb colour)
        : KeyframedLayer(LayerKind::Sign), box_(box), colour_(colour) {}
    // Records its arguments before painting, so a test can check what RunFramePass passed in.
    void Render(QImage& frame, uint8_t forOutput, int64_t time) override {
        times.push_back(time);
        lastForOutput = forOutput;
        QPainter(&frame).fillRect(box_, QColor::fromRgb(colour_));
    }
    // Copies the whole layer, the recorded times and output flag included.
    std::unique_ptr<TLayer> Clone() const override { return std::make_unique<BoxLayer>(*this); }

    std::vector<int64_t> times;
    uint8_t lastForOutput = 0;

  private:
    QRect box_;
    QRgb colour_;
};

// An 8 by 4 black frame; each test builds a fresh one, so nothing carries over between passes.
QImage BlankFrame() {
    QImage frame(8, 4, QImage::Format_RGB32);
    frame.fill(qRgb(0, 0, 0));
    return frame;
}

struct FramePassTest : ::testing::Test {
    // The context keeps only a pointer, so later changes to settings are seen by every
    // RunFramePass call in the test.
    FramePassTest() { context.settings = &settings; }
    EffectSettings settings;
    EffectContext context;
};

}  // namespace

TEST_F(FramePassTest, LayerNearerTheTopCoversTheOthers) {
    WatermarkLayers layers;
    // InsertTop returns the stored layer; the cast holds because a BoxLayer was inserted.
    auto& bottom = static_cast<BoxLayer&>(
        layers.InsertTop(std::make_unique<BoxLayer>(QRect(0, 0, 6, 4), qRgb(255, 0, 0))));
    auto& top = static_cast<BoxLayer&>(
        layers.InsertTop(std::make_unique<BoxLayer>(QRect(2, 0, 6, 4), qRgb(0, 0, 255))));
    QImage frame = BlankFrame();
    RunFramePass(frame, 1234, layers, context, FramePassPath::Encoder);
    EXPECT_EQ(frame.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(3, 1), qRgb(0, 0, 255));  // overlap: index 0 drawn last
    EXPECT_EQ(bottom.times, std::vector<int64_t>{1234});
    // The encoder path draws with forOutput set to 1.
    EXPECT_EQ(top.lastForOutput, 1);
    EXPECT_EQ(frame.size(), QSize(8, 4));
}

TEST_F(FramePassTest, DisabledLayerIsNotAskedToDraw) {
    WatermarkLayers layers;
    auto& layer = static_cast<BoxLayer&>(
        layers.InsertTop(std::make_unique<BoxLayer>(QRect(0, 0, 8, 4), qRgb(9, 9, 9))));
    layer.Enabled = 0;
    QImage frame = BlankFrame();
    RunFramePass(frame, 5, layers, context, FramePassPath::Player);
    EXPECT_TRUE(layer.times.empty());
    EXPECT_EQ(frame, BlankFrame());
}

TEST_F(FramePassTest, PlayerSkipsEffectsWhileTheFilterIsBusyEncoderNever) {
    WatermarkLayers layers;
    layers.InsertTop(std::make_unique<BoxLayer>(QRect(0, 0, 1, 4), qRgb(255, 255, 255)));
    settings.MirrorOn = 1;

    for (FramePassPath path : {FramePassPath::Player, FramePassPath::Encoder}) {
        for (bool busy : {false, true}) {
            context.busy = busy;
            QImage frame = BlankFrame();
            RunFramePass(frame, 0, layers, context, path);
            // The encoder always applies effects; the player applies them only when the context is
            // not busy.
            const bool effectsRan = path == FramePassPath::Encoder || !busy;
            // The white column is drawn at the left and mirrored to the right.
            EXPECT_EQ(frame.pixel(7, 2) == qRgb(255, 255, 255), effectsRan);
            EXPECT_EQ(frame.pixel(0, 2) == qRgb(255, 255, 255), !effectsRan);
        }
    }
    context.busy = false;
}

TEST_F(FramePassTest, EmptyWatermarkLeavesTheFrameToTheEffects) {
    WatermarkLayers layers;
    // With no layers, only the effect acts: flipping moves row 0 of the 4-row frame to row 3.
    settings.FlipOn = 1;
    QImage frame = BlankFrame();
    frame.setPixel(3, 0, qRgb(10, 20, 30));
    RunFramePass(frame, 0, layers, context, FramePassPath::Encoder);
    EXPECT_EQ(frame.pixel(3, 3), qRgb(10, 20, 30));
    EXPECT_EQ(frame.pixel(3, 0), qRgb(0, 0, 0));
}
