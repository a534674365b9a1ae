#include "layers/text/GlyphFace.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

namespace text {

namespace {

// Largest distance, in pixels, between a glyph's curve and the polygon that
// replaces it: under half the sample spacing of the 8 x 8 anti-aliasing.
constexpr double kFlatness = 0.05;
constexpr int kMaxCurveSteps = 64;

bool FontDatabaseAvailable() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The face at its design size (one pixel per design unit), unhinted, so that
// outlines and advances scale exactly to any cell height.
QRawFont LoadRawFont(const QString& family, bool bold, bool italic) {
    if (!FontDatabaseAvailable()) return {};
    QFont font(family);
    font.setPixelSize(64);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Latin);
    if (raw.isValid()) raw.setPixelSize(raw.unitsPerEm());
    return raw;
}

// What fontconfig gives for a name it knows nothing about: its catch-all
// default. A name that resolves to it (and is not its own name) is missing.
const QString& UnknownFaceFamily() {
    static const QString family =
        LoadRawFont(QStringLiteral("tessaly-no-such-face-7f3a"), false, false).familyName();
    return family;
}

bool IsKnownFace(const QRawFont& raw, const QString& requested) {
    if (!raw.isValid()) return false;
    if (QFontDatabase::hasFamily(requested)) return true;
    return raw.familyName().compare(UnknownFaceFamily(), Qt::CaseInsensitive) != 0;
}

quint32 GlyphIndex(const QRawFont& raw, char32_t c) {
    if (!raw.supportsCharacter(static_cast<uint>(c))) return 0;
    const QList<quint32> indexes = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return indexes.size() == 1 ? indexes[0] : 0;
}

bool HasOutline(const QRawFont& raw, char32_t c) {
    const quint32 index = GlyphIndex(raw, c);
    return index != 0 && !raw.pathForGlyph(index).isEmpty();
}

struct Flattener {
    double scale;
    Glyph& glyph;
    size_t contourStart = 0;
    QPointF last{};

    void Add(QPointF p) {
        last = p;
        glyph.points.push_back({FloatToFixed(p.x() * scale), FloatToFixed(p.y() * scale)});
    }

    void EndContour() {
        auto& points = glyph.points;
        // Outlines close their contours back onto the first point; polygons
        // close by themselves.
        if (points.size() > contourStart + 1 && points.back() == points[contourStart])
            points.pop_back();
        if (points.size() < contourStart + 3) {
            points.resize(contourStart);
        } else {
            glyph.contourEnds.push_back(static_cast<uint32_t>(points.size()));
        }
        contourStart = points.size();
    }

    void Cubic(QPointF c1, QPointF c2, QPointF end) {
        const QPointF p0 = last;
        // Steps from the curve's second differences keep the polygon within
        // kFlatness of the curve.
        const QPointF d1 = (p0 - 2 * c1 + c2) * scale;
        const QPointF d2 = (c1 - 2 * c2 + end) * scale;
        const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
        const int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * m / kFlatness))),
                                     1, kMaxCurveSteps);
        for (int i = 1; i < steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double u = 1 - t;
            Add(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * end);
        }
        Add(end);
    }
};

