/*
 * Writes watermark layers and effect settings as an indented JSON template and reads them back
 * with strict checks, reporting the first refused value by its path, such as
 * "layers[2].state.Opacity: must be 0..255". Each record type has one field table pairing a save
 * and a load function per member, and RecordToJson and RecordFromJson both walk it. Layer readers
 * first check the layer-level keys, then read "state" and "keyframes" over a new layer's defaults.
 * Loading reads the file within a byte limit, parses it, checks format, version and root keys,
 * builds the layers and inserts them in reverse so the list matches the file's order.
 */
#include "conversion/WatermarkTemplate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "conversion/NewLayerDefaults.h"
#include "effects/EffectTable.h"
#include "layers/ImageLayer.h"
#include "layers/PictureFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "layers/WorkBitmap.h"
#include "layers/image/DefaultPicture.h"

namespace {

// ---------------------------------------------------------------------------
// Reading single values. Each reader takes the field's full path for its
// message and returns false with *error set when the value is refused.

bool Fail(QString* error, const QString& where, const QString& why) {
    // The error pointer may be null; then the message is dropped. The result is always false, so
    // callers can write "return Fail(...)".
    if (error) *error = where + QStringLiteral(": ") + why;
    return false;
}

// The same as Fail for readers that return a layer, giving null.
std::unique_ptr<TLayer> NoLayer(QString* error, const QString& where, const QString& why) {
    Fail(error, where, why);
    return nullptr;
}

bool IsHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

QString RangeText(int64_t lo, int64_t hi) {
    // Flags get the plainer wording; every other range reads like "must be 0..255".
    if (lo == 0 && hi == 1) return QStringLiteral("must be 0 or 1");
    return QStringLiteral("must be %1..%2").arg(lo).arg(hi);
}

bool ReadWhole(const QJsonValue& v, int64_t lo, int64_t hi, const QString& where, int64_t* out,
               QString* error) {
    // A QJsonValue number is a double, so a quoted "5" or a boolean is refused here.
    if (!v.isDouble()) return Fail(error, where, QStringLiteral("must be a whole number"));
    const double d = v.toDouble();
    // A value such as 2.5 is refused as not whole, before any range check.
    if (!std::isfinite(d) || std::trunc(d) != d)
        return Fail(error, where, QStringLiteral("must be a whole number"));
    // toInteger gives its fallback for whole numbers beyond 64 bits: two
    // different fallbacks tell those apart from a real value.
    const qint64 a = v.toInteger(0);
    // For example, 1e20 is finite and whole but does not fit in 64 bits, so the two calls return 0
    // and 1, which differ, and the range message is shown.
    if (a != v.toInteger(1)) return Fail(error, where, RangeText(lo, hi));
    // Both bounds are inclusive.
    if (a < lo || a > hi) return Fail(error, where, RangeText(lo, hi));
    *out = a;
    return true;
}

bool ReadReal(const QJsonValue& v, double lo, double hi, const QString& where, double* out,
              QString* error) {
    // The output is written only after every check passes, so a refused value leaves the member
    // unchanged.
    if (!v.isDouble()) return Fail(error, where, QStringLiteral("must be a number"));
    const double d = v.toDouble();
    if (!std::isfinite(d)) return Fail(error, where, QStringLiteral("must be a finite number"));
    if (d < lo || d > hi) {
        // An infinite upper bound means the range is open above, so the message names only the
        // minimum.
        if (std::isinf(hi))
            return Fail(error, where, QStringLiteral("must be at least %1").arg(lo));
        return Fail(error, where, QStringLiteral("must be %1..%2").arg(lo).arg(hi));
    }
    *out = d;
    return true;
}

// Colours: "#RRGGBB" for a plain colour, "system:N" for a system colour
// code, null for "no colour chosen".
constexpr uint32_t kSystemColorFlag = 0x80000000u;

QJsonValue ColorToJson(TColor color) {
    // kColorNone is written as null and read back as kColorNone by ReadColor.
    if (color == kColorNone) return QJsonValue(QJsonValue::Null);
    // The low byte is written first as red and bits 16..23 last as blue. For example, 0x00336699
    // becomes "#996633".
    const auto bits = static_cast<uint32_t>(color);
    // The top byte must be exactly the flag; the low byte is the system colour's index, so
    // 0x80000005 becomes "system:5".
    if ((bits & 0xff000000u) == kSystemColorFlag)
        return QStringLiteral("system:%1").arg(bits & 0xffu);
    // Pickers give nothing else; any other high byte draws as its low 24
    // bits, which is what is kept.
    return QStringLiteral("#%1%2%3")
        .arg(bits & 0xffu, 2, 16, QLatin1Char('0'))
        .arg((bits >> 8) & 0xffu, 2, 16, QLatin1Char('0'))
        .arg((bits >> 16) & 0xffu, 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool ReadColor(const QJsonValue& v, const QString& where, TColor* out, QString* error) {
    static const QString kWhy =
        QStringLiteral("must be \"#RRGGBB\", \"system:N\" (N 0..255) or null");
    // null is the "no colour" case and is the only non-string accepted.
    if (v.isNull()) {
        *out = kColorNone;
        return true;
    }
    if (!v.isString()) return Fail(error, where, kWhy);
    const QString text = v.toString();
    // Only exactly seven characters are accepted, a "#" followed by six digits.
    if (text.size() == 7 && text.startsWith(QLatin1Char('#'))) {
        // toUInt alone would also take a sign or spaces.
        bool ok = true;
        for (int i = 1; i < 7; ++i) ok = ok && IsHexDigit(text.at(i));
        // toUInt runs only after every digit has passed IsHexDigit; "#99663G" never reaches it.
        const uint rgb = ok ? QStringView(text).mid(1).toUInt(&ok, 16) : 0;
        if (ok) {
            *out = MakeColor(static_cast<int>((rgb >> 16) & 0xff),
                             static_cast<int>((rgb >> 8) & 0xff), static_cast<int>(rgb & 0xff));
            return true;
        }
    }
    // "system:" must be followed only by decimal digits.
    if (text.startsWith(QStringLiteral("system:"))) {
        const QStringView digits = QStringView(text).mid(7);
        // The bare "system:" is refused here because its digit list is empty.
        bool ok = !digits.isEmpty();
        for (QChar c : digits) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const uint index = ok ? digits.toUInt(&ok) : 0;
        // A value above 255 does not fit in the low byte the flag leaves free, so "system:300" is
        // refused.
        if (ok && index <= 255) {
            *out = static_cast<TColor>(kSystemColorFlag | index);
            return true;
        }
    }
    // A string that fails both forms, including a seven-character "#" string with a non-hex digit,
    // gets the one shared message.
    return Fail(error, where, kWhy);
}

// 16.16 fixed point holds -32768 up to just below 32768.
constexpr double kMinCoordinate = -32768.0;
// The largest 16.16 value, one 65536th below 32768.
constexpr double kMaxCoordinate = 32767.0 + 65535.0 / 65536.0;

QJsonValue PointsToJson(const std::vector<TFixedPoint>& points) {
    QJsonArray list;
    for (const TFixedPoint& p : points)
        list.append(QJsonArray{FixedToFloat(p.X), FixedToFloat(p.Y)});
    return list;
}

bool ReadPoints(const QJsonValue& v, const QString& where, std::vector<TFixedPoint>* out,
                QString* error) {
    // The whole list is checked before *out is replaced, so a refused list leaves the member as it
    // was.
    if (!v.isArray()) return Fail(error, where, QStringLiteral("must be a list of [x, y] points"));
    const QJsonArray list = v.toArray();
    // An empty list is refused; the drawing and the area code need at least one point.
    if (list.isEmpty()) return Fail(error, where, QStringLiteral("must hold at least one point"));
    if (list.size() > kMaxTemplatePoints)
        return Fail(error, where,
                    QStringLiteral("must hold at most %1 points (it has %2)")
                        .arg(kMaxTemplatePoints)
                        .arg(list.size()));
    std::vector<TFixedPoint> points;
    points.reserve(static_cast<size_t>(list.size()));
    for (qsizetype j = 0; j < list.size(); ++j) {
        // The path grows per point, for example "layers[0].state.Points[3]", so the message names
        // the exact entry.
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(j);
        const QJsonValue p = list.at(j);
        const QJsonArray xy = p.toArray();
        // toArray on a non-array yields an empty array, but the explicit isArray check is what
        // decides here.
        if (!p.isArray() || xy.size() != 2 || !xy.at(0).isDouble() || !xy.at(1).isDouble())
            return Fail(error, at, QStringLiteral("must be [x, y], two numbers"));
        const double x = xy.at(0).toDouble();
        const double y = xy.at(1).toDouble();
        // The bounds are inclusive, so 32767.5 is accepted and 32768 is refused.
        if (!(x >= kMinCoordinate && x <= kMaxCoordinate && y >= kMinCoordinate &&
              y <= kMaxCoordinate))
            return Fail(error, at, QStringLiteral("x and y must be -32768..32767"));
        points.push_back({FloatToFixed(x), FloatToFixed(y)});
    }
    *out = std::move(points);
    return true;
}

// ---------------------------------------------------------------------------
// Field tables: one entry for every member of a record, with how it is
// written and read. The tables are the one place that lists the fields, so
// writing and reading cannot drift apart.

template <class R>
struct Field {
    // The JSON key, matched exactly when reading.
    const char* name;
    // Turns the member's value into its JSON form.
    std::function<QJsonValue(const R&)> save;
    // Writes the member in place when the value is accepted, and otherwise fills *error with the
    // path in `where`.
    std::function<bool(const QJsonValue&, R&, const QString& where, QString* error)> load;
};

// The default range is the member type's own limits, so the narrowing cast below cannot lose bits;
// a uint8_t member takes 0..255.
template <class R, class T>
Field<R> Whole(const char* name, T R::*member, int64_t lo = std::numeric_limits<T>::min(),
               int64_t hi = std::numeric_limits<T>::max()) {
    return {name, [member](const R& r) { return QJsonValue(static_cast<qint64>(r.*member)); },
            [member, lo, hi](const QJsonValue& v, R& r, const QString& where, QString* error) {
                int64_t value = 0;
                if (!ReadWhole(v, lo, hi, where, &value, error)) return false;
                // The value has already passed lo..hi, which lies within T's range.
                r.*member = static_cast<T>(value);
                return true;
            }};
}

template <class R>
Field<R> Flag(const char* name, uint8_t R::*member) {
    // Stored as 0 or 1 so that ReadWhole's message reads "must be 0 or 1".
    return Whole(name, member, 0, 1);
}

template <class R>
Field<R> Real(const char* name, double R::*member,
              double lo = -std::numeric_limits<double>::infinity(),
              double hi = std::numeric_limits<double>::infinity()) {
    // With the default infinite bounds, any finite number is accepted.
    return {name, [member](const R& r) { return QJsonValue(r.*member); },
            [member, lo, hi](const QJsonValue& v, R& r, const QString& where, QString* error) {
                // ReadReal writes straight into the member, but only after its checks pass.
                return ReadReal(v, lo, hi, where, &(r.*member), error);
            }};
}

template <class R>
Field<R> Colour(const char* name, TColor R::*member) {
    return {name, [member](const R& r) { return ColorToJson(r.*member); },
            [member](const QJsonValue& v, R& r, const QString& where, QString* error) {
                return ReadColor(v, where, &(r.*member), error);
            }};
}

template <class R>
Field<R> Text(const char* name, std::string R::*member) {
    // The string goes through QString in both directions; toStdString gives UTF-8.
    return {name, [member](const R& r) { return QJsonValue(QString::fromStdString(r.*member)); },
            [member](const QJsonValue& v, R& r, const QString& where, QString* error) {
                // Numbers or null are refused; an empty string is accepted.
                if (!v.isString()) return Fail(error, where, QStringLiteral("must be a string"));
                r.*member = v.toString().toStdString();
                return true;
            }};
}

template <class R>
Field<R> Points(const char* name, std::vector<TFixedPoint> R::*member) {
    return {name, [member](const R& r) { return PointsToJson(r.*member); },
            [member](const QJsonValue& v, R& r, const QString& where, QString* error) {
                return ReadPoints(v, where, &(r.*member), error);
            }};
}

// Ranges are those the editors can produce, so a template saved from them
// always reads back; positions, angles, times and the automatic size ratios
// are held to what any watermark needs (the header's table), which keeps
// the drawing's arithmetic in range.
template <class R>
Field<R> Position(const char* name, double R::*member) {
    // The range is symmetric, from -kMaxTemplatePosition to kMaxTemplatePosition.
    return Real(name, member, -kMaxTemplatePosition, kMaxTemplatePosition);
}

template <class R>
Field<R> Angle(const char* name, int64_t R::*member) {
    // Angles are read as whole numbers in a symmetric range.
    return Whole(name, member, -kMaxTemplateAngle, kMaxTemplateAngle);
}

template <class R>
Field<R> KeyTime() {
    // Every record type has a Time member under the same key. It cannot be negative, and
    // RecordsFromJson checks its order across keys.
    return Whole("Time", &R::Time, 0, kMaxTemplateTime);
}

template <class R>
Field<R> Ratio(const char* name, double R::*member, double lo = 0) {
    // Most ratios cannot go below zero; a caller passes a negative lower bound where needed.
    return Real(name, member, lo, kMaxTemplateSizeRatio);
}

// The table is built on the first call and shared after that. Its entries decide both which keys
// are written and which are accepted.
const std::vector<Field<TMyTEXT_LAYER>>& TextFields() {
    using R = TMyTEXT_LAYER;
    // The bounds fields take the full range of their type, since they are values written back by
    // drawing.
    static const std::vector<Field<R>> fields{
        Position("PosX", &R::PosX),
        Position("PosY", &R::PosY),
        Whole("BoundsLeft", &R::BoundsLeft),
        Whole("BoundsTop", &R::BoundsTop),
        Whole("BoundsRight", &R::BoundsRight),
        Whole("BoundsBottom", &R::BoundsBottom),
        Flag("AutoSize", &R::AutoSize),
        Ratio("AutoFontRatio", &R::AutoFontRatio),
        // Line spacing may be negative, and so its ratio.
        Ratio("AutoLineSpacingRatio", &R::AutoLineSpacingRatio, -kMaxTemplateSizeRatio),
        Whole("TextWidth", &R::TextWidth),
        Whole("TextHeight", &R::TextHeight),
        Whole("LineHeight", &R::LineHeight),
        Whole("Opacity", &R::Opacity, 0, 255),
        Colour("TextColor", &R::TextColor),
        Angle("Angle", &R::Angle),
        Whole("AngleSlider", &R::AngleSlider, 0, 360),
        Flag("TileMode", &R::TileMode),
        Whole("TileSpacing", &R::TileSpacing, 0, 100),
        Flag("ScrollEnabled", &R::ScrollEnabled),
        Whole("ScrollDirection", &R::ScrollDirection, 0, 1),
        Real("ScrollLength", &R::ScrollLength, 1, 10000),
        Real("ScrollInterval", &R::ScrollInterval, 1, 100),
        Flag("ScrollLoop", &R::ScrollLoop),
        Flag("ScrollFadeIn", &R::ScrollFadeIn),
        Flag("ScrollFadeOut", &R::ScrollFadeOut),
        Flag("Bold", &R::Bold),
        Flag("Italic", &R::Italic),
        Text("FontName", &R::FontName),
        Whole("FontSize", &R::FontSize, 0, kMaxTemplateFontSize),
        Whole("LineSpacing", &R::LineSpacing, -10000, 10000),
        Whole("CharSpacing", &R::CharSpacing, -10000, 10000),
        Flag("AlignLeft", &R::AlignLeft),
        Flag("AlignCenter", &R::AlignCenter),
        Flag("AlignRight", &R::AlignRight),
        Whole("ScaleX", &R::ScaleX, 1, 500),
        Whole("ScaleY", &R::ScaleY, 1, 500),
        Flag("ShadowEnabled", &R::ShadowEnabled),
        Colour("ShadowColor", &R::ShadowColor),
        Whole("ShadowDistance", &R::ShadowDistance, -10000, 10000),
        Flag("StrokeEnabled", &R::StrokeEnabled),
        Whole("StrokeWidth", &R::StrokeWidth, 1, 10000),
        Flag("StrokeFilled", &R::StrokeFilled),
        Colour("StrokeFillColor", &R::StrokeFillColor),
        Flag("CircleEnabled", &R::CircleEnabled),
        Whole("CircleRadiusX", &R::CircleRadiusX, 1, 10000),
        Whole("CircleRadiusY", &R::CircleRadiusY, 1, 10000),
        // The style dialog stores 180 - its -359..359 box.
        Whole("CircleStartAngle", &R::CircleStartAngle, -179, 539),
        Whole("CircleEndAngle", &R::CircleEndAngle, -179, 539),
        KeyTime<R>(),
        Whole("SelectedKeyIndex", &R::SelectedKeyIndex, -1),
    };
    // Returns a reference to the same vector on every call.
    return fields;
}

const std::vector<Field<TMyImage_LAYER>>& ImageFields() {
    using R = TMyImage_LAYER;
    // Size percentages are 0..200, and the blend mode is 0..8.
    static const std::vector<Field<R>> fields{
        Position("PosX", &R::PosX),
        Position("PosY", &R::PosY),
        Whole("WidthPercent", &R::WidthPercent, 0, 200),
        Whole("HeightPercent", &R::HeightPercent, 0, 200),
        Whole("BoundsLeft", &R::BoundsLeft),
        Whole("BoundsTop", &R::BoundsTop),
        Whole("BoundsRight", &R::BoundsRight),
        Whole("BoundsBottom", &R::BoundsBottom),
        Whole("Opacity", &R::Opacity, 0, 255),
        Angle("Angle", &R::Angle),
        Whole("AngleSlider", &R::AngleSlider, 0, 360),
        Whole("BlendMode", &R::BlendMode, 0, 8),
        Flag("TileMode", &R::TileMode),
        Whole("TileSpacing", &R::TileSpacing, 0, 100),
        Flag("AutoSize", &R::AutoSize),
        Ratio("AutoSizeRatio", &R::AutoSizeRatio),
        Ratio("AutoSizeRatioY", &R::AutoSizeRatioY),
        Whole("DrawnWidth", &R::DrawnWidth),
        Whole("DrawnHeight", &R::DrawnHeight),
        KeyTime<R>(),
        Whole("SelectedKeyIndex", &R::SelectedKeyIndex, -1),
    };
    // Returns a reference to the same vector on every call.
    return fields;
}

const std::vector<Field<TMySign_LAYER>>& SignFields() {
    using R = TMySign_LAYER;
    // A shape's position is carried along, not drawn: it stays free.
    static const std::vector<Field<R>> fields{
        Real("PosX", &R::PosX),
        Real("PosY", &R::PosY),
        Whole("Opacity", &R::Opacity, 0, 255),
        Angle("Angle", &R::Angle),
        Angle("AppliedAngle", &R::AppliedAngle),
        Whole("AngleSlider", &R::AngleSlider, 0, 360),
        Whole("LineWidth", &R::LineWidth, 1, 1000),
        Points("Points", &R::Points),
        Colour("LineColor", &R::LineColor),
        Colour("FillColor", &R::FillColor),
        Flag("ArrowHead", &R::ArrowHead),
        Whole("ArrowSize", &R::ArrowSize, 1, 1000),
        Flag("Closed", &R::Closed),
        Flag("Filled", &R::Filled),
        KeyTime<R>(),
        Whole("SelectedKeyIndex", &R::SelectedKeyIndex, -1),
    };
    // Returns a reference to the same vector on every call.
    return fields;
}

// Read from the effect table, so a template holds what the effect window
// can set and nothing the effect chain would limit.
const std::vector<Field<EffectSettings>>& EffectFields() {
    // Filled once by a lambda that is run immediately. Each table row gives the name, member
    // pointer and bounds, so a new effect row is saved and checked without change here.
    static const std::vector<Field<EffectSettings>> fields = [] {
        std::vector<Field<EffectSettings>> rows;
        for (const EffectRow& row : kEffectTable)
            rows.push_back(Whole(row.name, row.setting, row.min, row.max));
        return rows;
    }();
    return fields;
}

template <class R>
QJsonObject RecordToJson(const R& record, const std::vector<Field<R>>& fields) {
    // Every field is written, including those still at their defaults.
    QJsonObject object;
    // Entries are looked up by name, so their order in the table does not affect reading.
    for (const Field<R>& f : fields) object.insert(QLatin1String(f.name), f.save(record));
    return object;
}

// Reads the fields present in `v` over `record`, which holds the defaults.
template <class R>
bool RecordFromJson(const QJsonValue& v, const std::vector<Field<R>>& fields, const QString& where,
                    R& record, QString* error) {
    // Walks the object's keys rather than the table: absent fields keep what `record` held, and
    // any key the table lacks is refused.
    if (!v.isObject()) return Fail(error, where, QStringLiteral("must be an object"));
    const QJsonObject object = v.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString at = where + QLatin1Char('.') + it.key();
        const Field<R>* field = nullptr;
        // A linear search through the table for each key.
        for (const Field<R>& f : fields)
            if (it.key() == QLatin1String(f.name)) field = &f;
        if (!field) return Fail(error, at, QStringLiteral("unknown field"));
        // Reading stops at the first refused field, so the record may already be partly
        // overwritten; callers then discard it.
        if (!field->load(it.value(), record, at, error)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Pictures.

QString StoredPictureName(const QString& fileName, const QDir& folder) {
    // An empty name, which means the built-in picture, is kept empty.
    if (fileName.isEmpty()) return fileName;
    // cleanPath drops "." and ".." parts, so both forms compare the same.
    const QString absolute = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QString relative = folder.relativeFilePath(absolute);
    // Only pictures inside the template's folder are stored relative. With folder /t,
    // "/t/pics/a.png" becomes "pics/a.png", while "/x/a.png" gives "../x/a.png" and is kept
    // absolute.
    const bool outside = relative == QLatin1String("..") ||
                         relative.startsWith(QLatin1String("../")) ||
                         QDir::isAbsolutePath(relative);
    return outside ? absolute : relative;
}

QString ResolvedPictureName(const QString& stored, const QDir& folder) {
    // An empty name stays empty, so the layer is built from the built-in picture.
    if (stored.isEmpty()) return stored;
    // Relative names are taken from the template's folder, not from the working directory.
    return QDir::cleanPath(QDir::isAbsolutePath(stored) ? stored : folder.absoluteFilePath(stored));
}

// ---------------------------------------------------------------------------
// Layers.

const char* KindName(LayerKind kind) {
    // These names must match the ones LayerFromJson accepts; Sign layers are written as "shape".
    switch (kind) {
        case LayerKind::Text:
            return "text";
        case LayerKind::Image:
            return "image";
        case LayerKind::Sign:
            return "shape";
    }
    return "";
}

template <class Layer>
void RecordsToJson(const Layer& layer, const std::vector<Field<typename Layer::RecordType>>& fields,
                   QJsonObject& object) {
    // The state and every keyframe use the same field table.
    object.insert(QStringLiteral("state"), RecordToJson(layer.State, fields));
    QJsonArray keys;
    // Keys are written in list order, which RecordsFromJson requires to be ascending in time.
    for (const auto& key : layer.Keyframes) keys.append(RecordToJson(*key, fields));
    object.insert(QStringLiteral("keyframes"), keys);
}

QJsonObject LayerToJson(const TLayer& layer, const QDir& folder) {
    QJsonObject object;
    object.insert(QStringLiteral("kind"), QLatin1String(KindName(layer.Kind())));
    // Enabled is written as 0 or 1, the same as the flags inside the records.
    object.insert(QStringLiteral("Enabled"), static_cast<int>(layer.Enabled));
    switch (layer.Kind()) {
        case LayerKind::Text: {
            const auto& text = static_cast<const TTextLayer&>(layer);
            // Lines is written as a top-level key of the layer, outside its records.
            object.insert(QStringLiteral("Lines"), QJsonArray::fromStringList(text.Lines));
            RecordsToJson(text, TextFields(), object);
            break;
        }
        case LayerKind::Image: {
            const auto& image = static_cast<const TImageLayer&>(layer);
            // The file name is written relative to the template's folder where possible.
            object.insert(QStringLiteral("FileName"), StoredPictureName(image.FileName, folder));
            object.insert(QStringLiteral("KeepLooping"), static_cast<int>(image.KeepLooping));
            RecordsToJson(image, ImageFields(), object);
            break;
        }
        case LayerKind::Sign: {
            const auto& sign = static_cast<const TSignLayer&>(layer);
            object.insert(QStringLiteral("ShapeKind"), static_cast<int>(sign.ShapeKind));
            RecordsToJson(sign, SignFields(), object);
            break;
        }
    }
    return object;
}

// Reads "state" and "keyframes" of a layer over `defaults`; keys must come
// in time order and the state's selected key must exist.
template <class R>
bool RecordsFromJson(const QJsonObject& object, const std::vector<Field<R>>& fields,
                     const R& defaults, const QString& where, R& state,
                     std::vector<std::unique_ptr<R>>& keys, QString* error) {
    // The state starts from the new layer's defaults, so a template may leave out any field.
    state = defaults;
    if (object.contains(QLatin1String("state")) &&
        !RecordFromJson(object.value(QLatin1String("state")), fields,
                        where + QStringLiteral(".state"), state, error))
        return false;
    if (object.contains(QLatin1String("keyframes"))) {
        const QJsonValue list = object.value(QLatin1String("keyframes"));
        const QString at = where + QStringLiteral(".keyframes");
        // A "keyframes" key that is present but not an array is refused; an absent key simply
        // means no keys.
        if (!list.isArray()) return Fail(error, at, QStringLiteral("must be an array"));
        const QJsonArray array = list.toArray();
        // The count limit is checked before any key is built.
        if (array.size() > kMaxTemplateKeyframes)
            return Fail(error, at,
                        QStringLiteral("must hold at most %1 keyframes (it has %2)")
                            .arg(kMaxTemplateKeyframes)
                            .arg(array.size()));
        for (qsizetype k = 0; k < array.size(); ++k) {
            const QString keyAt = QStringLiteral("%1[%2]").arg(at).arg(k);
            // Each key starts from the defaults, not from the state read above, so a field a key
            // leaves out takes the new-layer value.
            auto key = std::make_unique<R>(defaults);
            if (!RecordFromJson(array.at(k), fields, keyAt, *key, error)) return false;
            // The interpolation walks keys in list order; out of order they
            // would make it jump back and forth.
            if (!keys.empty() && key->Time < keys.back()->Time)
                return Fail(
                    error, keyAt + QStringLiteral(".Time"),
                    QStringLiteral("keyframes must be in ascending time order (%1 after %2)")
                        .arg(key->Time)
                        .arg(keys.back()->Time));
            keys.push_back(std::move(key));
        }
    }
    // The editors index the key list with it.
    const int64_t lastKey = static_cast<int64_t>(keys.size()) - 1;
    if (state.SelectedKeyIndex > lastKey)
        return Fail(error, where + QStringLiteral(".state.SelectedKeyIndex"),
                    QStringLiteral("must be -1..%1 (the layer has %2 keyframes)")
                        .arg(lastKey)
                        .arg(keys.size()));
    return true;
}

template <class Layer>
void TakeRecords(Layer& layer, typename Layer::RecordType&& state,
                 std::vector<std::unique_ptr<typename Layer::RecordType>>&& keys) {
    // Keyframes takes ownership of the key records, and LastKeyframe points into them.
    layer.State = std::move(state);
    layer.Keyframes = std::move(keys);
    // LastKeyframe is null when there are no keys, and otherwise points to the last key in the
    // list.
    layer.LastKeyframe = layer.Keyframes.empty() ? nullptr : layer.Keyframes.back().get();
}

// Checks only the layer-level keys; keys inside "state" and "keyframes" are checked by
// RecordFromJson.
bool CheckFields(const QJsonObject& object, std::initializer_list<const char*> allowed,
                 const QString& where, const QString& kind, QString* error) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* name : allowed) known = known || it.key() == QLatin1String(name);
        if (!known)
            return Fail(error, where + QLatin1Char('.') + it.key(),
                        QStringLiteral("unknown field for %1 layer").arg(kind));
    }
    return true;
}

bool ReadLayerWhole(const QJsonObject& object, const char* name, int64_t lo, int64_t hi,
                    int64_t fallback, const QString& where, int64_t* out, QString* error) {
    *out = fallback;
    if (!object.contains(QLatin1String(name))) return true;
    return ReadWhole(object.value(QLatin1String(name)), lo, hi,
                     where + QLatin1Char('.') + QLatin1String(name), out, error);
}

std::unique_ptr<TLayer> TextLayerFromJson(const QJsonObject& object, const QString& where,
                                          QString* error) {
    if (!CheckFields(object, {"kind", "Enabled", "state", "keyframes", "Lines"}, where,
                     QStringLiteral("a text"), error))
        return nullptr;
    // Lines defaults to a new layer's lines and is replaced only when the key is present; an empty
    // array leaves the layer with no lines.
    QStringList lines = NewTextLayerLines();
    if (object.contains(QLatin1String("Lines"))) {
        const QString at = where + QStringLiteral(".Lines");
        const QJsonValue v = object.value(QLatin1String("Lines"));
        if (!v.isArray()) return NoLayer(error, at, QStringLiteral("must be an array of strings"));
        lines.clear();
        const QJsonArray array = v.toArray();
        // The count is checked before any line is read.
        if (array.size() > kMaxTemplateTextLines)
            return NoLayer(error, at,
                           QStringLiteral("must hold at most %1 lines (it has %2)")
                               .arg(kMaxTemplateTextLines)
                               .arg(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString lineAt = QStringLiteral("%1[%2]").arg(at).arg(i);
            if (!array.at(i).isString())
                return NoLayer(error, lineAt, QStringLiteral("must be a string"));
            const QString line = array.at(i).toString();
            // Each line's length is checked separately, so a refused line is named by its index.
            if (line.size() > kMaxTemplateLineLength)
                return NoLayer(error, lineAt,
                               QStringLiteral("must be at most %1 characters long (it has %2)")
                                   .arg(kMaxTemplateLineLength)
                                   .arg(line.size()));
            lines.append(line);
        }
    }
    TMyTEXT_LAYER state;
    std::vector<std::unique_ptr<TMyTEXT_LAYER>> keys;
    if (!RecordsFromJson(object, TextFields(), NewTextLayerState(), where, state, keys, error))
        return nullptr;
    // The layer is built only after every field has been read.
    auto layer = std::make_unique<TTextLayer>(std::move(lines));
    TakeRecords(*layer, std::move(state), std::move(keys));
    return layer;
}

// What reading the pictures of a template gathers on the way.
struct PictureTally {
    // The running total of pixels across every layer decoded so far in this template.
    int64_t pixels = 0;  // of every picture read so far
    // Names that were given but could not be read; loading continues past them.
    std::vector<MissingPicture> missing;
};

std::unique_ptr<TLayer> ImageLayerFromJson(const QJsonObject& object, const QString& where,
                                           int index, const QDir& folder, PictureTally& tally,
                                           QString* error) {
    if (!CheckFields(object, {"kind", "Enabled", "state", "keyframes", "FileName", "KeepLooping"},
                     where, QStringLiteral("an image"), error))
        return nullptr;
    QString fileName;
    if (object.contains(QLatin1String("FileName"))) {
        const QJsonValue v = object.value(QLatin1String("FileName"));
        if (!v.isString())
            return NoLayer(error, where + QStringLiteral(".FileName"),
                           QStringLiteral("must be a string"));
        // Resolved against the template's folder, so the layer gets a full, cleaned path.
        fileName = ResolvedPictureName(v.toString(), folder);
    }
    int64_t keepLooping = 0;
    // An absent KeepLooping takes the new-layer default.
    if (!ReadLayerWhole(object, "KeepLooping", 0, 1, kNewImageKeepLooping, where, &keepLooping,
                        error))
        return nullptr;
    TMyImage_LAYER state;
    std::vector<std::unique_ptr<TMyImage_LAYER>> keys;
    if (!RecordsFromJson(object, ImageFields(), NewImageLayerState(), where, state, keys, error))
        return nullptr;
    // Decoding the picture is the costly part, so it comes after every
    // field has been checked.
    auto layer = std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), fileName);
    // No picture after construction, whether no file was named or the named file gave nothing.
    if (layer->Picture.IsEmpty()) {
        // What the editor shows for a picture it cannot read, and what a
        // layer naming no file (made from the built-in picture) draws.
        layer->Picture = DefaultPicture().picture;
        layer->PictureMask = DefaultPicture().mask;
        // Only a named file counts as missing. The layer index is kept so MissingPictureText can
        // point at "layers[i].FileName".
        if (!fileName.isEmpty()) tally.missing.push_back({index, fileName});
    } else {
        // Each layer holds its own copy, and a conversion another one.
        tally.pixels += int64_t{layer->Picture.Width()} * layer->Picture.Height();
        if (tally.pixels > kMaxTemplatePicturePixels)
            return NoLayer(error, where + QStringLiteral(".FileName"),
                           QStringLiteral("the template's pictures must hold at most %1 pixels in "
                                          "all; with this %2 x %3 picture they hold %4")
                               .arg(kMaxTemplatePicturePixels)
                               .arg(layer->Picture.Width())
                               .arg(layer->Picture.Height())
                               .arg(tally.pixels));
    }
    layer->KeepLooping = static_cast<uint8_t>(keepLooping);
    TakeRecords(*layer, std::move(state), std::move(keys));
    return layer;
}

std::unique_ptr<TLayer> SignLayerFromJson(const QJsonObject& object, const QString& where,
                                          QString* error) {
    if (!CheckFields(object, {"kind", "Enabled", "state", "keyframes", "ShapeKind"}, where,
                     QStringLiteral("a shape"), error))
        return nullptr;
    int64_t shapeKind = 0;
    // ShapeKind must be 0..3; when absent it takes the new-shape default, which also picks the
    // state defaults below.
    if (!ReadLayerWhole(object, "ShapeKind", 0, 3, static_cast<int64_t>(kNewShapeKind), where,
                        &shapeKind, error))
        return nullptr;
    const auto kind = static_cast<TShapeKind>(shapeKind);
    TMySign_LAYER state;
    std::vector<std::unique_ptr<TMySign_LAYER>> keys;
    if (!RecordsFromJson(object, SignFields(), NewSignLayerState(kind), where, state, keys, error))
        return nullptr;
    // Keys are interpolated point by point.
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k]->Points.size() != state.Points.size())
            return NoLayer(error, QStringLiteral("%1.keyframes[%2].Points").arg(where).arg(k),
                           QStringLiteral("must hold %1 points like the layer's state, not %2")
                               .arg(state.Points.size())
                               .arg(keys[k]->Points.size()));
    auto layer = std::make_unique<TSignLayer>(kind);
    TakeRecords(*layer, std::move(state), std::move(keys));
    return layer;
}

