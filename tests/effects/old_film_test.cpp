/*
 * Checks the old-film effect from its pixel arithmetic up to the effect chain. MultiplyGrain is
 * tested alone first. Single TOLDLine scratches are then followed as they move, age and die, and
 * an OldFilm object is run over many frames while it keeps a set number of scratches. The grain
 * tests open the shipped clip and compare MakeOldFilmPicture with pictures decoded separately from
 * the same file, including its wrap back to the start and RewindClip. The last test installs the
 * hook into an EffectContext and runs ApplyEffects on a coloured frame.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "effects/OldFilm.h"
#include "layers/pixel/PixelOps.h"
#include "media/Decoder.h"

namespace {

// Built from a compile-time source directory, so the tests that open it need the assets folder in
// place.
const QString kClip = QStringLiteral(TESSALY_SOURCE_DIR "/assets/Data/oldfilm.dat");

// A uniform frame makes every pixel's expected output the same function of one colour, so whole
// pictures can be checked byte by byte.
QImage Flat(int w, int h, QRgb colour) {
    QImage frame(w, h, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

}  // namespace

// Every row fits t + floor(t * (s - 255) / 256): s = 255 leaves the grain t unchanged, and s = 0
// or t = 0 gives 0.
TEST(OldFilm, MultiplyOfPictureAndGrain) {
    const struct {
        int s, t, out;
    } cases[] = {
        {255, 200, 200},                   // white takes the grain as it is
        {0, 200, 0},                       // 200 + floor(-51000 / 256) = 200 - 200
        {128, 128, 64},                    // s' = 64: 128 + floor(-16320 / 256)
        {100, 0, 0},     {200, 255, 200},  // 255 + floor(255 * -55 / 256) = 255 - 55
    };
    for (const auto& c : cases) EXPECT_EQ(MultiplyGrain(c.s, c.t), c.out) << c.s << "," << c.t;
}

// The picture is 8 by 3 pixels with every byte 200. The scratch at X 5 with Drift -1 should move
// one column left per draw, leave the picture after column 0, and be flagged Dead on its tenth
// draw.
TEST(OldFilm, ScratchesDriftAgeAndDie) {
    WorkBitmap picture(8, 3);
    std::memset(picture.Bits(), 200, static_cast<size_t>(picture.Stride()) * 3);
    TOLDLine line;
    line.X = 5;
    line.Drift = -1.0;
    line.Life = 10;
    std::vector<int> drawnAt;
    for (int frame = 0; frame < 10; ++frame) {
        // Drawing on a fresh copy each frame keeps earlier scratch positions out of the scan. Only
        // the bottom row's first byte of each 3-byte pixel is searched, and -1 means no column
        // went black.
        WorkBitmap a = picture;
        line.Draw(a);
        int at = -1;
        for (int x = 0; x < 8; ++x)
            if (a.Row(2)[x * 3] == 0) at = x;
        drawnAt.push_back(at);
        EXPECT_EQ(line.Dead, frame == 9 ? 1 : 0);
    }
    EXPECT_EQ(drawnAt, (std::vector<int>{5, 4, 3, 2, 1, 0, -1, -1, -1, -1}));

    // The fixed seed makes the 200 draws repeat from run to run; the 1e-12 allows a floating-point
    // drift that lands just above 0.8.
    NoiseSource random(7);
    for (int i = 0; i < 200; ++i) {
        const TOLDLine s = OldFilm::NewScratch(640, random);
        EXPECT_GE(s.Life, 10);
        EXPECT_LE(s.Life, 99);
        EXPECT_GE(s.X, 0);
        EXPECT_LT(s.X, 640);
        EXPECT_GE(s.Drift, -1.0);
        EXPECT_LE(s.Drift, 0.8 + 1e-12);
    }
}

// 150 frames outlast the longest life of 99, so scratches die and are replaced while the count
// must stay 3. With no clip open, a byte can only be the grey 120 or a scratch's 0. At most one
// 3-byte pixel per row per scratch is dark: 3 x 48 x 3 = 432.
TEST(OldFilm, KeepsItsNumberOfScratchesAndBreaksThemIntoSpecks) {
    OldFilm film;
    film.SeedRandom(1);
    film.RebuildScratches(3, 64);
    const QImage frame = Flat(64, 48, qRgb(120, 120, 120));
    for (int n = 0; n < 150; ++n) {
        const WorkBitmap o = film.MakeOldFilmPicture(frame);
        ASSERT_EQ(o.Width(), 64);
        EXPECT_EQ(film.ScratchCount(), 3);
        // Without a clip only the scratches change the picture: dark
        // columns, with restored specks in them.
        int dark = 0;
        for (int i = 0; i < o.Stride() * o.Height(); ++i) {
            EXPECT_TRUE(o.Bits()[i] == 0 || o.Bits()[i] == 120);
            dark += o.Bits()[i] == 0;
        }
        EXPECT_LE(dark, 3 * 48 * 3);
    }
}

// With no scratches, the output is grain alone multiplied over the flat colour. qRgb(90, 160, 230)
// is stored blue first, hence bgr {230, 160, 90} indexed by i % 3.
TEST(OldFilm, GrainIsTheClipMultipliedOverTheFrame) {
    OldFilm film;
    ASSERT_TRUE(film.OpenClip(kClip));
    film.RebuildScratches(0, 40);
    const QImage frame = Flat(40, 30, qRgb(90, 160, 230));
    const WorkBitmap o = film.MakeOldFilmPicture(frame);

    // The same grain read independently: the second picture of the clip.
    Decoder clip;
    ASSERT_TRUE(clip.Open(kClip));
    ASSERT_TRUE(clip.DecodeNextFrame());
    ASSERT_TRUE(clip.DecodeNextFrame());
    WorkBitmap t(40, 30);
    // The reference grain is resized to the frame's 40 by 30 with SmoothResize, and the check
    // demands exact equality, so the effect has to scale its grain the same way.
    SmoothResize(WorkBitmap(clip.CopyFrame()), t);
    const uint8_t bgr[3] = {230, 160, 90};
    for (int y = 0; y < 30; ++y)
        for (int i = 0; i < 40 * 3; ++i)
            ASSERT_EQ(o.Row(y)[i], MultiplyGrain(bgr[i % 3], t.Row(y)[i])) << y << "," << i;
}

// On a white frame MultiplyGrain(255, t) = t, so each output is the grain picture itself. Two
// outputs therefore match only when they came from the same place in the clip.
TEST(OldFilm, ClipStartsAgainAtItsEnd) {
    OldFilm film;
    ASSERT_TRUE(film.OpenClip(kClip));
    const QImage frame = Flat(16, 12, qRgb(255, 255, 255));
    const WorkBitmap first = film.MakeOldFilmPicture(frame);
    // 72 pictures, two a frame: the 37th frame starts the clip again.
    for (int n = 1; n < 36; ++n) film.MakeOldFilmPicture(frame);
    const WorkBitmap again = film.MakeOldFilmPicture(frame);
    EXPECT_EQ(again, first);
    // RewindClip sends the next picture back to the clip's start, so the next output matches the
    // first one again.
    film.RewindClip();
    EXPECT_EQ(film.MakeOldFilmPicture(frame), first);
    // A path that does not exist makes OpenClip report failure.
    EXPECT_FALSE(OldFilm().OpenClip("/nonexistent/oldfilm.dat"));
}

// With OldFilm 10 the chain desaturates. Under the saturate arithmetic with a = 5, red 250 keeps
// (5 x 250) >> 8 = 4 of its own value and green 40 keeps 0, so the channels end within 5 of each
// other.
TEST(OldFilm, HookStartsTheChainAndTheColourDrains) {
    EffectSettings settings;
    settings.OldFilm = 10;
    EffectContext context;
    context.settings = &settings;
    OldFilm film;
    InstallOldFilmHook(context, film);
    film.RebuildScratches(0, 32);
    QImage frame = Flat(32, 24, qRgb(250, 40, 40));
    ApplyEffects(frame, true, context);
    // Saturation a = 5: nearly grey.
    const QRgb p = frame.pixel(10, 10);
    EXPECT_LE(std::abs(qRed(p) - qGreen(p)), 5);
    EXPECT_LE(std::abs(qRed(p) - qBlue(p)), 5);
}
