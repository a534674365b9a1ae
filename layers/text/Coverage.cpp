#include "layers/text/Coverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace text {

namespace {

// Samples per pixel each way. A pixel's eight samples of one sub-row are
// the eight bits of one byte, so a 64-bit word holds eight pixels.
constexpr int kSamples = 8;
using Word = uint64_t;

// Far-off geometry is clamped into a range where pixel indices stay ints.
constexpr double kFarOff = 1 << 27;

int FloorToInt(double v) {
    return static_cast<int>(std::floor(std::clamp(v, -kFarOff, kFarOff)));
}
int CeilToInt(double v) {
    return static_cast<int>(std::ceil(std::clamp(v, -kFarOff, kFarOff)));
}

struct Edge {
    double top, bottom;  // y range, half-open
    double xAtTop, slope;
    uint32_t piece;  // the contour it belongs to
};

// Sub-rows s of pixel row y whose sample line y + (s + 0.5) / 8 lies in
// [top, bottom): from `first` up to `last`.
inline void SubRows(double top, double bottom, int y, int& first, int& last) {
    first = std::max(0, CeilToInt((top - y) * kSamples - 0.5));
    last = std::min(kSamples, CeilToInt((bottom - y) * kSamples - 0.5));
}

inline double SampleY(int y, int s) {
    return y + (s + 0.5) / kSamples;
}

// The sample columns of one pixel row: kSamples sub-rows of bits. Only
// the words between the first and the last one touched are worked on.
class SampleRows {
  public:
    SampleRows(int64_t firstColumn, int64_t columns)
        : first_(firstColumn), columns_(columns), words_(static_cast<size_t>(columns / 64 + 1)) {
        for (auto& row : bits_) row.assign(words_, 0);
    }

    void Clear() {
        if (lo_ <= hi_)
            for (auto& row : bits_) std::fill(row.begin() + lo_, row.begin() + hi_ + 1, 0);
        lo_ = words_;
        hi_ = 0;
    }

    // Samples at (k + 0.5) / 8 at or right of x start at k = ceil(8 x - 0.5).
    int64_t Column(double x) const {
        const double k = std::ceil(std::clamp(x, -kFarOff, kFarOff) * kSamples - 0.5);
        return static_cast<int64_t>(k) - first_;
    }

    // Even-odd: a crossing flips every sample from its column on. The
    // crossings of a row come in pairs, so past the last one nothing is
    // flipped. One right of the row flips none of its samples, but those
    // up to its end still follow the crossings before it.
    void Flip(int s, double x) {
        const int64_t k = std::max<int64_t>(Column(x), 0);
        if (k >= columns_) {
            const auto last = static_cast<size_t>((columns_ - 1) >> 6);
            Touch(last, last);
            return;
        }
        const auto w = static_cast<size_t>(k >> 6);
        bits_[s][w] ^= Word{1} << (k & 63);
        Touch(w, w);
    }
    void ResolveFlips() {
        if (lo_ > hi_) return;
        for (auto& row : bits_) {
            Word carry = 0;
            for (size_t i = lo_; i <= hi_; ++i) {
                Word w = row[i];
                w ^= w << 1;
                w ^= w << 2;
                w ^= w << 4;
                w ^= w << 8;
                w ^= w << 16;
                w ^= w << 32;
                w ^= carry;
                row[i] = w;
                carry = (w >> 63) ? ~Word{0} : 0;
            }
        }
    }

    // Pieces: the samples of [xa, xb) are covered, of columns [k0, k1)
    // once clamped to the row.
    int64_t Clamped(double x) const { return std::clamp<int64_t>(Column(x), 0, columns_); }
    void Cover(int s, int64_t k0, int64_t k1) {
        if (k1 <= k0) return;
        auto& row = bits_[s];
        const auto w0 = static_cast<size_t>(k0 >> 6), w1 = static_cast<size_t>((k1 - 1) >> 6);
        const Word head = ~Word{0} << (k0 & 63);
        const Word tail = ~Word{0} >> (63 - ((k1 - 1) & 63));
        Touch(w0, w1);
        if (w0 == w1) {
            row[w0] |= head & tail;
            return;
        }
        row[w0] |= head;
        for (size_t w = w0 + 1; w < w1; ++w) row[w] = ~Word{0};
        row[w1] |= tail;
    }