std::unique_ptr<TLayer> LayerFromJson(const QJsonValue& v, int index, const QDir& folder,
                                      PictureTally& tally, QString* error) {
    const QString where = QStringLiteral("layers[%1]").arg(index);
    // Every error path starts with "layers[i]", so the message names the failing layer by its
    // place in the file.
    if (!v.isObject()) return NoLayer(error, where, QStringLiteral("must be an object"));
    const QJsonObject object = v.toObject();
    const QString kindAt = where + QStringLiteral(".kind");
    if (!object.contains(QLatin1String("kind")))
        return NoLayer(error, kindAt, QStringLiteral("missing (\"text\", \"image\" or \"shape\")"));
    // toString on a non-string gives an empty string, which falls through to the "must be" message
    // below.
    const QString kind = object.value(QLatin1String("kind")).toString();
    int64_t enabled = 1;
    // Enabled defaults to 1. It is read before dispatch, but the layer readers also list it as
    // allowed, and it is set once the layer exists.
    if (!ReadLayerWhole(object, "Enabled", 0, 1, 1, where, &enabled, error)) return nullptr;
    std::unique_ptr<TLayer> layer;
    if (kind == QLatin1String("text")) {
        layer = TextLayerFromJson(object, where, error);
    } else if (kind == QLatin1String("image")) {
        layer = ImageLayerFromJson(object, where, index, folder, tally, error);
    } else if (kind == QLatin1String("shape")) {
        layer = SignLayerFromJson(object, where, error);
    } else {
        return NoLayer(error, kindAt, QStringLiteral("must be \"text\", \"image\" or \"shape\""));
    }
    // The kind reader has already filled *error.
    if (!layer) return nullptr;
    layer->Enabled = static_cast<uint8_t>(enabled);
    return layer;
}

}  // namespace

