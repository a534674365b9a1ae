#include "media/RegionPass.h"

#include <algorithm>
#include <cstring>

#include "media/FrameConvert.h"
#include "media/RgbToYuv.h"
#include "media/YuvToRgb.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

// Room for a layer that moves between two pictures, so that a slow move
// needs no second drawing. A part that stayed where it was gets none: the
// colour conversions filter nothing across pixels, so every pixel of a
// converted rectangle is exact up to its edge.
constexpr int kMotion = 32;

// Overlapping or touching rectangles merged, so no pixel is converted twice.
std::vector<QRect> Merged(std::vector<QRect> rects) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i < rects.size() && !changed; ++i)
            for (size_t j = i + 1; j < rects.size() && !changed; ++j)
                if (rects[i].adjusted(-1, -1, 1, 1).intersects(rects[j])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                }
    }
    return rects;
}

// Whether `r` lies inside one of the converted rectangles `by`.
bool Covered(const QRect& r, const std::vector<QRect>& by) {
    for (const QRect& b : by)
        if (b.contains(r)) return true;
    return false;
}

}  // namespace

RegionPass::~RegionPass() {
    // Buffers still in use keep the pool until they come back.
    av_buffer_pool_uninit(&pool_);
}

AVFrame* RegionPass::NewPicture(const AVFrame* f) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    constexpr int kAlign = 64;
    const int size = av_image_get_buffer_size(format, f->width, f->height, kAlign);
    if (size <= 0) return nullptr;
    if (!pool_ || poolSize_ != size) {
        av_buffer_pool_uninit(&pool_);
        pool_ = av_buffer_pool_init(static_cast<size_t>(size), nullptr);
        poolSize_ = size;
        if (!pool_) return nullptr;
    }
    AVFrame* copy = av_frame_alloc();
    if (!copy) return nullptr;
    copy->buf[0] = av_buffer_pool_get(pool_);
    bool ok = copy->buf[0] && av_image_fill_arrays(copy->data, copy->linesize, copy->buf[0]->data,
                                                   format, f->width, f->height, kAlign) >= 0;
    if (ok) {
        copy->format = f->format;
        copy->width = f->width;
        copy->height = f->height;
        ok = av_frame_copy_props(copy, f) >= 0;
    }
    if (!ok) av_frame_free(&copy);
    return copy;
}

bool RegionPass::MakeWritable(AVFrame* f, bool keepPixels) {
    if (av_frame_is_writable(f)) return true;
    AVFrame* copy = NewPicture(f);
    if (!copy) return false;
    const bool ok = !keepPixels || av_frame_copy(copy, f) >= 0;
    if (ok) {
        av_frame_unref(f);
        av_frame_move_ref(f, copy);
    }
    av_frame_free(&copy);
    return ok;
}

bool RegionPass::StreamRows(AVFrame* f, const std::vector<QRect>& parts,
                            const PictureRowPass& rows) {
    // Always a new picture: the pass reads rows of the old one after it has
    // written others (a flip), and the decoder may still hold the old one.
    AVFrame* target = NewPicture(f);
    if (!target) return false;
    bool fullRangeFormat = false;
    WithoutFullRange(static_cast<AVPixelFormat>(f->format), &fullRangeFormat);
    const bool fullRange = f->color_range == AVCOL_RANGE_JPEG || fullRangeFormat;
    const YuvRowReader reader(f, f->colorspace, fullRange);
    const YuvBlockWriter writer(target, f->colorspace, fullRange);
    if (!reader.Valid() || !writer.Valid()) {
        av_frame_free(&target);
        return false;
    }
    const int w = f->width;
    const QImage& drawn = rgb_;
    const PictureRowReader read = [&](int y, uint8_t* scratch) -> const uint8_t* {
        const uint8_t* drawnRow = drawn.constScanLine(y);
        bool converted = false;
        for (const QRect& r : parts) {
            if (y < r.top() || y > r.bottom()) continue;
            if (r.left() == 0 && r.width() == w) return drawnRow;
            if (!converted) reader.Read(y, 0, w, scratch);
            converted = true;
            std::memcpy(scratch + 4 * r.left(), drawnRow + 4 * r.left(),
                        static_cast<size_t>(r.width()) * 4);
        }
        if (!converted) reader.Read(y, 0, w, scratch);
        return scratch;
    };
    const PictureBlockWriter write = [&](int y, const uint8_t* const* block, int count) {
        writer.Write(y, 0, w, block, count);
    };
    rows(w, f->height, writer.BlockRows(), read, write);
    av_frame_unref(f);
    av_frame_move_ref(f, target);
    av_frame_free(&target);
    return true;
}

