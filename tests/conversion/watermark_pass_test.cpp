// The parts a watermark reports as changed hold every pixel it draws, for
// each kind of layer and the placements that can be told; the others and
// any effect report the whole frame. With effects, the two halves of the
// pass over a picture kept in YUV give the whole pass's pictures.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>
#include <random>

#include "conversion/WatermarkPass.h"
#include "conversion/WatermarkTemplate.h"
#include "effects/OldFilm.h"
#include "media/RegionPass.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

LoadedTemplate Load(const QString& layers, const QString& effects = {}) {
    const QString json = R"({"format": "tessaly-watermark", "version": 1, "effects": {)" + effects +
                         R"(}, "layers": [)" + layers + "]}";
    QString error;
    std::optional<LoadedTemplate> t =
        WatermarkTemplateFromJson(json.toUtf8(), QDir::temp(), &error);
    EXPECT_TRUE(t) << error.toStdString();
    return t ? std::move(*t) : LoadedTemplate{};
}

// The box around every pixel the hook changed on a patterned frame.
QRect Changed(const QImage& before, const QImage& after) {
    QRect box;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

QImage Pattern() {
    QImage frame(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return frame;
}

}  // namespace

TEST(WatermarkPass, ReportedPartsHoldEveryDrawnPixel) {
    OldFilm film;
    const char* cases[] = {
        // Text with shadow and outline, plain and bold italic.
        R"({"kind": "text", "Lines": ["Tessaly Wg", "second line"], "state": {"PosX": 0.3,
            "PosY": 0.4, "FontSize": 40, "ShadowEnabled": 1, "ShadowDistance": 6,
            "StrokeEnabled": 1, "StrokeWidth": 3, "Italic": 1, "Bold": 1}})",
        R"({"kind": "text", "Lines": ["jgq|(["], "state": {"PosX": 0.9, "PosY": 0.95,
            "FontSize": 60, "ShadowEnabled": 1, "ShadowDistance": -8}})",
        // Turned text, and text on an ellipse.
        R"({"kind": "text", "Lines": ["turned"], "state": {"PosX": 0.5, "PosY": 0.5,
            "FontSize": 48, "Angle": 30}})",
        R"({"kind": "text", "Lines": ["round and round"], "state": {"PosX": 0.5, "PosY": 0.5,
            "FontSize": 30, "CircleEnabled": 1, "CircleRadiusX": 120, "CircleRadiusY": 80,
            "ShadowEnabled": 1, "ShadowDistance": 4}})",
        // Shapes: a thick line with an arrow head, a filled rectangle.
        R"({"kind": "shape", "ShapeKind": 0, "state": {"Points": [[50, 50], [300, 200]],
            "LineWidth": 9, "ArrowHead": 1, "ArrowSize": 30}})",
        R"({"kind": "shape", "ShapeKind": 2, "state": {"Points": [[400, 100], [600, 330]],
            "Filled": 1, "LineWidth": 5}})",
    };
    // Pictures: plain and turned, with alpha.
    QImage logo(120, 60, QImage::Format_ARGB32);
    logo.fill(qRgba(200, 30, 30, 180));
    const QString logoPath = QDir::temp().filePath("tessaly-pass-logo.png");
    ASSERT_TRUE(logo.save(logoPath));
    const QString pictures[] = {
        QStringLiteral(
            R"({"kind": "image", "FileName": "%1", "state": {"PosX": 0.2, "PosY": 0.7}})")
            .arg(logoPath),
        QStringLiteral(R"({"kind": "image", "FileName": "%1", "state": {"PosX": 0.8, "PosY": 0.2,
            "Angle": 35, "BlendMode": 1}})")
            .arg(logoPath),
    };
    QStringList all;
    for (const char* c : cases) all << c;
    for (const QString& p : pictures) all << p;
    for (const QString& layer : all) {
        SCOPED_TRACE(layer.toStdString());
        LoadedTemplate t = Load(layer);
        const WatermarkHook hook = MakeWatermarkPass(t.layers, t.effects, film);
        const QImage before = Pattern();
        QImage frame = before;
        hook.draw(frame, 0);
        const QRect drawn = Changed(before, frame);
        ASSERT_FALSE(drawn.isEmpty());
        const auto areas = hook.changedAreas();
        ASSERT_TRUE(areas.has_value());
        QRect reported;
        for (const QRect& r : *areas) reported |= r;
        EXPECT_TRUE(reported.contains(drawn))
            << "drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
            << drawn.height() << " reported " << reported.x() << "," << reported.y() << " "
            << reported.width() << "x" << reported.height();
        // And the report is a part, not the whole frame; unturned text tells
        // where its ink is (pixels of the faintest coverage may keep their
        // value).
        EXPECT_LT(reported.width() * reported.height(), frame.width() * frame.height());
        if (layer.contains(QLatin1String("\"text\"")) && !layer.contains(QLatin1String("Angle"))) {
            EXPECT_TRUE(drawn.adjusted(-2, -2, 2, 2).contains(reported))
                << "drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
                << drawn.height() << " reported " << reported.x() << "," << reported.y() << " "
                << reported.width() << "x" << reported.height();
        }
    }
}