    // Covered samples per pixel of word w: one count (0..64) a byte.
    Word Counts(size_t w) const {
        Word total = 0;
        for (const auto& row : bits_) {
            Word x = row[w];
            x -= (x >> 1) & 0x5555555555555555ull;
            x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
            total += (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
        }
        return total;
    }

    size_t FirstWord() const { return lo_; }
    size_t LastWord() const { return hi_; }

  private:
    void Touch(size_t a, size_t b) {
        lo_ = std::min(lo_, a);
        hi_ = std::max(hi_, b);
    }

    int64_t first_, columns_;
    size_t words_;
    size_t lo_ = 0, hi_ = 0;
    std::array<std::vector<Word>, kSamples> bits_;
};

// Coverage value of a sample count, rounded.
constexpr std::array<uint8_t, kSamples* kSamples + 1> kCoverageOfCount = [] {
    std::array<uint8_t, kSamples * kSamples + 1> table{};
    for (int c = 0; c <= kSamples * kSamples; ++c)
        table[c] = static_cast<uint8_t>((c * 255 + 32) / (kSamples * kSamples));
    return table;
}();

// Appends the row's covered pixels as runs; words without any sample end
// a run.
void EmitRow(const SampleRows& samples, int y, const QRect& area, Coverage& out) {
    const int width = area.width();
    bool open = false;
    for (size_t w = samples.FirstWord(); w <= samples.LastWord(); ++w) {
        const Word counts = samples.Counts(w);
        if (counts == 0) {
            open = false;
            continue;
        }
        const int firstPixel = static_cast<int>(w * 8);
        const int pixels = std::min(8, width - firstPixel);
        if (pixels <= 0) break;
        if (!open) {
            out.runs.push_back(
                {y, area.left() + firstPixel, 0, static_cast<uint32_t>(out.values.size())});
            open = true;
        }
        for (int b = 0; b < pixels; ++b)
            out.values.push_back(kCoverageOfCount[(counts >> (8 * b)) & 0xff]);
        out.runs.back().length += pixels;
    }
}

template <typename Pixel>
inline void BlendPixel(Pixel* p, int r, int g, int b, int a) {
    const int keep = 255 - a;
    p[0] = static_cast<Pixel>((b * a + p[0] * keep + 127) / 255);
    p[1] = static_cast<Pixel>((g * a + p[1] * keep + 127) / 255);
    p[2] = static_cast<Pixel>((r * a + p[2] * keep + 127) / 255);
}

// Blends into rows given by `row(y)`, `bytes` per pixel, blue first; the
// surface covers `target` in its own pixels.
template <typename RowAt>
void Blend(const Coverage& coverage, QRgb colour, QRect target, QPoint origin, int bytes,
           RowAt row) {
    const int alpha = qAlpha(colour);
    if (coverage.IsEmpty() || alpha == 0) return;
    const QRect surface = target.translated(origin);
    if (!surface.intersects(coverage.area)) return;
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    // a = round(coverage x alpha / 255) for every coverage value, once.
    std::array<int, 256> weight;
    for (int c = 0; c < 256; ++c) weight[c] = (c * alpha + 127) / 255;
    for (const Coverage::Run& run : coverage.runs) {
        if (run.y < surface.top() || run.y > surface.bottom()) continue;
        const int x0 = std::max(run.x, surface.left());
        const int x1 = std::min(run.x + run.length, surface.right() + 1);
        if (x1 <= x0) continue;
        const uint8_t* in = coverage.values.data() + run.offset + (x0 - run.x);
        uint8_t* out = row(run.y - origin.y()) + static_cast<ptrdiff_t>(x0 - origin.x()) * bytes;
        for (int x = x0; x < x1; ++x, ++in, out += bytes) {
            const int a = weight[*in];
            if (a != 0) BlendPixel(out, r, g, b, a);
        }
    }
}

}  // namespace

void Outline::CloseContour() {
    const uint32_t start = ends.empty() ? 0 : ends.back();
    if (points.size() > start) ends.push_back(static_cast<uint32_t>(points.size()));
}

void Outline::Append(const Outline& other) {
    const auto base = static_cast<uint32_t>(points.size());
    points.insert(points.end(), other.points.begin(), other.points.end());
    for (uint32_t end : other.ends) ends.push_back(base + end);
}

QRectF Outline::Bounds() const {
    if (points.empty()) return {};
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

int Coverage::At(int x, int y) const {
    for (const Run& run : runs)
        if (run.y == y && x >= run.x && x < run.x + run.length)
            return values[run.offset + (x - run.x)];
    return 0;
}

namespace {

// The pixels a set of contours can touch.
QRect PixelBox(const QRectF& bounds) {
    return QRect(QPoint(FloorToInt(bounds.left()), FloorToInt(bounds.top())),
                 QPoint(CeilToInt(bounds.right()) - 1, CeilToInt(bounds.bottom()) - 1));
}

struct Cluster {
    QRect box;
    std::vector<uint32_t> contours;
};

// Groups of contours whose pixel boxes do not share a pixel. Even-odd
// coverage of one group does not depend on the others (every row crosses a
// closed contour an even number of times), so each group is sampled over
// its own box: text on an arc or spread out costs its glyphs, not the box
// around all of them.
std::vector<Cluster> Clusters(const Outline& outline, QPointF offset) {
    // Past this many contours grouping costs more than it saves.
    constexpr size_t kMaxGrouped = 512;
    std::vector<Cluster> clusters;
    uint32_t begin = 0;
    for (uint32_t c = 0; c < outline.ends.size(); ++c) {
        QRectF bounds;
        const uint32_t end = outline.ends[c];
        double left = outline.points[begin].x(), right = left;
        double top = outline.points[begin].y(), bottom = top;
        for (uint32_t i = begin; i < end; ++i) {
            left = std::min(left, outline.points[i].x());
            right = std::max(right, outline.points[i].x());
            top = std::min(top, outline.points[i].y());
            bottom = std::max(bottom, outline.points[i].y());
        }
        bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).translated(offset);
        clusters.push_back({PixelBox(bounds), {c}});
        begin = end;
    }
    if (clusters.size() > kMaxGrouped) {
        Cluster all{clusters[0].box, {}};
        for (const Cluster& c : clusters) {
            all.box |= c.box;
            all.contours.push_back(c.contours[0]);
        }
        return {all};
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < clusters.size(); ++i) {
            for (size_t j = i + 1; j < clusters.size();) {
                if (!clusters[i].box.intersects(clusters[j].box)) {
                    ++j;
                    continue;
                }
                clusters[i].box |= clusters[j].box;
                clusters[i].contours.insert(clusters[i].contours.end(),
                                            clusters[j].contours.begin(),
                                            clusters[j].contours.end());
                clusters.erase(clusters.begin() + static_cast<ptrdiff_t>(j));
                merged = true;
            }
        }
    }
    return clusters;
}

// Samples the listed contours inside `area`, appending their runs.
void Sample(const Outline& outline, const std::vector<uint32_t>& contours, FillRule rule,
            QPointF offset, const QRect& area, Coverage& coverage) {
    // Edges by their top; a piece's y range is that of its edges.
    struct Piece {
        double top, bottom;
        double left, right;
        uint32_t first, last;  // its edges
    };
    std::vector<Edge> edges;
    std::vector<Piece> pieces;
    for (uint32_t c : contours) {
        const uint32_t begin = c == 0 ? 0 : outline.ends[c - 1];
        const uint32_t end = outline.ends[c];
        Piece piece{kFarOff, -kFarOff, kFarOff, -kFarOff, static_cast<uint32_t>(edges.size()), 0};
        for (uint32_t i = begin; i < end; ++i) {
            const QPointF a = outline.points[i] + offset;
            const QPointF b = outline.points[i + 1 < end ? i + 1 : begin] + offset;
            if (a.y() == b.y()) continue;
            const QPointF& top = a.y() < b.y() ? a : b;
            const QPointF& bottom = a.y() < b.y() ? b : a;
            const double slope = (bottom.x() - top.x()) / (bottom.y() - top.y());
            edges.push_back({top.y(), bottom.y(), top.x(), slope, c});
            piece.top = std::min(piece.top, top.y());
            piece.bottom = std::max(piece.bottom, bottom.y());
            piece.left = std::min({piece.left, a.x(), b.x()});
            piece.right = std::max({piece.right, a.x(), b.x()});
        }
        piece.last = static_cast<uint32_t>(edges.size());
        if (piece.last > piece.first) pieces.push_back(piece);
    }
    const int64_t firstColumn = static_cast<int64_t>(area.left()) * kSamples;
    SampleRows samples(firstColumn, static_cast<int64_t>(area.width()) * kSamples);

    if (rule == FillRule::EvenOdd) {
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& a, const Edge& b) { return a.top < b.top; });
        std::vector<const Edge*> active;
        size_t next = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            while (next < edges.size() && edges[next].top < y + 1) active.push_back(&edges[next++]);
            std::erase_if(active, [&](const Edge* e) { return e->bottom <= y; });
            samples.Clear();
            for (const Edge* e : active) {
                int first, last;
                SubRows(e->top, e->bottom, y, first, last);
                for (int s = first; s < last; ++s)
                    samples.Flip(s, e->xAtTop + (SampleY(y, s) - e->top) * e->slope);
            }
            samples.ResolveFlips();
            EmitRow(samples, y, area, coverage);
        }
        return;
    }
    // A piece wholly left or right of the area covers none of its columns.
    std::erase_if(pieces, [&](const Piece& p) {
        return p.right <= area.left() || p.left >= area.left() + area.width();
    });
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.top < b.top; });
    // Per sub-row, one stretch of columns [from, to) already set. A thick
    // pen's pieces overlap far more than they add: a span inside the
    // stretch, or a piece whose columns all lie in it, is passed over, and
    // one that overlaps sets only what it adds, so a piece costs its own
    // width at most and the row's width only once.
    std::array<int64_t, kSamples> from{}, to{};
    auto add = [&](int s, int64_t k0, int64_t k1) {
        int64_t& f = from[s];
        int64_t& t = to[s];
        if (k0 >= f && k1 <= t) return;
        if (k1 < f || k0 > t) {
            samples.Cover(s, k0, k1);
            if (k1 - k0 > t - f) {
                f = k0;
                t = k1;
            }
            return;
        }
        if (k0 < f) samples.Cover(s, k0, f);
        if (k1 > t) samples.Cover(s, t, k1);
        f = std::min(f, k0);
        t = std::max(t, k1);
    };
    std::vector<const Piece*> active;
    size_t next = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        while (next < pieces.size() && pieces[next].top < y + 1) active.push_back(&pieces[next++]);
        std::erase_if(active, [&](const Piece* p) { return p->bottom <= y; });
        samples.Clear();
        from.fill(0);
        to.fill(0);
        for (const Piece* piece : active) {
            const int64_t pieceFrom = samples.Clamped(piece->left);
            const int64_t pieceTo = samples.Clamped(piece->right);
            int first, last;
            SubRows(piece->top, piece->bottom, y, first, last);
            for (int s = first; s < last; ++s) {
                if (pieceFrom >= from[s] && pieceTo <= to[s]) continue;
                // A convex piece crosses a sample line in one span.
                const double sy = SampleY(y, s);
                double left = kFarOff, right = -kFarOff;
                for (uint32_t i = piece->first; i < piece->last; ++i) {
                    const Edge& e = edges[i];
                    if (sy < e.top || sy >= e.bottom) continue;
                    const double x = e.xAtTop + (sy - e.top) * e.slope;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                if (left < right) add(s, samples.Clamped(left), samples.Clamped(right));
            }
        }
        EmitRow(samples, y, area, coverage);
    }
}

}  // namespace

