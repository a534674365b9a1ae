/*
 * Exercises ApplyEffects, which runs the effect chain on a frame under an EffectContext holding
 * settings, hooks and a busy flag. With the second argument true the result replaces the frame's
 * pixels in the frame's own format; with false the frame is left alone and the result goes to
 * previewSink when one is set. With marksBusy, busy stays true through the whole run, hooks and
 * sink included, and is cleared afterwards even when a hook throws. The oldFilm hook gives the
 * chain's starting picture only while OldFilm is on and only when it returns a non-empty picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>

#include "effects/ApplyEffects.h"
#include "effects/WatermarkDocument.h"

namespace {

// Channels vary with x, y and x*y so that mirror, blur and the other neighbourhood effects all
// change something; % 256 keeps each channel in range.
QImage TexturedFrame(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage frame(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x * y) % 256));
    return frame;
}

QImage FlatFrame(int w, int h, QRgb colour) {
    QImage frame(w, h, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

// What the chain makes of a picture, for comparison with the filter's result.
WorkBitmap Expected(const WorkBitmap& start, const EffectSettings& s) {
    // A fresh NoiseSource; the settings passed here never turn noise on.
    WorkBitmap e = start;
    NoiseSource noise;
    RunEffectChain(e, s, noise);
    return e;
}

class ApplyEffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every setting starts at its default, which leaves a frame unchanged.
        context.busy = false;
        context.settings = &settings;
    }
    void TearDown() override {
        context.previewSink = nullptr;
        context.busy = false;
    }

    EffectSettings settings;
    EffectContext context;
};

TEST_F(ApplyEffectsTest, AllSettingsZeroLeaveTheFrameUnchanged) {
    QImage frame = TexturedFrame(21, 13);
    const QImage before = frame.copy();
    ApplyEffects(frame, true, context);
    EXPECT_EQ(frame, before);
}

TEST_F(ApplyEffectsTest, ToFrameReplacesTheFramePixels) {
    // Brightness 255 on black gives 0 + (255 x 255 >> 8) = 254, not 255.
    settings.Brightness = 255;
    QImage black = FlatFrame(4, 3, qRgb(0, 0, 0));
    ApplyEffects(black, true, context);
    EXPECT_EQ(black, FlatFrame(4, 3, qRgb(254, 254, 254)));

    settings.Contrast = -80;
    settings.MirrorOn = 1;
    settings.Blur = 2;
    // RGB888 checks that the result is written back in the frame's own format rather than left as
    // RGB32.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        QImage frame = TexturedFrame(19, 11, format);
        const WorkBitmap want = Expected(WorkBitmap(frame), settings);
        ApplyEffects(frame, true, context);
        EXPECT_EQ(frame.format(), format);
        EXPECT_EQ(WorkBitmap(frame), want) << "format " << format;
    }
}

TEST_F(ApplyEffectsTest, PreviewLeavesTheFrameAloneAndFeedsTheSink) {
    settings.Saturation = -200;
    settings.Emboss = 1;
    QImage frame = TexturedFrame(15, 9);
    const QImage before = frame.copy();

    ApplyEffects(frame, false, context);  // no sink installed yet
    EXPECT_EQ(frame, before);

    int calls = 0;
    WorkBitmap shown;
    context.previewSink = [&](const WorkBitmap& result) {
        ++calls;
        shown = result;
    };
    ApplyEffects(frame, false, context);
    EXPECT_EQ(frame, before);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown, Expected(WorkBitmap(before), settings));

    ApplyEffects(frame, true, context);
    EXPECT_EQ(calls, 1) << "results for the frame never reach the preview";
}

TEST_F(ApplyEffectsTest, BusyFlagCoversTheRunWhenTheContextMarksIt) {
    bool busyInSink = false;
    bool busyInHook = false;
    context.previewSink = [&](const WorkBitmap&) { busyInSink = context.busy; };
    context.oldFilm = [&](const QImage& frame) {
        busyInHook = context.busy;
        return WorkBitmap(frame);
    };
    settings.OldFilm = 3;
    QImage frame = TexturedFrame(8, 8);

    // The flag must read true inside both the hook and the sink, and false again on return.
    context.marksBusy = true;
    ApplyEffects(frame, false, context);
    EXPECT_TRUE(busyInSink);
    EXPECT_TRUE(busyInHook);
    EXPECT_FALSE(context.busy);

    // A conversion's own context never touches the flag, either way.
    context.marksBusy = false;
    ApplyEffects(frame, false, context);
    EXPECT_FALSE(busyInSink);
    EXPECT_FALSE(busyInHook);
    // A busy flag set from outside survives a run without marksBusy.
    context.busy = true;
    ApplyEffects(frame, false, context);
    EXPECT_TRUE(context.busy);
}

TEST_F(ApplyEffectsTest, BusyFlagIsClearedWhenTheRunThrows) {
    context.marksBusy = true;
    // The exception passes out of ApplyEffects, yet busy still ends false.
    context.oldFilm = [](const QImage&) -> WorkBitmap { throw std::runtime_error("no clip"); };
    settings.OldFilm = 2;
    QImage frame = TexturedFrame(4, 4);
    EXPECT_THROW(ApplyEffects(frame, true, context), std::runtime_error);
    EXPECT_FALSE(context.busy);
}

TEST_F(ApplyEffectsTest, OldFilmPictureIsTheStartOnlyWhenOldFilmIsOn) {
    // A flat old-film picture unlike the frame.
    const WorkBitmap oldFilm = [] {
        WorkBitmap o(6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                // Bytes are blue, green, red: the 200 ends up as the 88 in the expected qRgb
                // below.
                uint8_t* p = o.Row(y) + x * 3;
                p[0] = 200;
                p[1] = 50;
                p[2] = 10;
            }
        return o;
    }();
    int calls = 0;
    QImage seen;
    context.oldFilm = [&](const QImage& frame) {
        ++calls;
        seen = frame.copy();
        return oldFilm;
    };
    QImage frame = TexturedFrame(6, 5);
    const QImage before = frame.copy();

    // Brightness alone leaves OldFilm off, so the hook must not be called.
    settings.Brightness = 10;
    ApplyEffects(frame, true, context);
    EXPECT_EQ(calls, 0);

    frame = before.copy();
    settings = {};
    settings.OldFilm = 10;
    ApplyEffects(frame, true, context);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, before);
    // The chain ran on the old-film picture and ended with its fade (a = 5).
    EXPECT_EQ(frame, FlatFrame(6, 5, qRgb(85, 85, 88)));
}

TEST_F(ApplyEffectsTest, WithoutAnOldFilmPictureTheFrameIsFadedItself) {
    settings.OldFilm = 10;
    QImage frame = TexturedFrame(9, 7);
    const WorkBitmap want = Expected(WorkBitmap(frame), settings);
    ApplyEffects(frame, true, context);  // no hook installed
    EXPECT_EQ(WorkBitmap(frame), want);

    // A hook that has no picture to give leaves the start to the frame too.
    context.oldFilm = [](const QImage&) { return WorkBitmap(); };
    frame = TexturedFrame(9, 7);
    ApplyEffects(frame, true, context);
    EXPECT_EQ(WorkBitmap(frame), want);
}

TEST_F(ApplyEffectsTest, ADocumentsContextFiltersWithItsLiveSettingsAndMarksBusy) {
    // The user-interface thread's context, as the main window makes it.
    WatermarkDocument document;
    EffectContext live;
    live.settings = &document.Effects();
    live.marksBusy = true;

    bool busyInSink = false;
    WorkBitmap shown;
    live.previewSink = [&](const WorkBitmap& result) {
        busyInSink = live.busy;
        shown = result;
    };
    // Brightness -255 on white gives 255 - (255 x 255 >> 8) = 1.
    document.Effects().Brightness = -255;
    QImage white = FlatFrame(3, 2, qRgb(255, 255, 255));
    ApplyEffects(white, false, live);
    EXPECT_TRUE(busyInSink);
    EXPECT_EQ(shown, WorkBitmap(FlatFrame(3, 2, qRgb(1, 1, 1))));
    EXPECT_FALSE(live.busy);
}

TEST_F(ApplyEffectsTest, NullFrameIsHarmless) {
    settings.Blur = 5;
    settings.Noise = 30;
    QImage none;
    // A null frame with blur and noise set comes back null, with no exception.
    ApplyEffects(none, true, context);
    EXPECT_TRUE(none.isNull());
}

}  // namespace