Glyph ExtractGlyph(const QRawFont& raw, double scale, char32_t c) {
    Glyph glyph;
    const quint32 index = GlyphIndex(raw, c);
    if (index == 0) return glyph;
    glyph.mapped = true;
    const QList<QPointF> advances =
        raw.advancesForGlyphIndexes(QList<quint32>{index}, QRawFont::UseDesignMetrics);
    glyph.advance = advances.isEmpty() ? 0.0 : advances[0].x() * scale;

    const QPainterPath path = raw.pathForGlyph(index);
    Flattener f{scale, glyph};
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0) f.EndContour();
            f.Add(e);
        } else if (e.isLineTo()) {
            f.Add(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            f.Cubic(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    if (path.elementCount() > 0) f.EndContour();
    if (glyph.HasContours()) {
        glyph.top = FixedToFloat(
            std::min_element(glyph.points.begin(), glyph.points.end(), [](auto& a, auto& b) {
                return a.Y < b.Y;
            })->Y);
    }
    return glyph;
}

}  // namespace

GlyphFace::GlyphFace(FaceKey key) : key_(std::move(key)) {
    const QString requested = QString::fromStdString(key_.name);
    QRawFont raw = LoadRawFont(requested, key_.bold, key_.italic);
    family_ = raw.isValid() ? raw.familyName() : requested;
    if (!IsKnownFace(raw, requested) || !HasOutline(raw, U'!')) {
        raw = LoadRawFont(QStringLiteral("Arial"), key_.bold, key_.italic);
        family_ = raw.isValid() ? raw.familyName() : QStringLiteral("Arial");
    }
    if (!raw.isValid() || key_.cellHeight <= 0) return;
    // The size is the cell height, ascent plus descent, as font sizes of
    // the watermark always were; the em is a little smaller.
    const double designCell = raw.ascent() + raw.descent();
    if (designCell <= 0) return;
    scale_ = key_.cellHeight / designCell;
    ascent_ = raw.ascent() * scale_;
    descent_ = raw.descent() * scale_;
    for (char32_t c = 32; c < 127; ++c)
        glyphs_.emplace(c, std::make_unique<const Glyph>(ExtractGlyph(raw, scale_, c)));
}

std::vector<const Glyph*> GlyphFace::Glyphs(const std::u32string& characters) const {
    std::lock_guard lock(mutex_);
    std::u32string missing;
    for (char32_t c : characters)
        if (!glyphs_.contains(c) && missing.find(c) == std::u32string::npos) missing += c;
    if (!missing.empty()) LoadLocked(missing);
    std::vector<const Glyph*> out;
    out.reserve(characters.size());
    for (char32_t c : characters) out.push_back(glyphs_.at(c).get());
    return out;
}

void GlyphFace::LoadLocked(const std::u32string& missing) const {
    // A Qt font object lives only as long as this call, on this thread.
    const QRawFont raw = scale_ > 0 ? LoadRawFont(family_, key_.bold, key_.italic) : QRawFont();
    for (char32_t c : missing) {
        glyphs_.emplace(c, std::make_unique<const Glyph>(
                               raw.isValid() ? ExtractGlyph(raw, scale_, c) : Glyph{}));
    }
}

namespace {

struct FaceKeyHash {
    size_t operator()(const FaceKey& k) const {
        size_t h = std::hash<std::string>()(k.name);
        h = h * 31 + static_cast<size_t>(k.cellHeight);
        return h * 4 + (k.bold ? 2 : 0) + (k.italic ? 1 : 0);
    }
};

// Faces stay while any layer uses them; the most recent few also survive a
// moment without a user, as when an editor switches a size back and forth.
constexpr size_t kRecentFaces = 16;

struct FaceRegistry {
    std::mutex mutex;
    std::unordered_map<FaceKey, std::weak_ptr<const GlyphFace>, FaceKeyHash> faces;
    std::deque<std::shared_ptr<const GlyphFace>> recent;
};

FaceRegistry& Registry() {
    static FaceRegistry registry;
    return registry;
}

}  // namespace

std::shared_ptr<const GlyphFace> AcquireGlyphFace(const FaceKey& key) {
    FaceRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    std::shared_ptr<const GlyphFace> face;
    if (auto it = r.faces.find(key); it != r.faces.end()) face = it->second.lock();
    if (!face) {
        face = std::make_shared<const GlyphFace>(key);
        r.faces[key] = face;
        std::erase_if(r.faces, [](const auto& entry) { return entry.second.expired(); });
    }
    std::erase(r.recent, face);
    r.recent.push_front(face);
    if (r.recent.size() > kRecentFaces) r.recent.pop_back();
    return face;
}

}  // namespace text