Coverage Rasterise(const Outline& outline, FillRule rule, const QRect& clip, QPointF offset) {
    Coverage coverage;
    if (outline.IsEmpty() || clip.isEmpty()) return coverage;
    std::vector<Cluster> clusters;
    if (rule == FillRule::EvenOdd) {
        clusters = Clusters(outline, offset);
    } else {
        Cluster all{PixelBox(outline.Bounds().translated(offset)), {}};
        for (uint32_t c = 0; c < outline.ends.size(); ++c) all.contours.push_back(c);
        clusters.push_back(std::move(all));
    }
    for (const Cluster& cluster : clusters) {
        const QRect area = cluster.box.intersected(clip);
        if (area.isEmpty()) continue;
        coverage.area |= area;
        Sample(outline, cluster.contours, rule, offset, area, coverage);
    }
    if (coverage.runs.empty()) coverage.area = QRect();
    return coverage;
}

Outline StrokeOutline(const Outline& outline, int width) {
    Outline stroke;
    const double half = std::max(width, 1) / 2.0;
    // Up to this turn a corner is closed by lengthening the two segments to
    // their mitre point; the mitre exceeds the round join by less than a
    // thousandth of half the width squared. Sharper corners get a fan.
    constexpr double kSmallTurn = std::numbers::pi / 8;
    std::vector<QPointF> contour;
    std::vector<double> turns;
    uint32_t begin = 0;
    for (uint32_t end : outline.ends) {
        contour.clear();
        for (uint32_t i = begin; i < end; ++i)
            if (contour.empty() || outline.points[i] != contour.back())
                contour.push_back(outline.points[i]);
        begin = end;
        while (contour.size() > 1 && contour.back() == contour.front()) contour.pop_back();
        const size_t n = contour.size();
        if (n < 2) continue;

        auto direction = [&](size_t i) {
            const QPointF d = contour[(i + 1) % n] - contour[i];
            return d / std::hypot(d.x(), d.y());
        };
        // turns[i]: the turn at point i, from segment i - 1 to segment i.
        turns.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const QPointF in = direction((i + n - 1) % n), out = direction(i);
            turns[i] = std::atan2(in.x() * out.y() - in.y() * out.x(),
                                  in.x() * out.x() + in.y() * out.y());
        }
        auto lengthening = [&](double turn) {
            return std::abs(turn) <= kSmallTurn ? half * std::tan(std::abs(turn) / 2) : 0.0;
        };
        for (size_t i = 0; i < n; ++i) {
            const QPointF u = direction(i);
            const QPointF normal(-u.y() * half, u.x() * half);
            const QPointF a = contour[i] - u * lengthening(turns[i]);
            const QPointF b = contour[(i + 1) % n] + u * lengthening(turns[(i + 1) % n]);
            stroke.points.insert(stroke.points.end(),
                                 {a + normal, b + normal, b - normal, a - normal});
            stroke.CloseContour();
        }
        for (size_t i = 0; i < n; ++i) {
            const double turn = turns[i];
            if (std::abs(turn) <= kSmallTurn) continue;
            // The fan lies on the outer side of the corner: the path turns
            // towards the other.
            const QPointF u = direction((i + n - 1) % n);
            QPointF v = QPointF(-u.y(), u.x()) * (turn > 0 ? -half : half);
            const int steps = static_cast<int>(std::ceil(std::abs(turn) / kSmallTurn));
            const double step = turn / steps, c = std::cos(step), s = std::sin(step);
            stroke.points.push_back(contour[i]);
            stroke.points.push_back(contour[i] + v);
            for (int k = 0; k < steps; ++k) {
                v = QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
                stroke.points.push_back(contour[i] + v);
            }
            stroke.CloseContour();
        }
    }
    return stroke;
}

