#include <algorithm>
#include <cmath>
#include <cstring>

#include "layers/Geometry.h"
#include "layers/pixel/PixelOps.h"
#include "layers/text/PlacementHelpers.h"
#include "layers/text/TextPlacement.h"

namespace text {

namespace {

// Windows larger than this on a side are not drawn.
constexpr int kMaxWindowSide = 16384;

// A line is sampled no further out than this.
const QRect kEverywhere(QPoint(-(1 << 29), -(1 << 29)), QPoint(1 << 29, 1 << 29));

// Where, in the line's own pixels, the window lies for a copy moved by
// (dx, dy).
QPoint CopyOrigin(int64_t dx, int64_t dy) {
    constexpr int64_t kFar = 1 << 30;
    return QPoint(static_cast<int>(std::clamp(-dx, -kFar, kFar)),
                  static_cast<int>(std::clamp(-dy, -kFar, kFar)));
}

// The copies of one line, text or shadow: the first at (x, y), then with
// `ScrollLoop` one period further each while the window still has room.
void AddCopies(const ScrollPlan& plan, std::vector<QPoint>& copies, double x, double y,
               bool shadow) {
    const int d = shadow ? plan.shadowDistance : 0;
    const double n = plan.lineCount, s = plan.lineStep, m = plan.lineSpacing;
    const double w = plan.blockWidth;
    const int64_t period =
        plan.vertical ? int64_t{plan.lineCount} * plan.lineStep : plan.blockWidth;

    bool firstVisible;
    if (!plan.vertical) {
        firstVisible = x + w + d > 0;
    } else if (plan.outlined || shadow) {
        firstVisible = y > 0;
    } else {
        // Plain text stays until its descenders have left the window.
        firstVisible = y > -static_cast<double>(RoundToInt(0.38 * s));
    }
    if (firstVisible) copies.push_back(CopyOrigin(d, d));
    if (!plan.loop || period <= 0) return;

    auto further = [&] { return plan.vertical ? (n - 1) * s + y + s + d > 0 : x + w + d > 0; };
    auto room = [&] {
        return plan.vertical ? plan.height > (n - 1) * s + y + m + d : plan.width > w + x + d;
    };
    double& position = plan.vertical ? y : x;
    int64_t steps = 0;
    // Copies that scrolled out long ago are passed over in one go: on the
    // negative side whole periods add exactly, so the copies that follow
    // land where period-by-period stepping puts them.
    const double hidden = std::min(0.0, plan.vertical ? -((n - 1) * s + s + d) : -(w + d));
    if (position < hidden) {
        double skip = std::floor((hidden - position) / static_cast<double>(period));
        while (skip > 0 && position + skip * static_cast<double>(period) > hidden) --skip;
        if (skip > 0) {
            position += skip * static_cast<double>(period);
            steps += static_cast<int64_t>(skip);
        }
    }
    while (room()) {
        position += static_cast<double>(period);
        ++steps;
        if (!further()) continue;
        const int64_t along = steps * period;
        copies.push_back(CopyOrigin(plan.vertical ? d : d + along, plan.vertical ? d + along : d));
    }
}

// The editor's outline of the window, through the centres of its edge
// pixels: 3 pixels wide in runs of five white and five black on the colour
// picture, solid on the mask so that it shows through.
void DrawBorder(const ScrollPlan& plan, ScrollPicture& picture) {
    WorkBitmap& colour = picture.colour;
    const int width = plan.width, height = plan.height;
    auto set = [&](WorkBitmap& b, int x, int y, uint8_t v) {
        x -= picture.at.x();
        y -= picture.at.y();
        if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
        uint8_t* p = b.Row(y) + 3 * x;
        p[0] = p[1] = p[2] = v;
    };
    int step = 0;
    auto edge = [&](int x, int y, bool horizontal) {
        const uint8_t v = (step++ / 5) % 2 == 0 ? 255 : 0;
        for (int k = -1; k <= 1; ++k)
            set(colour, horizontal ? x : x + k, horizontal ? y + k : y, v);
        set(picture.mask, x, y, 255);
    };
    for (int x = 0; x < width - 1; ++x) edge(x, 0, true);
    for (int y = 0; y < height - 1; ++y) edge(width - 1, y, false);
    for (int x = width - 1; x > 0; --x) edge(x, height - 1, true);
    for (int y = height - 1; y > 0; --y) edge(0, y, false);
}

void Lower(uint8_t* pixel, int amount) {
    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(std::max(0, pixel[k] - amount));
}

int Amount(double r) {
    return static_cast<int>(std::min<int64_t>(RoundToInt(r), 255));
}

// Fades the mask over the quarter of the window where the text enters
// (`ScrollFadeIn`: bottom or right edge) and where it leaves (top or left).
// Rows or columns are numbered from 1.
void Fade(const ScrollPlan& plan, ScrollPicture& picture) {
    WorkBitmap& mask = picture.mask;
    const int extent = plan.vertical ? plan.height : plan.width;
    const int64_t fade = RoundToInt(0.25 * extent);
    if (fade <= 0) return;
    const double step = 255.0 / static_cast<double>(fade);
    // amounts[i - 1]: how much row or column i is lowered.
    std::vector<int> amounts(extent, 0);
    if (plan.fadeIn) {
        double r = step;
        for (int i = 1; i <= extent; ++i) {
            if (i < extent - fade) continue;
            amounts[i - 1] += Amount(r);
            r += step;
        }
    }
    if (plan.fadeOut) {
        double r = 255;
        for (int i = 1; i <= extent; ++i) {
            if (i < fade) amounts[i - 1] += Amount(r);
            r = std::max(0.0, r - step);
        }
    }
    for (int y = 0; y < mask.Height(); ++y) {
        uint8_t* row = mask.Row(y);
        if (plan.vertical) {
            const int amount = amounts[y + picture.at.y()];
            if (amount == 0) continue;
            for (int x = 0; x < mask.Width(); ++x) Lower(row + 3 * x, amount);
        } else {
            const int* amount = amounts.data() + picture.at.x();
            for (int x = 0; x < mask.Width(); ++x)
                if (amount[x] != 0) Lower(row + 3 * x, amount[x]);
        }
    }
}

}  // namespace

double ScrollDisplacement(const TMyTEXT_LAYER& state, int64_t renderTime, int64_t firstKeyTime) {
    // A non-positive interval would be infinitely fast; the text then stays.
    if (!(state.ScrollInterval > 0)) return 0;
    return static_cast<double>(renderTime - firstKeyTime) / (1000.0 * state.ScrollInterval);
}

std::vector<ScrollCopies> PlaceScrollCopies(const ScrollPlan& plan, double displacement) {
    std::vector<ScrollCopies> placed;
    placed.reserve(plan.lines.size());
    for (size_t k = 0; k < plan.lines.size(); ++k) {
        double lineX = plan.startX;
        if (!plan.alignLeft)
            lineX = (plan.vertical ? 5 : plan.width) + static_cast<double>(plan.lines[k].alignment);
        const double baseline = plan.startY + static_cast<double>(k) * plan.lineStep;
        const double x = plan.vertical ? lineX : lineX - displacement;
        const double y = plan.vertical ? baseline - displacement : baseline;
        ScrollCopies copies{QPointF(x, y), {}, {}};
        if (plan.shadowColour) AddCopies(plan, copies.shadows, x, y, true);
        AddCopies(plan, copies.texts, x, y, false);
        placed.push_back(std::move(copies));
    }
    return placed;
}

QRect ScrollWindowOnFrame(const ScrollPlan& plan, QSize frame) {
    return QRect(plan.at, QSize(plan.width, plan.height))
        .intersected(QRect(QPoint(), frame))
        .translated(-plan.at);
}

ScrollPicture DrawScrollWindow(const ScrollPlan& plan, double displacement, uint8_t forOutput,
                               std::optional<QRect> part) {
    ScrollPicture picture;
    if (plan.width <= 0 || plan.height <= 0 || plan.width > kMaxWindowSide ||
        plan.height > kMaxWindowSide)
        return picture;
    const QRect whole(0, 0, plan.width, plan.height);
    const QRect drawn = part ? part->intersected(whole) : whole;
    if (drawn.isEmpty()) return picture;
    picture.at = drawn.topLeft();
    picture.colour = WorkBitmap(drawn.width(), drawn.height());
    picture.mask = WorkBitmap(drawn.width(), drawn.height());
    const uint8_t background[3] = {static_cast<uint8_t>(qBlue(plan.background)),
                                   static_cast<uint8_t>(qGreen(plan.background)),
                                   static_cast<uint8_t>(qRed(plan.background))};
    for (int y = 0; y < drawn.height(); ++y) {
        uint8_t* row = picture.colour.Row(y);
        for (int x = 0; x < drawn.width(); ++x) std::memcpy(row + 3 * x, background, 3);
    }
    if (forOutput == 0) DrawBorder(plan, picture);
    const std::vector<ScrollCopies> placed = PlaceScrollCopies(plan, displacement);
    const QSize window = drawn.size();
    for (size_t k = 0; k < placed.size(); ++k) {
        const ScrollCopies& copies = placed[k];
        // Only the pixels that some copy puts into the window are sampled:
        // a thick pen's band reaches far beyond it. Each pixel's coverage
        // does not depend on how much around it is sampled.
        QRect reach;
        for (const std::vector<QPoint>* list : {&copies.shadows, &copies.texts})
            for (const QPoint origin : *list) reach |= QRect(origin + picture.at, window);
        const InkCoverage coverage =
            RasteriseShape(plan.lines[k].shape, reach.intersected(kEverywhere), copies.at);
        for (const QPoint origin : copies.shadows) {
            BlendInk(coverage, *plan.shadowColour, picture.colour, origin + picture.at);
            BlendInk(coverage, *plan.shadowMask, picture.mask, origin + picture.at);
        }
        for (const QPoint origin : copies.texts) {
            BlendInk(coverage, plan.textColour, picture.colour, origin + picture.at);
            BlendInk(coverage, plan.textMask, picture.mask, origin + picture.at);
        }
    }
    Fade(plan, picture);
    return picture;
}

void CompositeScrollWindow(const ScrollPlan& plan, const ScrollPicture& picture, int opacity,
                           QImage& frame) {
    const QRect window(plan.at + picture.at,
                       QSize(picture.colour.Width(), picture.colour.Height()));
    const QRect region = window.intersected(frame.rect());
    if (region.isEmpty()) return;
    WorkBitmap part(frame, region);
    MaskedBlend(picture.colour, picture.mask, part, opacity, window.left() - region.left(),
                window.top() - region.top());
    part.CopyTo(frame, region.topLeft());
}

}  // namespace text