TEST(WatermarkPass, WholeFrameWhenItCannotTell) {
    OldFilm film;
    const char* cases[][2] = {
        {R"({"kind": "text", "Lines": ["tile"], "state": {"TileMode": 1}})", ""},
        {R"({"kind": "text", "Lines": ["scroll"], "state": {"ScrollEnabled": 1}})", ""},
        {R"({"kind": "shape", "ShapeKind": 2, "state": {"Points": [[1, 1], [9, 9]], "Angle": 10}})",
         ""},
        {R"({"kind": "shape", "ShapeKind": 2, "state": {"Points": [[1, 1], [9, 9]]}})",
         R"("Brightness": 10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        LoadedTemplate t = Load(c[0], c[1]);
        const WatermarkHook hook = MakeWatermarkPass(t.layers, t.effects, film);
        QImage frame = Pattern();
        hook.draw(frame, 0);
        EXPECT_FALSE(hook.changedAreas().has_value());
    }
    // Layers not drawn yet keep the bounds their template gave them, which
    // may be any 32-bit values: the parts stay inside the frame.
    LoadedTemplate waiting = Load(
        R"({"kind": "text", "state": {"BoundsLeft": -2147483648, "BoundsRight": 2147483647,
            "BoundsTop": 2147483647, "BoundsBottom": 2147483647, "LineHeight": 2147483647},
            "keyframes": [{"Time": 5000000}]},
           {"kind": "image", "state": {"BoundsLeft": 2147483647, "BoundsRight": 2147483647,
            "BoundsTop": -2147483648, "BoundsBottom": -2147483648},
            "keyframes": [{"Time": 5000000}]})");
    const WatermarkHook waitingHook = MakeWatermarkPass(waiting.layers, waiting.effects, film);
    QImage untouched = Pattern();
    waitingHook.draw(untouched, 0);
    EXPECT_EQ(untouched, Pattern());
    const auto parts = waitingHook.changedAreas();
    ASSERT_TRUE(parts.has_value());
    for (const QRect& area : *parts) EXPECT_TRUE(untouched.rect().contains(area));

    // No layers, or only hidden ones, and no effects: nothing to draw, so no
    // hook at all (a conversion then has no drawing stage).
    for (const char* layers : {"", R"({"kind": "text", "Enabled": 0, "Lines": ["hidden"]})"}) {
        LoadedTemplate empty = Load(layers);
        const WatermarkHook hook = MakeWatermarkPass(empty.layers, empty.effects, film);
        EXPECT_FALSE(hook.draw);
        EXPECT_FALSE(hook.changedAreas);
    }
    // Effects alone are drawn.
    LoadedTemplate effectsOnly = Load("", R"("Brightness": 10)");
    const WatermarkHook hook = MakeWatermarkPass(effectsOnly.layers, effectsOnly.effects, film);
    ASSERT_TRUE(hook.draw);
    QImage frame = Pattern();
    hook.draw(frame, 0);
    EXPECT_NE(frame, Pattern());
}

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A decoded picture of noise.
FramePtr NoisePicture(AVPixelFormat format, int w, int h, uint32_t seed) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = w;
    f->height = h;
    f->colorspace = AVCOL_SPC_BT709;
    f->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    for (int p = 0; p < 3; ++p) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        const int pw = p ? AV_CEIL_RSHIFT(w, d->log2_chroma_w) : w;
        const int ph = p ? AV_CEIL_RSHIFT(h, d->log2_chroma_h) : h;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(level(random));
    }
    return f;
}

FramePtr Ref(const AVFrame* f) {
    FramePtr copy(av_frame_alloc());
    av_frame_ref(copy.get(), f);
    return copy;
}