bool StrokeCovers(const Outline& outline, int width, const QRectF& area) {
    // Every point of the pen's band lies within the half width of the
    // contour, and every point within cos(pi / 16) of it lies in a piece:
    // segments cover what is nearest to them, mitres and fans of at most
    // pi / 8 a step the corners. A margin keeps rounding out of it.
    const double reach = std::max(width, 1) / 2.0 * std::cos(std::numbers::pi / 16) - 1;
    if (reach <= 0 || area.isEmpty()) return false;
    const std::array<QPointF, 4> corners{area.topLeft(), area.topRight(), area.bottomLeft(),
                                         area.bottomRight()};
    uint32_t begin = 0;
    for (uint32_t end : outline.ends) {
        // Only contours of two distinct points or more are stroked.
        const auto first = outline.points.begin() + begin;
        const auto last = outline.points.begin() + end;
        begin = end;
        if (std::find_if(first, last, [&](const QPointF& p) { return p != *first; }) == last)
            continue;
        for (auto p = first; p != last; ++p) {
            if (std::all_of(corners.begin(), corners.end(), [&](const QPointF& c) {
                    return std::hypot(c.x() - p->x(), c.y() - p->y()) < reach;
                }))
                return true;
        }
    }
    return false;
}

Coverage Solid(const QRect& area) {
    Coverage coverage;
    if (area.isEmpty()) return coverage;
    coverage.area = area;
    coverage.runs.reserve(static_cast<size_t>(area.height()));
    for (int y = area.top(); y <= area.bottom(); ++y)
        coverage.runs.push_back({y, area.left(), area.width(),
                                 static_cast<uint32_t>(static_cast<size_t>(y - area.top()) *
                                                       static_cast<size_t>(area.width()))});
    coverage.values.assign(static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()),
                           255);
    return coverage;
}

void BlendCoverage(const Coverage& coverage, QRgb colour, QImage& image, QPoint origin) {
    if (coverage.IsEmpty() || image.isNull()) return;
    Blend(coverage, colour, image.rect(), origin, 4, [&](int y) { return image.scanLine(y); });
}

void BlendCoverage(const Coverage& coverage, QRgb colour, WorkBitmap& bitmap, QPoint origin) {
    if (coverage.IsEmpty()) return;
    Blend(coverage, colour, QRect(0, 0, bitmap.Width(), bitmap.Height()), origin,
          WorkBitmap::kBytesPerPixel, [&](int y) { return bitmap.Row(y); });
}

}  // namespace text
