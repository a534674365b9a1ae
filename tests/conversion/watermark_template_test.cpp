/*
 * Tests saving watermark templates as JSON and loading them back. A save then load must return
 * every layer, keyframe and effect, and fields left out must take the editors' new-layer values.
 * Picture names stay relative to the template's folder, and every malformed or out-of-range value
 * is refused with a message naming its field path. Fixture builders give every field a value
 * unlike a new layer's, so a field the writer drops fails the round trip. Loading into the live
 * watermark must change nothing on refusal, and file size, file kind and total picture pixels are
 * bounded.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "conversion/NewLayerDefaults.h"
#include "conversion/WatermarkTemplate.h"
#include "effects/EffectTable.h"
#include "layers/ImageLayer.h"
#include "layers/PictureFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "layers/image/DefaultPicture.h"

namespace {

// Not a plain red-green-blue value. The fixture check below expects a ShadowColor set to it to be
// saved as "system:15", so it exercises the system-colour form of colours.
constexpr TColor kSystemButtonFace = static_cast<TColor>(0x8000000Fu);

// Appends a copy of the record as the layer's newest key, the pairing that ExpectSameRecords later
// checks on loaded layers.
template <class Layer>
void AddKey(Layer& layer, const typename Layer::RecordType& record) {
    layer.Keyframes.push_back(std::make_unique<typename Layer::RecordType>(record));
    // LastKeyframe must follow every push, since a loaded layer is expected to point it at its
    // final key.
    layer.LastKeyframe = layer.Keyframes.back().get();
}

// Records with every field away from what a new layer gets; `n` varies
// the animated ones from key to key.
TMyTEXT_LAYER CustomText(int64_t time, int n) {
    // RoundTripFixtureChangesEveryField compares this record's saved JSON key by key with a new
    // layer's. A field added to the record must therefore get a different value here too.
    TMyTEXT_LAYER s;
    // Values such as 12.345 and 0.1 / 3 have no short exact decimal form, so the exact comparison
    // after loading passes only if doubles are written without rounding.
    s.PosX = 12.345 + n;
    s.PosY = -7.125 - n;
    s.BoundsLeft = 1;
    s.BoundsTop = 2;
    s.BoundsRight = 300;
    s.BoundsBottom = 400;
    s.AutoSize = 1;
    s.AutoFontRatio = 0.0375;
    s.AutoLineSpacingRatio = 0.1 / 3;
    s.TextWidth = 250;
    s.TextHeight = 60;
    s.LineHeight = 22;
    // Opacity is a byte, and 200 - n stays within 0..255 for the n of 0..2 used here.
    s.Opacity = static_cast<uint8_t>(200 - n);
    s.TextColor = MakeColor(0x12, 0x34, 0x56);
    s.Angle = -1080 + n;
    s.AngleSlider = 359;
    s.TileMode = 1;
    s.TileSpacing = 37;
    s.ScrollEnabled = 1;
    s.ScrollDirection = 1;
    s.ScrollLength = 333.5;
    s.ScrollInterval = 12.25;
    s.ScrollLoop = 1;
    s.ScrollFadeIn = 1;
    s.ScrollFadeOut = 1;
    s.Bold = 1;
    s.Italic = 1;
    s.FontName = "DejaVu Serif";
    s.FontSize = 48;
    s.LineSpacing = -5;
    s.CharSpacing = 3;
    s.AlignLeft = 0;
    s.AlignCenter = 1;
    s.AlignRight = 1;
    s.ScaleX = 250;
    s.ScaleY = 40;
    s.ShadowEnabled = 1;
    // A system colour rather than an RGB one, so that both colour forms the writer knows are
    // exercised.
    s.ShadowColor = kSystemButtonFace;
    s.ShadowDistance = -3;
    s.StrokeEnabled = 1;
    s.StrokeWidth = 4;
    s.StrokeFilled = 1;
    s.StrokeFillColor = MakeColor(1, 2, 3);
    s.CircleEnabled = 1;
    s.CircleRadiusX = 150;
    s.CircleRadiusY = 75;
    s.CircleStartAngle = 90;
    s.CircleEndAngle = 270;
    // Time and SelectedKeyIndex come from the arguments, so keys built from one base record still
    // differ.
    s.Time = time;
    s.SelectedKeyIndex = n;
    return s;
}

// As with CustomText, each field must differ from NewImageLayerState() for the fixture check to
// pass.
TMyImage_LAYER CustomImage(int64_t time, int n) {
    TMyImage_LAYER s;
    s.PosX = 61.5 + n;
    s.PosY = 0.001;
    // WidthPercent and Opacity vary with n, so a writer that stored one key's values for every key
    // would fail the keyframe comparison.
    s.WidthPercent = 150 + n;
    s.HeightPercent = 17;
    s.BoundsLeft = -5;
    s.BoundsTop = 6;
    s.BoundsRight = 700;
    s.BoundsBottom = 800;
    s.Opacity = 128 + n;
    s.Angle = -kMaxTemplateAngle + n;  // the most turns the editors make
    s.AngleSlider = 45;
    // 8 is the highest blend mode the loader takes; 9 is refused with "must be 0..8".
    s.BlendMode = 8;
    s.TileMode = 1;
    s.TileSpacing = 100;
    s.AutoSize = 1;
    s.AutoSizeRatio = 0.25;
    s.AutoSizeRatioY = 1.0 / 7;
    s.DrawnWidth = 123;
    s.DrawnHeight = 45;
    s.Time = time;
    s.SelectedKeyIndex = n;
    return s;
}

// Three points with fractional 16.16 coordinates.
TMySign_LAYER CustomSign(int64_t time, int n) {
    TMySign_LAYER s;
    s.PosX = 3.5;
    s.PosY = 96.25;
    s.Opacity = 10 + n;
    s.Angle = -45 - n;
    s.AppliedAngle = 30;
    s.AngleSlider = 360;
    s.LineWidth = 1000;
    // 16.16 fixed values, where x = 0x00010001 + n is 1 plus (1 + n) / 65536. The second point
    // holds the lowest and highest values a 32-bit fixed number can take. The third point is (5,
    // 7).
    s.Points = {{0x00010001 + n, -0x00200003}, {-32768 * 65536, 0x7fffffff}, {5 << 16, 7 << 16}};
    s.LineColor = MakeColor(255, 255, 255);
    s.FillColor = MakeColor(0, 128, 255);
    s.ArrowHead = 1;
    s.ArrowSize = 1;
    s.Closed = 1;
    s.Filled = 1;
    s.Time = time;
    s.SelectedKeyIndex = n;
    return s;
}

// All 11 effects are set away from their defaults; the fixture check counts 11 effect keys in the
// saved JSON and requires each to differ.
EffectSettings CustomEffects() {
    EffectSettings e;
    e.MirrorOn = 1;
    e.FlipOn = 1;
    // These extremes must lie inside the effect table's ranges, since the round trip loads them
    // back and an out-of-range effect is refused.
    e.Brightness = -200;
    e.Contrast = 255;
    e.Saturation = -1;
    e.Mosaic = 100;
    e.Blur = 3;
    e.Sharpen = 10;
    e.Emboss = 7;
    e.Noise = 255;
    e.OldFilm = 2;
    return e;
}

// Writes a half-transparent picture of the given size, making its folder first. ASSERT_TRUE in a
// void helper ends only this helper, not the calling test.
void WritePicture(const QString& path, int w, int h) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 10, 10, 128));
    ASSERT_TRUE(picture.save(path));
}

// Text, picture (inside the template folder), ellipse with keys, and a
// disabled line without keys whose line colour was never chosen.
WatermarkLayers CustomWatermark(const QString& picture) {
    // InsertTop puts each layer above the earlier ones. Index 0 ends up the text, 1 the picture, 2
    // the ellipse and 3 the line, which is the order later checks index by.
    WatermarkLayers layers;

    auto line = std::make_unique<TSignLayer>(TShapeKind::Line);
    line->State = CustomSign(0, 0);
    // kColorNone marks a colour never chosen, and the fixture check expects it saved as JSON null.
    line->State.LineColor = kColorNone;
    line->State.Points = {{1 << 16, 2 << 16}, {3 << 16, 4 << 16}};
    // With no keyframes, -1 is the only selection the loader accepts; SelectedKeyMissing shows it
    // refuses any index past the keys.
    line->State.SelectedKeyIndex = -1;
    line->Enabled = 0;
    layers.InsertTop(std::move(line));

    auto ellipse = std::make_unique<TSignLayer>(TShapeKind::Ellipse);
    // The state uses time 9 while the keys sit at 0, 1 and 2 s, so the state and each key hold
    // different records.
    ellipse->State = CustomSign(9, 2);
    for (int n = 0; n < 3; ++n) AddKey(*ellipse, CustomSign(1000000LL * n, n));
    layers.InsertTop(std::move(ellipse));

    // The loaded copy of this layer is later expected to hold the real 4 x 3 picture read from the
    // path.
    auto image = std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), picture);
    image->State = CustomImage(77, 1);
    // 0 differs from the 1 a new image layer gets.
    image->KeepLooping = 0;
    // Key times 500000, 500001 and 500002 are one apart, so any loss of precision in Time would
    // fail the keyframe comparison.
    for (int n = 0; n < 3; ++n) AddKey(*image, CustomImage(500000LL + n, n));
    layers.InsertTop(std::move(image));

    // An empty middle line and non-ASCII characters check that lines keep their order and text
    // through JSON.
    auto text = std::make_unique<TTextLayer>(QStringList{"first line", "", "Ünïcødé ✓"});
    text->State = CustomText(5, 2);
    // Keys may share a time; the last, at 24 h, is beyond 32 bits of
    // microseconds.
    AddKey(*text, CustomText(1000, 0));
    AddKey(*text, CustomText(1000, 1));
    // kMaxTemplateTime is the highest time the loader takes, so the round trip also proves that
    // bound is accepted.
    AddKey(*text, CustomText(kMaxTemplateTime, 2));
    layers.InsertTop(std::move(text));
    return layers;
}

// Compares the state, each keyframe by value and the LastKeyframe pointer of the loaded layer b;
// both layers must be of the same kind.
template <class Layer>
void ExpectSameRecords(const Layer& a, const Layer& b, int index) {
    SCOPED_TRACE(testing::Message() << "layer " << index);
    EXPECT_TRUE(a.State == b.State);
    ASSERT_EQ(a.Keyframes.size(), b.Keyframes.size());
    for (size_t k = 0; k < a.Keyframes.size(); ++k)
        EXPECT_TRUE(*a.Keyframes[k] == *b.Keyframes[k]) << "keyframe " << k;
    // The loaded layer must point LastKeyframe at its own final key, or at null when it has none;
    // equal records alone are not enough.
    if (b.Keyframes.empty())
        EXPECT_EQ(b.LastKeyframe, nullptr);
    else
        EXPECT_EQ(b.LastKeyframe, b.Keyframes.back().get());
}

// Stops at once on a count or kind mismatch, because the static_casts below rely on both layers
// having the same kind.
void ExpectSameWatermark(const WatermarkLayers& a, const WatermarkLayers& b) {
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        ASSERT_EQ(a.At(i).Kind(), b.At(i).Kind()) << "layer " << i;
        EXPECT_EQ(a.At(i).Enabled, b.At(i).Enabled) << "layer " << i;
        switch (a.At(i).Kind()) {
            case LayerKind::Text: {
                const auto& x = static_cast<const TTextLayer&>(a.At(i));
                const auto& y = static_cast<const TTextLayer&>(b.At(i));
                EXPECT_EQ(x.Lines, y.Lines);
                ExpectSameRecords(x, y, i);
                break;
            }
            case LayerKind::Image: {
                const auto& x = static_cast<const TImageLayer&>(a.At(i));
                const auto& y = static_cast<const TImageLayer&>(b.At(i));
                EXPECT_EQ(x.FileName, y.FileName);
                EXPECT_EQ(x.KeepLooping, y.KeepLooping);
                ExpectSameRecords(x, y, i);
                break;
            }
            case LayerKind::Sign: {
                const auto& x = static_cast<const TSignLayer&>(a.At(i));
                const auto& y = static_cast<const TSignLayer&>(b.At(i));
                EXPECT_EQ(x.ShapeKind, y.ShapeKind);
                ExpectSameRecords(x, y, i);
                break;
            }
        }
    }
}

// Invalid JSON gives a null document whose object() is empty, so a bad save shows up as missing
// keys rather than a crash.
QJsonObject ParseObject(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// Saves the custom watermark, loads it back and compares layers, keys, effects and the picture
// read from disk. It then saves the loaded copy again and expects the same bytes, so the output
// depends only on the values.
TEST(WatermarkTemplate, RoundTripKeepsEveryLayerKeyAndEffect) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath("logos/logo.png");
    WritePicture(picture, 4, 3);
    const WatermarkLayers original = CustomWatermark(picture);
    const EffectSettings effects = CustomEffects();
    const QString path = dir.filePath("mark.tessaly.json");

    QString error;
    ASSERT_TRUE(SaveWatermarkTemplate(path, original, effects, &error)) << error.toStdString();
    const auto loaded = LoadWatermarkTemplate(path, &error);
    ASSERT_TRUE(loaded) << error.toStdString();

    ExpectSameWatermark(original, loaded->layers);
    EXPECT_TRUE(loaded->effects == effects);
    // Index 1 is the picture layer, given the insertion order in CustomWatermark.
    const auto& image = static_cast<const TImageLayer&>(loaded->layers.At(1));
    EXPECT_EQ(image.Picture.Width(), 4);  // the picture itself, not a placeholder
    EXPECT_EQ(image.Picture.Height(), 3);

    // A second save of the loaded watermark writes the same file.
    const QString again = dir.filePath("again.tessaly.json");
    ASSERT_TRUE(SaveWatermarkTemplate(again, loaded->layers, loaded->effects, &error));
    QFile a(path), b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Equal bytes also mean both saves wrote the same picture name, so a loaded absolute path
    // turns back into the same relative one.
    EXPECT_EQ(a.readAll(), b.readAll());
}

// Guards the fixture above: a field it leaves at its default value would
// pass the round trip even if it were never written.
TEST(WatermarkTemplate, RoundTripFixtureChangesEveryField) {
    // The baseline is a watermark of brand-new layers (text, picture, ellipse), and the fixture's
    // saved values must differ from it key by key.
    QTemporaryDir dir;
    WatermarkLayers defaults;
    defaults.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Ellipse));
    // Each state is set from the New...State functions, so the baseline is exactly what the
    // editors give a new layer, whatever the constructors leave.
    static_cast<TSignLayer&>(defaults.At(0)).State = NewSignLayerState(TShapeKind::Ellipse);
    defaults.InsertTop(std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), QString()));
    static_cast<TImageLayer&>(defaults.At(0)).State = NewImageLayerState();
    defaults.InsertTop(std::make_unique<TTextLayer>(NewTextLayerLines()));
    static_cast<TTextLayer&>(defaults.At(0)).State = NewTextLayerState();

    // Both are turned to JSON against the same folder, so picture names compare on equal terms.
    const QJsonObject plain = ParseObject(WatermarkTemplateToJson(defaults, {}, QDir(dir.path())));
    const QJsonObject custom = ParseObject(WatermarkTemplateToJson(
        CustomWatermark(dir.filePath("x.png")), CustomEffects(), QDir(dir.path())));

    const QJsonObject plainEffects = plain["effects"].toObject();
    const QJsonObject customEffects = custom["effects"].toObject();
    // One key per effect that CustomEffects sets, so an effect the writer leaves out lowers the
    // count.
    EXPECT_EQ(customEffects.size(), 11);
    for (auto it = plainEffects.begin(); it != plainEffects.end(); ++it)
        EXPECT_NE(customEffects[it.key()], it.value()) << it.key().toStdString();

    // Only the first three layers are compared; the fixture's fourth, the line, has no counterpart
    // in the baseline.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject p = plain["layers"][i].toObject();
        const QJsonObject c = custom["layers"][i].toObject();
        const QJsonObject ps = p["state"].toObject();
        const QJsonObject cs = c["state"].toObject();
        // Equal key sets mean the writer emits the same fields whether or not they hold new-layer
        // values.
        EXPECT_EQ(ps.keys(), cs.keys());
        for (auto it = ps.begin(); it != ps.end(); ++it)
            EXPECT_NE(cs[it.key()], it.value()) << "layer " << i << " " << it.key().toStdString();
        for (auto it = p.begin(); it != p.end(); ++it) {
            const QString& key = it.key();
            // The kinds must match for the states to compare; the shape's
            // kind is checked against the editor's first choice below.
            if (key == "kind" || key == "state" || key == "keyframes" || key == "Enabled" ||
                key == "ShapeKind")
                continue;
            // The remaining top-level fields, such as Lines, FileName and KeepLooping, must differ
            // as well.
            EXPECT_NE(c[key], it.value()) << "layer " << i << " " << key.toStdString();
        }
    }
    // The baseline layer was built as an ellipse rather than as the kind a new shape gets, so
    // ShapeKind is checked against kNewShapeKind instead.
    EXPECT_NE(custom["layers"][2]["ShapeKind"].toInt(), static_cast<int>(kNewShapeKind));
    // Layer 3 is the keyless, disabled line.
    EXPECT_EQ(custom["layers"][3]["Enabled"].toInt(), 0);
    EXPECT_TRUE(custom["layers"][3]["state"]["LineColor"].isNull());
    EXPECT_EQ(custom["layers"][0]["state"]["ShadowColor"].toString(), "system:15");
    // MakeColor(0x12, 0x34, 0x56) is written as #RRGGBB hex.
    EXPECT_EQ(custom["layers"][0]["state"]["TextColor"].toString(), "#123456");
}

// Loads hand-written layers that leave out most fields. Each missing field must take the editors'
// new-layer value, and points given as plain numbers must become 16.16 fixed values.
TEST(WatermarkTemplate, LeftOutFieldsTakeTheEditorsNewLayerValues) {
    QTemporaryDir dir;
    // No "effects" key at all, so every effect keeps EffectSettings' default.
    const QByteArray json = R"({"format": "tessaly-watermark", "version": 1,
        "layers": [
          {"kind": "text"},
          {"kind": "image", "FileName": "missing.png"},
          {"kind": "shape", "ShapeKind": 2, "state": {"Points": [[1, 2], [3.5, 4]]},
           "keyframes": [{"Time": 5, "Points": [[0, 0], [-1, 1]]}]},
          {"kind": "shape", "state": {"Opacity": 9}},
          {"kind": "text", "Enabled": 0, "Lines": [], "state": {"Opacity": 100}}
        ]})";
    QString error;
    const auto loaded = WatermarkTemplateFromJson(json, QDir(dir.path()), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_TRUE(loaded->effects == EffectSettings{});
    ASSERT_EQ(loaded->layers.Count(), 5);

    const auto& text = static_cast<const TTextLayer&>(loaded->layers.At(0));
    EXPECT_EQ(text.Enabled, 1);
    // A text layer without Lines gets the new-layer text, while an explicit empty array (layer 4)
    // stays empty.
    EXPECT_EQ(text.Lines, QStringList{"NEW TEXT WATERMARK"});
    EXPECT_TRUE(text.State == NewTextLayerState());
    EXPECT_TRUE(text.Keyframes.empty());
    // What the text editor and its style dialog give a new layer.
    EXPECT_EQ(text.State.TextColor, MakeColor(255, 0, 0));
    EXPECT_EQ(text.State.StrokeFillColor, MakeColor(255, 255, 0));
    EXPECT_EQ(text.State.FontName, "Arial");
    EXPECT_EQ(text.State.FontSize, 18);
    EXPECT_EQ(text.State.LineSpacing, 10);
    EXPECT_EQ(text.State.ShadowDistance, 2);
    EXPECT_EQ(text.State.CircleEndAngle, -179);
    EXPECT_EQ(text.State.SelectedKeyIndex, -1);

    const auto& image = static_cast<const TImageLayer&>(loaded->layers.At(1));
    EXPECT_TRUE(image.State == NewImageLayerState());
    EXPECT_EQ(image.State.WidthPercent, 100);
    EXPECT_EQ(image.State.Opacity, 255);
    EXPECT_EQ(image.KeepLooping, 1);
    // A missing picture keeps its name and shows the default picture.
    EXPECT_EQ(image.FileName, QDir(dir.path()).filePath("missing.png"));
    EXPECT_FALSE(image.Picture.IsEmpty());
    // The default picture comes with a mask of the same width.
    EXPECT_EQ(image.Picture.Width(), image.PictureMask.Width());

    const auto& rectangle = static_cast<const TSignLayer&>(loaded->layers.At(2));
    EXPECT_EQ(rectangle.ShapeKind, TShapeKind::Rectangle);
    TMySign_LAYER expected = NewSignLayerState(TShapeKind::Rectangle);
    // Coordinates are stored as 16.16 fixed values: 1 becomes 1 << 16 = 65536, and 3.5 becomes 3.5
    // × 65536 = 229376.
    expected.Points = {{1 << 16, 2 << 16}, {FloatToFixed(3.5), 4 << 16}};
    EXPECT_TRUE(rectangle.State == expected);
    ASSERT_EQ(rectangle.Keyframes.size(), 1u);
    // The keyframe starts from the same new-layer values, with only Time and Points replaced; -1
    // becomes -(1 << 16).
    expected.Time = 5;
    expected.Points = {{0, 0}, {-(1 << 16), 1 << 16}};
    EXPECT_TRUE(*rectangle.Keyframes[0] == expected);
    EXPECT_EQ(rectangle.LastKeyframe, rectangle.Keyframes[0].get());

    const auto& line = static_cast<const TSignLayer&>(loaded->layers.At(3));
    // Leaving out ShapeKind gives a line here.
    EXPECT_EQ(line.ShapeKind, TShapeKind::Line);
    expected = NewSignLayerState(TShapeKind::Line);
    EXPECT_EQ(expected.LineColor, MakeColor(255, 0, 0));
    EXPECT_EQ(expected.LineWidth, 2);
    EXPECT_EQ(expected.ArrowSize, 8);
    EXPECT_EQ(expected.Points.size(), 1u);
    // Only Opacity was given, so Points keeps the new line's single point.
    expected.Opacity = 9;
    EXPECT_TRUE(line.State == expected);

    const auto& partial = static_cast<const TTextLayer&>(loaded->layers.At(4));
    // Enabled 0 is kept as written.
    EXPECT_EQ(partial.Enabled, 0);
    EXPECT_TRUE(partial.Lines.isEmpty());
    TMyTEXT_LAYER expectedText = NewTextLayerState();
    expectedText.Opacity = 100;
    EXPECT_TRUE(partial.State == expectedText);
}

// Pictures inside the template's folder are saved by relative name and those outside by absolute
// path. Relative names are resolved against wherever the template is loaded from.
TEST(WatermarkTemplate, PictureNamesAreKeptRelativeToTheTemplateFolder) {
    QTemporaryDir dir, elsewhere;
    const QString inside = dir.filePath("art/logo.png");
    const QString outside = elsewhere.filePath("other.png");
    WritePicture(inside, 6, 5);
    WritePicture(outside, 2, 2);

    WatermarkLayers layers;
    layers.InsertTop(std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), outside));
    // InsertTop makes the inside picture layer 0 and the outside one layer 1.
    layers.InsertTop(std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), inside));
    const QString path = dir.filePath("mark.tessaly.json");
    QString error;
    ASSERT_TRUE(SaveWatermarkTemplate(path, layers, {}, &error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = ParseObject(file.readAll());
    EXPECT_EQ(saved["layers"][0]["FileName"].toString(), "art/logo.png");
    // The absolute name outside the folder is why the second layer still finds other.png after the
    // template moves.
    EXPECT_EQ(saved["layers"][1]["FileName"].toString(), QFileInfo(outside).absoluteFilePath());

    // The template and its folder of pictures moved elsewhere still find
    // the picture beside it.
    QTemporaryDir moved;
    ASSERT_TRUE(QDir().mkpath(moved.filePath("art")));
    ASSERT_TRUE(QFile::copy(path, moved.filePath("mark.tessaly.json")));
    // A 9 x 8 picture beside the moved copy shows the load reads the new location, not the 6 x 5
    // original.
    WritePicture(moved.filePath("art/logo.png"), 9, 8);
    const auto loaded = LoadWatermarkTemplate(moved.filePath("mark.tessaly.json"), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    const auto& first = static_cast<const TImageLayer&>(loaded->layers.At(0));
    EXPECT_EQ(first.FileName, QDir(moved.path()).filePath("art/logo.png"));
    EXPECT_EQ(first.Picture.Width(), 9);
    const auto& second = static_cast<const TImageLayer&>(loaded->layers.At(1));
    EXPECT_EQ(second.FileName, QFileInfo(outside).absoluteFilePath());
    EXPECT_EQ(second.Picture.Width(), 2);

    // Dot segments in a hand-written name are resolved too.
    const auto dotted = WatermarkTemplateFromJson(
        R"({"format": "tessaly-watermark", "version": 1,
            "layers": [{"kind": "image", "FileName": "./art/../art/logo.png"}]})",
        QDir(dir.path()), &error);
    ASSERT_TRUE(dotted) << error.toStdString();
    // "./art/../art/logo.png" collapses to art/logo.png, the same absolute path as the saved name.
    EXPECT_EQ(static_cast<const TImageLayer&>(dotted->layers.At(0)).FileName, inside);
}

// One refusal case: a name for the generated test, the input bytes and the exact error the loader
// must give.
struct Refusal {
    const char* name;
    QByteArray json;
    QString error;
};

// Wraps layer JSON in a valid version 1 header, so a case fails only on its layers.
QByteArray WithLayers(const std::string& layers) {
    return QByteArray(R"({"format": "tessaly-watermark", "version": 1, "layers": [)") +
           layers.c_str() + "]}";
}

// Two valid layers, ending in a comma, placed before a bad one, so the message must report index 2
// and not 0.
const char* kGoodLayers = R"({"kind": "text"}, {"kind": "image"}, )";

class WatermarkTemplateRefusal : public testing::TestWithParam<Refusal> {};

// The error is compared in full, so changing a refusal message means updating its case here.
TEST_P(WatermarkTemplateRefusal, NamesTheField) {
    QTemporaryDir dir;
    QString error;
    const auto loaded = WatermarkTemplateFromJson(GetParam().json, QDir(dir.path()), &error);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, GetParam().error);
}

// Reasons shared by several cases; each case puts its field path in front.
const QString kColourWhy = R"(must be "#RRGGBB", "system:N" (N 0..255) or null)";
const QString kPointWhy = "must be [x, y], two numbers";
const QString kAngleWhy = "must be -3600000..3600000";
const QString kPositionWhy = "must be -10000..10000";
// 86400000000 is one day in microseconds (86400 × 1000000), the unit the 24 h comment above uses
// for times.
const QString kTimeWhy = "must be 0..86400000000";

// Layers of a size at or beyond the bounds.
std::string ShapeWithPoints(int count) {
    // The x values cycle 0..999 and every y is 1, so no point breaks the coordinate bound and only
    // the count can be refused.
    std::string points;
    for (int i = 0; i < count; ++i) points += (i ? ", [" : "[") + std::to_string(i % 1000) + ", 1]";
    return R"({"kind": "shape", "state": {"Points": [)" + points + "]}}";
}

// Key times 0, 1, 2, … keep ascending order, so only the count can be refused.
std::string TextWithKeyframes(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i)
        keys += (i ? ", {\"Time\": " : "{\"Time\": ") + std::to_string(i) + "}";
    return R"({"kind": "text", "keyframes": [)" + keys + "]}";
}

// Builds count lines, each of length x's, so the line-count and line-length bounds can be tested
// apart.
std::string TextWithLines(int count, int length) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += (i ? ", \"" : "\"") + std::string(length, 'x') + "\"";
    return R"({"kind": "text", "Lines": [)" + lines + "]}";
}

// Each shape layer has no other fields and is valid on its own.
std::string ManyLayers(int count) {
    std::string layers;
    for (int i = 0; i < count; ++i) layers += i ? R"(, {"kind": "shape"})" : R"({"kind": "shape"})";
    return layers;
}

// The lambda names each test after its case; gtest needs these names unique and made of letters,
// digits and underscores. Equal keyframe times are taken and only a fall is refused, so 5, 5, 4
// fails at index 2. A key without Points gets the new layer's single point rather than the state's
// two, so it is refused. SelectedKeyIndex may run from -1 to one less than the number of
// keyframes.
INSTANTIATE_TEST_SUITE_P(
    WatermarkTemplate, WatermarkTemplateRefusal,
    testing::Values(
        Refusal{"TopLevelArray", "[1, 2]",
                "not a watermark template: the file must hold one JSON object"},
        Refusal{"OtherFormat", R"({"format": "something-else", "version": 1})",
                R"(format: not a watermark template (must be "tessaly-watermark"))"},
        Refusal{"NoFormat", R"({"version": 1, "layers": []})",
                R"(format: not a watermark template (must be "tessaly-watermark"))"},
        Refusal{"LaterVersion", R"({"format": "tessaly-watermark", "version": 2})",
                "version: 2 is not supported; this program reads version 1 templates"},
        Refusal{"VersionText", R"({"format": "tessaly-watermark", "version": "1"})",
                "version: must be the number 1"},
        Refusal{"UnknownTopField", R"({"format": "tessaly-watermark", "version": 1, "extra": 0})",
                "extra: unknown field"},
        Refusal{"LayersNotArray", R"({"format": "tessaly-watermark", "version": 1, "layers": {}})",
                "layers: must be an array"},
        Refusal{"EffectOutOfRange",
                R"({"format": "tessaly-watermark", "version": 1, "effects": {"Blur": 11}})",
                "effects.Blur: must be 0..10"},
        Refusal{"UnknownEffect",
                R"({"format": "tessaly-watermark", "version": 1, "effects": {"Sepia": 1}})",
                "effects.Sepia: unknown field"},
        Refusal{"UnknownStateField", WithLayers(R"({"kind": "text", "state": {"Opacty": 1}})"),
                "layers[0].state.Opacty: unknown field"},
        Refusal{"FieldOfAnotherKind", WithLayers(R"({"kind": "image", "Lines": ["a"]})"),
                "layers[0].Lines: unknown field for an image layer"},
        Refusal{"TextFieldInImageRecord",
                WithLayers(R"({"kind": "image", "state": {"FontSize": 20}})"),
                "layers[0].state.FontSize: unknown field"},
        Refusal{"PositionAsText", WithLayers(R"({"kind": "text", "state": {"PosX": "10"}})"),
                "layers[0].state.PosX: must be a number"},
        Refusal{"FontNameAsNumber", WithLayers(R"({"kind": "text", "state": {"FontName": 3}})"),
                "layers[0].state.FontName: must be a string"},
        Refusal{"OpacityTooHigh",
                WithLayers((std::string(kGoodLayers) +
                            R"({"kind": "shape", "keyframes": [{"Opacity": 256}]})")
                               .c_str()),
                "layers[2].keyframes[0].Opacity: must be 0..255"},
        Refusal{"OpacityNegative", WithLayers(R"({"kind": "image", "state": {"Opacity": -1}})"),
                "layers[0].state.Opacity: must be 0..255"},
        Refusal{"OpacityFraction", WithLayers(R"({"kind": "text", "state": {"Opacity": 2.5}})"),
                "layers[0].state.Opacity: must be a whole number"},
        Refusal{"TimeFraction", WithLayers(R"({"kind": "text", "keyframes": [{"Time": 0.5}]})"),
                "layers[0].keyframes[0].Time: must be a whole number"},
        Refusal{"AngleBeyond64Bits", WithLayers(R"({"kind": "text", "state": {"Angle": 1e30}})"),
                "layers[0].state.Angle: " + kAngleWhy},
        Refusal{"AngleAt64BitLimit",
                WithLayers(R"({"kind": "image", "keyframes": [{"Angle": -9223372036854775808}]})"),
                "layers[0].keyframes[0].Angle: " + kAngleWhy},
        Refusal{"AngleBeyondTheEditorsTurns",
                WithLayers(R"({"kind": "text", "state": {"Angle": 3600001}})"),
                "layers[0].state.Angle: " + kAngleWhy},
        Refusal{"AppliedAngleHuge",
                WithLayers(R"({"kind": "shape", "state": {"AppliedAngle": 1e18}})"),
                "layers[0].state.AppliedAngle: " + kAngleWhy},
        Refusal{"PositionAtDoubleLimit",
                WithLayers(R"({"kind": "text", "state": {"PosX": 1e308}})"),
                "layers[0].state.PosX: " + kPositionWhy},
        Refusal{"PositionBillion",
                WithLayers(R"({"kind": "image", "keyframes": [{"PosY": -1e9}]})"),
                "layers[0].keyframes[0].PosY: " + kPositionWhy},
        Refusal{"PositionJustOut", WithLayers(R"({"kind": "image", "state": {"PosX": 10000.5}})"),
                "layers[0].state.PosX: " + kPositionWhy},
        Refusal{"TimeAt64BitLimit",
                WithLayers(R"({"kind": "text", "keyframes": [{"Time": 9223372036854775807}]})"),
                "layers[0].keyframes[0].Time: " + kTimeWhy},
        Refusal{"TimeNegative", WithLayers(R"({"kind": "shape", "keyframes": [{"Time": -1}]})"),
                "layers[0].keyframes[0].Time: " + kTimeWhy},
        Refusal{"TimeBeyondADay",
                WithLayers(R"({"kind": "image", "state": {"Time": 86400000001}})"),
                "layers[0].state.Time: " + kTimeWhy},
        Refusal{"FontRatioHuge",
                WithLayers(R"({"kind": "text", "state": {"AutoFontRatio": 1e300}})"),
                "layers[0].state.AutoFontRatio: must be 0..1000"},
        Refusal{"LineSpacingRatioFarBelow",
                WithLayers(R"({"kind": "text", "state": {"AutoLineSpacingRatio": -1000.5}})"),
                "layers[0].state.AutoLineSpacingRatio: must be -1000..1000"},
        Refusal{"TooManyPoints", WithLayers(ShapeWithPoints(1001)),
                "layers[0].state.Points: must hold at most 1000 points (it has 1001)"},
        Refusal{"TooManyKeyframes", WithLayers(TextWithKeyframes(10001)),
                "layers[0].keyframes: must hold at most 10000 keyframes (it has 10001)"},
        Refusal{"TooManyLines", WithLayers(TextWithLines(101, 1)),
                "layers[0].Lines: must hold at most 100 lines (it has 101)"},
        Refusal{"LineTooLong", WithLayers(TextWithLines(2, 2001)),
                "layers[0].Lines[0]: must be at most 2000 characters long (it has 2001)"},
        Refusal{"TooManyLayers", WithLayers(ManyLayers(257)),
                "layers: must hold at most 256 layers (it has 257)"},
        Refusal{"FlagTwo", WithLayers(R"({"kind": "text", "state": {"Bold": 2}})"),
                "layers[0].state.Bold: must be 0 or 1"},
        Refusal{"BlendModeNine", WithLayers(R"({"kind": "image", "state": {"BlendMode": 9}})"),
                "layers[0].state.BlendMode: must be 0..8"},
        Refusal{"NegativeRatio",
                WithLayers(R"({"kind": "image", "state": {"AutoSizeRatio": -0.5}})"),
                "layers[0].state.AutoSizeRatio: must be 0..1000"},
        Refusal{"ColourWord", WithLayers(R"({"kind": "text", "state": {"TextColor": "red"}})"),
                "layers[0].state.TextColor: " + kColourWhy},
        Refusal{"ColourBadDigit",
                WithLayers(R"({"kind": "text", "state": {"ShadowColor": "#GG0000"}})"),
                "layers[0].state.ShadowColor: " + kColourWhy},
        Refusal{"ColourSigned",
                WithLayers(R"({"kind": "text", "state": {"ShadowColor": "#+FFFFF"}})"),
                "layers[0].state.ShadowColor: " + kColourWhy},
        Refusal{"ColourTooLong",
                WithLayers(R"({"kind": "shape", "state": {"FillColor": "#FF00001"}})"),
                "layers[0].state.FillColor: " + kColourWhy},
        Refusal{"ColourNumber", WithLayers(R"({"kind": "shape", "state": {"LineColor": 255}})"),
                "layers[0].state.LineColor: " + kColourWhy},
        Refusal{"SystemColourTooHigh",
                WithLayers(R"({"kind": "text", "state": {"TextColor": "system:256"}})"),
                "layers[0].state.TextColor: " + kColourWhy},
        Refusal{"SystemColourNoIndex",
                WithLayers(R"({"kind": "text", "state": {"TextColor": "system:"}})"),
                "layers[0].state.TextColor: " + kColourWhy},
        Refusal{"BadKind", WithLayers(R"({"kind": "text"}, {"kind": "circle"})"),
                R"(layers[1].kind: must be "text", "image" or "shape")"},
        Refusal{"MissingKind", WithLayers(R"({"Enabled": 1})"),
                R"(layers[0].kind: missing ("text", "image" or "shape"))"},
        Refusal{"LayerNotObject", WithLayers(R"("text")"), "layers[0]: must be an object"},
        Refusal{"EnabledTwo", WithLayers(R"({"kind": "text", "Enabled": 2})"),
                "layers[0].Enabled: must be 0 or 1"},
        Refusal{"ShapeKindFour", WithLayers(R"({"kind": "shape", "ShapeKind": 4})"),
                "layers[0].ShapeKind: must be 0..3"},
        Refusal{"KeepLoopingText", WithLayers(R"({"kind": "image", "KeepLooping": "yes"})"),
                "layers[0].KeepLooping: must be a whole number"},
        Refusal{"LinesNotArray", WithLayers(R"({"kind": "text", "Lines": "hello"})"),
                "layers[0].Lines: must be an array of strings"},
        Refusal{"LineNotString", WithLayers(R"({"kind": "text", "Lines": ["a", 1]})"),
                "layers[0].Lines[1]: must be a string"},
        Refusal{"FileNameNumber", WithLayers(R"({"kind": "image", "FileName": 1})"),
                "layers[0].FileName: must be a string"},
        Refusal{"StateNotObject", WithLayers(R"({"kind": "text", "state": []})"),
                "layers[0].state: must be an object"},
        Refusal{"KeyframesNotArray", WithLayers(R"({"kind": "text", "keyframes": {}})"),
                "layers[0].keyframes: must be an array"},
        Refusal{"PointsNotList", WithLayers(R"({"kind": "shape", "state": {"Points": [1, 2]}})"),
                "layers[0].state.Points[0]: " + kPointWhy},
        Refusal{"PointOneNumber",
                WithLayers(R"({"kind": "shape", "state": {"Points": [[1, 2], [3]]}})"),
                "layers[0].state.Points[1]: " + kPointWhy},
        Refusal{"PointText", WithLayers(R"({"kind": "shape", "state": {"Points": [[1, "2"]]}})"),
                "layers[0].state.Points[0]: " + kPointWhy},
        Refusal{"PointsObject", WithLayers(R"({"kind": "shape", "state": {"Points": {}}})"),
                "layers[0].state.Points: must be a list of [x, y] points"},
        Refusal{"NoPoints", WithLayers(R"({"kind": "shape", "state": {"Points": []}})"),
                "layers[0].state.Points: must hold at least one point"},
        Refusal{"PointBeyondFixed",
                WithLayers(R"({"kind": "shape", "state": {"Points": [[0, 0], [32768, 1]]}})"),
                "layers[0].state.Points[1]: x and y must be -32768..32767"},
        Refusal{"KeysOutOfOrder",
                WithLayers(R"({"kind": "image", "keyframes": [{"Time": 5}, {"Time": 5},
                               {"Time": 4}]})"),
                "layers[0].keyframes[2].Time: keyframes must be in ascending time order "
                "(4 after 5)"},
        Refusal{"KeyPointCount",
                WithLayers(R"({"kind": "shape", "state": {"Points": [[0, 0], [1, 1]]},
                               "keyframes": [{"Points": [[0, 0], [1, 1]]},
                                             {"Time": 1, "Points": [[0, 0]]}]})"),
                "layers[0].keyframes[1].Points: must hold 2 points like the layer's state, "
                "not 1"},
        Refusal{"KeyPointCountByDefault",
                WithLayers(R"({"kind": "shape", "state": {"Points": [[0, 0], [1, 1]]},
                               "keyframes": [{"Time": 1}]})"),
                "layers[0].keyframes[0].Points: must hold 2 points like the layer's state, "
                "not 1"},
        Refusal{"SelectedKeyMissing",
                WithLayers(R"({"kind": "text", "state": {"SelectedKeyIndex": 1},
                               "keyframes": [{"Time": 0}]})"),
                "layers[0].state.SelectedKeyIndex: must be -1..0 (the layer has 1 keyframes)"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A cut-off document is refused with the JSON parser's message and the byte offset where parsing
// stopped.
TEST(WatermarkTemplate, NotJsonSaysWhere) {
    QString error;
    EXPECT_FALSE(WatermarkTemplateFromJson("{\"format\": ", QDir::temp(), &error));
    EXPECT_TRUE(error.startsWith("not a JSON file: ")) << error.toStdString();
    EXPECT_TRUE(error.contains("at byte")) << error.toStdString();
}

// A refused file leaves the live watermark and effects as they were, even
// when the refusal comes after good layers; a good one replaces them.
TEST(WatermarkTemplate, RefusedFileLeavesTheLiveWatermarkAlone) {
    QTemporaryDir dir;
    WatermarkLayers live;
    live.InsertTop(std::make_unique<TTextLayer>(QStringList{"live"}));
    // The address is kept so the check can tell that the very same layer object survived, not a
    // copy with equal values.
    TLayer* liveLayer = &live.At(0);
    static_cast<TTextLayer&>(live.At(0)).State.Opacity = 77;
    EffectSettings liveEffects;
    liveEffects.Noise = 5;

    const QString bad = dir.filePath("bad.tessaly.json");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid effects and two valid layers come before the bad third layer. A loader that applied
    // parts as it went would leave Blur 3 or extra layers behind.
    file.write(R"({"format": "tessaly-watermark", "version": 1, "effects": {"Blur": 3},
                   "layers": [{"kind": "text"}, {"kind": "shape"}, {"kind": "image",
                   "state": {"Opacity": 300}}]})");
    file.close();

    QString error;
    EXPECT_FALSE(LoadWatermarkTemplateInto(bad, live, liveEffects, &error));
    EXPECT_EQ(error, "layers[2].state.Opacity: must be 0..255");
    ASSERT_EQ(live.Count(), 1);
    EXPECT_EQ(&live.At(0), liveLayer);
    EXPECT_EQ(static_cast<TTextLayer&>(live.At(0)).Lines, QStringList{"live"});
    EXPECT_EQ(static_cast<TTextLayer&>(live.At(0)).State.Opacity, 77);
    EXPECT_EQ(liveEffects.Noise, 5);
    // Blur stays 0, so none of the file's effects reached the live settings.
    EXPECT_EQ(liveEffects.Blur, 0);

    // A missing file is refused with its path and "cannot open", and the live watermark keeps its
    // one layer.
    EXPECT_FALSE(LoadWatermarkTemplateInto(dir.filePath("none.json"), live, liveEffects, &error));
    EXPECT_TRUE(error.startsWith(dir.filePath("none.json") + ": cannot open"))
        << error.toStdString();
    EXPECT_EQ(live.Count(), 1);

    const QString good = dir.filePath("good.tessaly.json");
    WatermarkLayers two;
    // The curve, inserted first, ends up at index 1, under the rectangle at 0.
    two.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Curve));
    two.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Rectangle));
    EffectSettings goodEffects;
    goodEffects.Mosaic = 12;
    ASSERT_TRUE(SaveWatermarkTemplate(good, two, goodEffects, &error));
    ASSERT_TRUE(LoadWatermarkTemplateInto(good, live, liveEffects, &error)) << error.toStdString();
    ASSERT_EQ(live.Count(), 2);
    EXPECT_EQ(static_cast<TSignLayer&>(live.At(0)).ShapeKind, TShapeKind::Rectangle);
    EXPECT_EQ(static_cast<TSignLayer&>(live.At(1)).ShapeKind, TShapeKind::Curve);
    EXPECT_TRUE(liveEffects == goodEffects);
}

TEST(WatermarkTemplate, SaveReplacesAnEarlierFileAndReportsAnUnwritablePath) {
    QTemporaryDir dir;
    const QString path = dir.filePath("mark.tessaly.json");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Anything left of these bytes after the save would trail the JSON object and make the
    // following load fail.
    old.write(QByteArray(10000, 'x'));  // longer than the template
    old.close();

    WatermarkLayers layers;
    layers.InsertTop(std::make_unique<TTextLayer>(QStringList{"a"}));
    QString error;
    ASSERT_TRUE(SaveWatermarkTemplate(path, layers, {}, &error)) << error.toStdString();
    EXPECT_TRUE(LoadWatermarkTemplate(path, &error)) << error.toStdString();

    const QString nowhere = dir.filePath("no/such/folder/mark.tessaly.json");
    // The missing folders are not created; the save fails, and the error starts with the path and
    // "cannot write".
    EXPECT_FALSE(SaveWatermarkTemplate(nowhere, layers, {}, &error));
    EXPECT_TRUE(error.startsWith(nowhere + ": cannot write")) << error.toStdString();
}

// Every bound itself is taken, so what the editors can make always reads
// back.
TEST(WatermarkTemplate, ValuesAtTheirBoundsAreTaken) {
    // Builds 256 layers: one text layer at every position, angle, ratio and time bound, then 10000
    // keyframes, 100 lines, one 2000-character line and 1000 points. Then come 251 empty shapes; 5
    // + 251 = 256, the most layers allowed.
    QTemporaryDir dir;
    const std::string layers =
        R"({"kind": "text", "Lines": ["x"], "state": {"PosX": -10000, "PosY": 10000,
            "Angle": -3600000, "AutoFontRatio": 1000, "AutoLineSpacingRatio": -1000},
            "keyframes": [{"Time": 0, "Angle": 3600000}, {"Time": 86400000000}]}, )" +
        TextWithKeyframes(10000) + ", " + TextWithLines(100, 1) + ", " + TextWithLines(1, 2000) +
        ", " + ShapeWithPoints(1000) + ", " + ManyLayers(251);
    QString error;
    const auto loaded = WatermarkTemplateFromJson(WithLayers(layers), QDir(dir.path()), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(loaded->layers.Count(), 256);
    const auto& first = static_cast<const TTextLayer&>(loaded->layers.At(0));
    EXPECT_EQ(first.State.PosX, -10000);
    EXPECT_EQ(first.Keyframes[0]->Angle, 3600000);
    EXPECT_EQ(first.Keyframes[1]->Time, kMaxTemplateTime);
    EXPECT_EQ(static_cast<const TTextLayer&>(loaded->layers.At(1)).Keyframes.size(), 10000u);
    // Layer 4 is the shape from ShapeWithPoints(1000).
    EXPECT_EQ(static_cast<const TSignLayer&>(loaded->layers.At(4)).State.Points.size(), 1000u);
}

// Each effect reads its ends from the effect table and nothing past them.
TEST(WatermarkTemplate, EffectsKeepTheEffectTablesRanges) {
    QTemporaryDir dir;
    // Builds a file with one effect set to value; row.name is the JSON key.
    auto withEffect = [](const EffectRow& row, int64_t value) {
        return QByteArray(R"({"format": "tessaly-watermark", "version": 1, "effects": {")") +
               row.name + "\": " + QByteArray::number(value) + "}}";
    };
    for (const EffectRow& row : kEffectTable) {
        SCOPED_TRACE(row.name);
        // Both ends of each table range must load and be stored unchanged in the field that the
        // member pointer row.setting names.
        for (const int32_t end : {row.min, row.max}) {
            QString error;
            const auto loaded =
                WatermarkTemplateFromJson(withEffect(row, end), QDir(dir.path()), &error);
            ASSERT_TRUE(loaded) << error.toStdString();
            EXPECT_EQ(loaded->effects.*row.setting, end);
        }
        // A switch's two values are named as such.
        const QString range = row.max == 1 ? QStringLiteral("0 or 1")
                                           : QStringLiteral("%1..%2").arg(row.min).arg(row.max);
        const QString why = QStringLiteral("effects.%1: must be %2").arg(row.name, range);
        // One past each end is computed in 64 bits, so row.min - 1 cannot overflow int32_t when a
        // range starts at that type's limit.
        for (const int64_t past : {int64_t{row.min} - 1, int64_t{row.max} + 1}) {
            QString error;
            EXPECT_FALSE(
                WatermarkTemplateFromJson(withEffect(row, past), QDir(dir.path()), &error));
            EXPECT_EQ(error, why);
        }
    }
}

// A picture that cannot be read leaves the default picture in its layer and is
// listed with the layer's index and the name as resolved; a layer naming no
// file is the built-in picture, drawn as it is and not listed.
TEST(WatermarkTemplate, PicturesThatCannotBeReadAreListed) {
    // The layers are a missing file (0), a good picture (1), a text layer (2), an image with no
    // FileName (3), bytes that are no picture (4) and a folder named like a picture (5). Only 0, 4
    // and 5 are listed.
    QTemporaryDir dir;
    WritePicture(dir.filePath("good.png"), 3, 2);
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    const QByteArray json = WithLayers(
        R"({"kind": "image", "FileName": "missing.png"}, {"kind": "image", "FileName": "good.png"},
           {"kind": "text"}, {"kind": "image"}, {"kind": "image", "FileName": "junk.png"},
           {"kind": "image", "FileName": "folder.png"})");
    QString error;
    const auto loaded = WatermarkTemplateFromJson(json, QDir(dir.path()), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    const QDir folder(dir.path());
    QStringList texts;
    for (const MissingPicture& missing : loaded->missingPictures)
        texts << MissingPictureText(missing);
    EXPECT_EQ(texts,
              (QStringList{
                  "layers[0].FileName: cannot read the picture " + folder.filePath("missing.png"),
                  "layers[4].FileName: cannot read the picture " + folder.filePath("junk.png"),
                  "layers[5].FileName: cannot read the picture " + folder.filePath("folder.png"),
              }));
    // Layers 0, 4 and 5 fall back to the default picture and its mask; layer 3 draws the same
    // picture without being listed.
    for (int i : {0, 3, 4, 5}) {
        const auto& image = static_cast<const TImageLayer&>(loaded->layers.At(i));
        EXPECT_EQ(image.Picture, DefaultPicture().picture) << "layer " << i;
        EXPECT_EQ(image.PictureMask, DefaultPicture().mask) << "layer " << i;
    }
    // The good file is read at its own size, 3 x 2.
    EXPECT_EQ(static_cast<const TImageLayer&>(loaded->layers.At(1)).Picture.Width(), 3);
}

// Every layer holds its own copy of its picture, so the pixels count once
// per layer.
TEST(WatermarkTemplate, PicturesTogetherAreBounded) {
    QTemporaryDir dir;
    // Each 4096 x 4096 picture is 16777216 pixels. Four make 67108864, exactly the limit, so they
    // load; a fifth brings the total to 83886080 and is refused at layers[4].
    WritePicture(dir.filePath("big.png"), 4096, 4096);
    const std::string big = R"({"kind": "image", "FileName": "big.png"})";
    std::string four = big;
    for (int i = 0; i < 3; ++i) four += ", " + big;
    QString error;
    const auto loaded = WatermarkTemplateFromJson(WithLayers(four), QDir(dir.path()), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(loaded->layers.Count(), 4);
    EXPECT_FALSE(
        WatermarkTemplateFromJson(WithLayers(four + ", " + big), QDir(dir.path()), &error));
    EXPECT_EQ(error,
              "layers[4].FileName: the template's pictures must hold at most 67108864 pixels in "
              "all; with this 4096 x 4096 picture they hold 83886080");
}

// A name that is no regular file would read forever (a device), wait for a
// writer (a pipe) or say little (a folder); a huge file is no template.
TEST(WatermarkTemplate, PathsThatAreNoRegularFileOrTooLargeAreRefused) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.tessaly.json");
    // Opening a named pipe for reading blocks until a writer appears, so this case would hang if
    // the loader opened it before checking the file kind.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = dir.filePath("large.tessaly.json");
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray good = R"({"format": "tessaly-watermark", "version": 1})";
    // One byte past kMaxTemplateFileBytes, padded with spaces after a valid header, so the only
    // fault is the size.
    file.write(good + QByteArray(kMaxTemplateFileBytes + 1 - good.size(), ' '));
    file.close();
    const QString justFits = dir.filePath("fits.tessaly.json");
    QFile fits(justFits);
    ASSERT_TRUE(fits.open(QIODevice::WriteOnly));
    // Exactly kMaxTemplateFileBytes; trailing spaces are valid JSON, so this file loads and the
    // bound itself is taken.
    fits.write(good + QByteArray(kMaxTemplateFileBytes - good.size(), ' '));
    fits.close();

    const QString notRegular =
        ": not a regular file (a folder, device or pipe cannot be a template)";
    struct Case {
        QString path, error;
    };
    for (const Case& c :
         {Case{dir.path(), dir.path() + notRegular}, Case{pipe, pipe + notRegular},
          Case{"/dev/zero", "/dev/zero" + notRegular},
          Case{large, large + ": larger than the 4194304 bytes a template may have"}}) {
        QString error;
        EXPECT_FALSE(LoadWatermarkTemplate(c.path, &error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error);
    }
    QString error;
    EXPECT_TRUE(LoadWatermarkTemplate(justFits, &error)) << error.toStdString();
}

}  // namespace