bool RegionPass::Supports(int pixelFormat) {
    return IsPlanarYuv8(static_cast<AVPixelFormat>(pixelFormat));
}

QRect RegionPass::Aligned(QRect r, const AVFrame* f) const {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    // Whole chroma samples, and 16-pixel columns for the converters' vector code.
    const int ax = 16, ay = 1 << d->log2_chroma_h;
    int left = std::max(0, r.left()) / ax * ax;
    int top = std::max(0, r.top()) / ay * ay;
    int right = std::min(f->width, (r.right() + 1 + ax - 1) / ax * ax);
    int bottom = std::min(f->height, (r.bottom() + 1 + ay - 1) / ay * ay);
    if (right <= left || bottom <= top) return {};
    return QRect(left, top, right - left, bottom - top);
}

bool RegionPass::ToRgb(const AVFrame* f, const QRect& r) {
    bool fullRangeFormat = false;
    WithoutFullRange(static_cast<AVPixelFormat>(f->format), &fullRangeFormat);
    return YuvToRgb(f, r, rgb_, f->colorspace,
                    f->color_range == AVCOL_RANGE_JPEG || fullRangeFormat);
}

bool RegionPass::FromRgb(AVFrame* f, const QRect& r) {
    bool fullRangeFormat = false;
    WithoutFullRange(static_cast<AVPixelFormat>(f->format), &fullRangeFormat);
    return RgbToYuv(rgb_, r, f, f->colorspace,
                    f->color_range == AVCOL_RANGE_JPEG || fullRangeFormat);
}

bool RegionPass::Apply(AVFrame* f, int64_t time, const VideoInputHook& hook,
                       const HookChangedAreas& areas, const PictureRowPass& rows) {
    const QRect whole(0, 0, f->width, f->height);
    if (rgb_.size() != whole.size()) {
        rgb_ = NewRgbFrame(whole.width(), whole.height());
        predicted_ = {whole};
        lastBack_.clear();
    }
    if (rgb_.isNull()) return false;
    const bool convertedWhole = predicted_.size() == 1 && predicted_.front() == whole;

    for (const QRect& r : predicted_)
        if (!ToRgb(f, r)) return false;
    hook(rgb_, time);

    // What was changed, each part on whole chroma samples.
    const std::optional<std::vector<QRect>> changed = areas ? areas() : std::nullopt;
    std::vector<QRect> back;
    if (!changed) {
        back = {whole};
    } else {
        for (const QRect& r : *changed) {
            const QRect a = Aligned(r, f);
            if (!a.isEmpty()) back.push_back(a);
        }
        back = Merged(std::move(back));
    }
    bool inside = true;
    for (const QRect& r : back) inside = inside && Covered(r, predicted_);
    if (!inside) {
        // Drawn where the picture had not been converted: convert what the
        // hook reports and draw again.
        for (const QRect& r : back)
            if (!ToRgb(f, r)) return false;
        hook(rgb_, time);
    }

    predicted_.clear();
    for (const QRect& r : back) {
        const bool stayed = std::find(lastBack_.begin(), lastBack_.end(), r) != lastBack_.end();
        const int room = stayed ? 0 : kMotion;
        const QRect p = Aligned(r.adjusted(-room, -room, room, room), f);
        if (!p.isEmpty()) predicted_.push_back(p);
    }
    predicted_ = Merged(std::move(predicted_));
    lastBack_ = back;
    if (rows) {
        if (!StreamRows(f, back, rows)) return false;
    } else if (!back.empty()) {
        // A picture converted back whole needs a buffer, not its old pixels.
        const bool wholeBack = back.size() == 1 && back.front() == whole;
        if (!MakeWritable(f, !wholeBack)) return false;
        for (const QRect& r : back)
            if (!FromRgb(f, r)) return false;
    }
    // A picture converted whole (the first: nothing is known yet of where
    // the hook draws) leaves every page of the buffer resident; a fresh one
    // keeps only the parts in use from then on.
    if (convertedWhole && !(predicted_.size() == 1 && predicted_.front() == whole))
        rgb_ = NewRgbFrame(whole.width(), whole.height());
    return true;
}

}  // namespace media