// The first plane where two pictures differ, or -1.
int DifferingPlane(const AVFrame* a, const AVFrame* b) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a->format));
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? AV_CEIL_RSHIFT(a->width, d->log2_chroma_w) : a->width;
        const int ph = p ? AV_CEIL_RSHIFT(a->height, d->log2_chroma_h) : a->height;
        for (int y = 0; y < ph; ++y)
            if (std::memcmp(a->data[p] + y * a->linesize[p], b->data[p] + y * b->linesize[p],
                            static_cast<size_t>(pw)) != 0)
                return p;
    }
    return -1;
}

}  // namespace

// With effects on, a conversion draws the layers on their parts and runs the
// effects over the picture's rows: the pictures are those of the whole pass
// (to RGB whole, layers, effects, back), and the decoder's picture is never
// written.
TEST(WatermarkPass, EffectsOverRowsGiveTheWholePassPictures) {
    OldFilm film;
    const char* layerSets[] = {
        "",
        R"({"kind": "text", "Lines": ["Rows"], "state": {"PosX": 0.2, "PosY": 0.3,
            "FontSize": 30, "ShadowEnabled": 1, "ShadowDistance": 3}},
           {"kind": "shape", "ShapeKind": 2, "state": {"Points": [[7, 40], [61, 77]],
            "Filled": 1, "Opacity": 200}})",
        // Tiles reach anywhere: the whole picture is drawn in RGB.
        R"({"kind": "text", "Lines": ["tile"], "state": {"TileMode": 1, "FontSize": 12}})",
    };
    const char* effectSets[] = {
        R"("Brightness": 30, "Contrast": 40, "Saturation": 60, "Blur": 2)",
        R"("MirrorOn": 1, "FlipOn": 1, "Noise": 40, "Sharpen": 3)",
        R"("FlipOn": 1, "Brightness": -20)",
        R"("Mosaic": 7, "Emboss": 1, "Noise": 10, "Saturation": -100)",
    };
    struct Picture {
        AVPixelFormat format;
        int w, h;
    };
    const Picture pictures[] = {{AV_PIX_FMT_YUV420P, 161, 91},
                                {AV_PIX_FMT_YUV422P, 120, 64},
                                {AV_PIX_FMT_YUV444P, 97, 61},
                                {AV_PIX_FMT_YUVJ420P, 96, 54},
                                {AV_PIX_FMT_YUV410P, 70, 37}};
    for (const char* layers : layerSets) {
        for (const char* effects : effectSets) {
            for (const Picture& picture : pictures) {
                SCOPED_TRACE(std::string(layers) + " | " + effects + " | " +
                             av_get_pix_fmt_name(picture.format));
                LoadedTemplate t = Load(layers, effects);
                // Two copies of the watermark, each with its own noise.
                const WatermarkHook whole = MakeWatermarkPass(t.layers, t.effects, film);
                const WatermarkHook split = MakeWatermarkPass(t.layers, t.effects, film);
                ASSERT_TRUE(split.split.effects);
                media::RegionPass wholePass, splitPass;
                for (int n = 0; n < 3; ++n) {
                    FramePtr a = NoisePicture(picture.format, picture.w, picture.h, 11 + n);
                    FramePtr b = Ref(a.get());
                    FramePtr decoded = Ref(a.get());
                    FramePtr original = NoisePicture(picture.format, picture.w, picture.h, 11 + n);
                    const int64_t time = n * 40000;
                    ASSERT_TRUE(wholePass.Apply(a.get(), time, whole.draw, whole.changedAreas));
                    ASSERT_TRUE(splitPass.Apply(b.get(), time, split.split.layers,
                                                split.split.layerAreas, split.split.effects));
                    EXPECT_EQ(DifferingPlane(a.get(), b.get()), -1) << "picture " << n;
                    EXPECT_EQ(DifferingPlane(decoded.get(), original.get()), -1) << "picture " << n;
                }
            }
        }
    }
}

// Effects that need the whole frame, and no effects, keep the single pass.
TEST(WatermarkPass, NoRowPassWithoutEffectsOrWithOldFilm) {
    OldFilm film;
    const char* layer =
        R"({"kind": "shape", "ShapeKind": 2, "state": {"Points": [[1, 1], [9, 9]]}})";
    for (const char* effects : {"", R"("OldFilm": 3, "Blur": 1)"}) {
        LoadedTemplate t = Load(layer, effects);
        EXPECT_FALSE(MakeWatermarkPass(t.layers, t.effects, film).split.effects) << effects;
    }
}