QByteArray WatermarkTemplateToJson(const WatermarkLayers& layers, const EffectSettings& effects,
                                   const QDir& templateFolder) {
    // An absolute folder makes the relative picture names independent of the working directory.
    const QDir folder(templateFolder.absolutePath());
    QJsonArray list;
    // Layers are written in the list's At(0)..At(Count-1) order; reading restores that order.
    for (int i = 0; i < layers.Count(); ++i) list.append(LayerToJson(layers.At(i), folder));
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kWatermarkTemplateFormat));
    root.insert(QStringLiteral("version"), kWatermarkTemplateVersion);
    root.insert(QStringLiteral("effects"), RecordToJson(effects, EffectFields()));
    root.insert(QStringLiteral("layers"), list);
    // The root holds "format", "version", "effects" and "layers", the only keys the reader
    // accepts.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<LoadedTemplate> WatermarkTemplateFromJson(const QByteArray& json,
                                                        const QDir& templateFolder,
                                                        QString* error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // Parse errors report Qt's message and the byte offset.
    if (parse.error != QJsonParseError::NoError) {
        Fail(error, QStringLiteral("not a JSON file"),
             QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        Fail(error, QStringLiteral("not a watermark template"),
             QStringLiteral("the file must hold one JSON object"));
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    // A missing or non-string "format" reads as an empty string and fails this test.
    if (format.toString() != QLatin1String(kWatermarkTemplateFormat)) {
        Fail(error, QStringLiteral("format"),
             QStringLiteral("not a watermark template (must be \"%1\")")
                 .arg(kWatermarkTemplateFormat));
        return std::nullopt;
    }
    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isDouble()) {
        Fail(error, QStringLiteral("version"),
             QStringLiteral("must be the number %1").arg(kWatermarkTemplateVersion));
        return std::nullopt;
    }
    // Compared as a number, so 1 and 1.0 are the same version, while 1.5 is refused.
    if (version.toDouble() != kWatermarkTemplateVersion) {
        Fail(error, QStringLiteral("version"),
             QStringLiteral("%1 is not supported; this program reads version %2 templates")
                 .arg(version.toDouble())
                 .arg(kWatermarkTemplateVersion));
        return std::nullopt;
    }
    // Unknown root keys are checked after format and version, so a wrong file is reported as such
    // first.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString& key = it.key();
        if (key != QLatin1String("format") && key != QLatin1String("version") &&
            key != QLatin1String("effects") && key != QLatin1String("layers")) {
            Fail(error, key, QStringLiteral("unknown field"));
            return std::nullopt;
        }
    }

    LoadedTemplate loaded;
    // Effects start from a default-constructed value; an absent "effects" key keeps every default.
    if (root.contains(QLatin1String("effects")) &&
        !RecordFromJson(root.value(QLatin1String("effects")), EffectFields(),
                        QStringLiteral("effects"), loaded.effects, error))
        return std::nullopt;

    // An absent "layers" key gives a template with no layers.
    if (root.contains(QLatin1String("layers"))) {
        const QJsonValue list = root.value(QLatin1String("layers"));
        if (!list.isArray()) {
            Fail(error, QStringLiteral("layers"), QStringLiteral("must be an array"));
            return std::nullopt;
        }
        const QDir folder(templateFolder.absolutePath());
        const QJsonArray array = list.toArray();
        if (array.size() > kMaxTemplateLayers) {
            Fail(error, QStringLiteral("layers"),
                 QStringLiteral("must hold at most %1 layers (it has %2)")
                     .arg(kMaxTemplateLayers)
                     .arg(array.size()));
            return std::nullopt;
        }
        std::vector<std::unique_ptr<TLayer>> layers;
        PictureTally pictures;
        // The first refused layer ends loading, and nothing partly read is returned.
        for (int i = 0; i < static_cast<int>(array.size()); ++i) {
            auto layer = LayerFromJson(array.at(i), i, folder, pictures, error);
            if (!layer) return std::nullopt;
            layers.push_back(std::move(layer));
        }
        // Missing pictures are reported separately, without failing the load.
        loaded.missingPictures = std::move(pictures.missing);
        // The list inserts at the top, so the last layer goes in first.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            loaded.layers.InsertTop(std::move(*it));
    }
    return loaded;
}

bool SaveWatermarkTemplate(const QString& path, const WatermarkLayers& layers,
                           const EffectSettings& effects, QString* error) {
    // Picture names are made relative to the folder the template is saved in.
    const QByteArray json = WatermarkTemplateToJson(layers, effects, QFileInfo(path).absoluteDir());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so any failure
    // leaves an existing template unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return Fail(error, path, QStringLiteral("cannot write: %1").arg(file.errorString()));
    return true;
}

namespace {

std::optional<QByteArray> ReadTemplateFile(const QString& path, QString* error) {
    // Opened without waiting, so that a pipe without a writer cannot hold
    // the open up; what was opened is checked, not the name, which another
    // process may point elsewhere meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // errno still holds the open failure at this point.
    if (fd < 0) {
        Fail(error, path, QStringLiteral("cannot open: %1").arg(qt_error_string(errno)));
        return std::nullopt;
    }
    QFile file;
    // With AutoCloseHandle, QFile closes the descriptor on every later return, so only this
    // failure needs a manual close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Fail(error, path, QStringLiteral("cannot open: %1").arg(file.errorString()));
        return std::nullopt;
    }
    struct stat info {};
    // fstat examines the descriptor that was opened, so a name changed after open makes no
    // difference.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(error, path,
             QStringLiteral("not a regular file (a folder, device or pipe cannot be a template)"));
        return std::nullopt;
    }
    const QString tooLarge =
        QStringLiteral("larger than the %1 bytes a template may have").arg(kMaxTemplateFileBytes);
    // A file already known to be too large is refused before any byte is read.
    if (info.st_size > kMaxTemplateFileBytes) {
        Fail(error, path, tooLarge);
        return std::nullopt;
    }
    // The file may grow while it is read.
    const QByteArray bytes = file.read(kMaxTemplateFileBytes + 1);
    if (bytes.size() > kMaxTemplateFileBytes) {
        Fail(error, path, tooLarge);
        return std::nullopt;
    }
    // A read error is reported even when some bytes came back.
    if (file.error() != QFileDevice::NoError) {
        Fail(error, path, QStringLiteral("cannot read: %1").arg(file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

QString MissingPictureText(const MissingPicture& missing) {
    // For example, "layers[2].FileName: cannot read the picture /t/logo.png", using the index
    // recorded while reading.
    const QString where = QStringLiteral("layers[%1].FileName: ").arg(missing.layer);
    return where + QStringLiteral("cannot read the picture %1").arg(missing.fileName);
}

std::optional<LoadedTemplate> LoadWatermarkTemplate(const QString& path, QString* error) {
    const std::optional<QByteArray> json = ReadTemplateFile(path, error);
    if (!json) return std::nullopt;
    // Relative picture names resolve against the template file's own folder.
    return WatermarkTemplateFromJson(*json, QFileInfo(path).absoluteDir(), error);
}

bool LoadWatermarkTemplateInto(const QString& path, WatermarkLayers& layers,
                               EffectSettings& effects, QString* error,
                               std::vector<MissingPicture>* missingPictures) {
    // Loads completely before touching the targets, so on failure the caller's layers and effects
    // are unchanged.
    auto loaded = LoadWatermarkTemplate(path, error);
    if (!loaded) return false;
    layers = std::move(loaded->layers);
    effects = loaded->effects;
    // missingPictures may be null when the caller does not want the list.
    if (missingPictures) *missingPictures = std::move(loaded->missingPictures);
    return true;
}
