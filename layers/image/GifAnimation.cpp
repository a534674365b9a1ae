/*
 * Decodes an in-memory GIF into full-canvas ARGB32 pictures, one frame at a time. Open checks the
 * signature, and Scan walks the blocks once, recording each image's rectangle, palette offset,
 * transparency, delay and disposal without decoding anything. Compose plays frames forward on a
 * single canvas: before each frame it undoes the previous one as that frame's disposal asks. Draw
 * then gathers the frame's data sub-blocks, runs DecodeGifLzw and paints every index that has an
 * opaque colour. Asking for a frame before the next one to compose restarts from a blank canvas at
 * frame 0.
 */
#include "layers/image/GifAnimation.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Larger logical screens are damaged headers rather than pictures.
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 26;

// Image rows in the order an interlaced frame stores them: every 8th row
// from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> InterlacedRows(int height) {
    // For height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<int> rows;
    rows.reserve(height);
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

}  // namespace

// Returns how many indices were written to out, at most count. It stops at the end code, when the
// data runs out, or at the first code that cannot be valid, keeping everything decoded before it.
int DecodeGifLzw(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, int count) {
    if (minCodeSize < 1 || minCodeSize > 11 || count <= 0) return 0;
    constexpr int kMaxCodes = 4096;  // codes are at most 12 bits
    // Entry k is the string of entry prefix[k] followed by suffix[k].
    std::array<uint16_t, kMaxCodes> prefix, length;
    std::array<uint8_t, kMaxCodes> suffix, head;
    // For example, minCodeSize 8 gives clear 256, end 257, first free entry 258, and 9-bit codes
    // to begin with.
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = head[i] = static_cast<uint8_t>(i);
        length[i] = 1;
    }
    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    int produced = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t pos = 0;
    while (produced < count) {
        // Codes are packed least significant bit first; bytes are added until a whole code is
        // present.
        while (bitCount < codeSize && pos < size) {
            bits |= static_cast<uint32_t>(data[pos++]) << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeSize) break;
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        // A clear code resets the width and the next free entry; entries above end are overwritten
        // later rather than erased.
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) break;
        // The first code after a clear has no prefix string, so it must be a literal.
        if (previous < 0) {
            if (code >= clear) break;
        } else {
            // Only entries up to next exist. code == next is the case where the string is previous
            // followed by its own first character.
            if (code > next) break;
            // A full table takes no more entries until the next clear code.
            if (next < kMaxCodes) {
                // The code just defined (code == next) starts as its prefix does.
                const uint8_t last = code < next ? head[code] : head[previous];
                prefix[next] = static_cast<uint16_t>(previous);
                suffix[next] = last;
                head[next] = head[previous];
                length[next] = static_cast<uint16_t>(length[previous] + 1);
                ++next;
                // The width grows when next reaches 2^codeSize. With minCodeSize 2, codes start at
                // 3 bits with next 6; after entries 6 and 7 are added, next is 8 and codes become
                // 4 bits wide, up to 12.
                if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
            } else if (code == next) {
                break;
            }
        }
        // The string is walked from its end; whatever overruns the frame is
        // dropped.
        const int total = length[code];
        // For example, a 5-character string with 3 slots left visits k = 4 down to 0 and writes
        // only k 0 to 2, its first three characters.
        const int kept = std::min(total, count - produced);
        int c = code;
        // Entries are chains from the last character back to the first, so positions are filled
        // backwards.
        for (int k = total - 1; k >= 0; --k) {
            if (k < kept) out[produced + k] = suffix[c];
            c = prefix[c];
        }
        produced += kept;
        previous = code;
    }
    return produced;
}

bool GifAnimation::IsGif(const QByteArray& data) {
    return data.startsWith("GIF87a") || data.startsWith("GIF89a");
}

// Gives null when the data is not a GIF or Scan finds no usable frame or canvas; on success the
// canvas is blank and ready for Compose(0).
std::unique_ptr<GifAnimation> GifAnimation::Open(QByteArray data) {
    if (!IsGif(data)) return nullptr;
    std::unique_ptr<GifAnimation> animation(new GifAnimation);
    animation->data_ = std::move(data);
    if (!animation->Scan()) return nullptr;
    animation->Restart();
    return animation;
}

bool GifAnimation::Scan() {
    const auto* d = reinterpret_cast<const uint8_t*>(data_.constData());
    const qsizetype n = data_.size();
    // 13 bytes hold the 6-byte signature and the screen descriptor: width at 6, height at 8, flags
    // at 10.
    if (n < 13) return false;
    // 16-bit fields are little-endian.
    auto u16 = [d](qsizetype p) { return d[p] | d[p + 1] << 8; };
    width_ = u16(6);
    height_ = u16(8);
    const uint8_t screenFlags = d[10];
    qsizetype pos = 13;
    qsizetype globalPalette = -1;
    int globalSize = 0;
    if (screenFlags & 0x80) {
        // The palette holds 2 << (flags & 7) colours: 7 gives 256 colours (768 bytes), 0 gives 2.
        globalSize = 2 << (screenFlags & 7);
        globalPalette = pos;
        pos += 3 * globalSize;
        if (pos > n) return false;
    }
    // Past the end of the data when the sub-blocks are cut short.
    auto skipSubBlocks = [d, n](qsizetype p) {
        // Each sub-block is a size byte and that many bytes; a zero size ends the chain, and the
        // position after it is returned. Returning n + 1 on cut-short data ends the outer loop.
        while (p < n) {
            const int size = d[p];
            p += 1 + size;
            if (size == 0) return p;
        }
        return n + 1;
    };

    Frame pending;  // what a graphic control block says of the next frame
    while (pos < n) {
        const uint8_t introducer = d[pos++];
        if (introducer == 0x21) {
            if (pos >= n) break;
            const uint8_t label = d[pos++];
            // A graphic control block needs a block size of at least 4. Disposal sits in bits 2 to
            // 4 of the flags, the delay at pos + 2, and the transparent index at pos + 4, used
            // only when flag bit 0 is set. Other extensions are skipped whole.
            if (label == 0xf9 && pos + 5 <= n && d[pos] >= 4) {
                const uint8_t flags = d[pos + 1];
                const int disposal = (flags >> 2) & 7;
                pending.disposal = disposal == 2   ? RestoreBackground
                                   : disposal == 3 ? RestorePrevious
                                                   : Keep;
                pending.delay = u16(pos + 2);
                pending.transparent = (flags & 1) ? d[pos + 4] : -1;
            }
            // Starting at the first block's size byte, this skips the control block itself as well
            // as its terminator.
            pos = skipSubBlocks(pos);
            continue;
        }
        // The trailer, or anything unknown, ends the picture, as in viewers.
        if (introducer != 0x2c || pos + 9 > n) break;
        Frame frame = pending;
        // A control block applies to the next image only.
        pending = Frame{};
        frame.left = u16(pos);
        frame.top = u16(pos + 2);
        frame.width = u16(pos + 4);
        frame.height = u16(pos + 6);
        const uint8_t flags = d[pos + 8];
        pos += 9;
        frame.interlaced = (flags & 0x40) != 0;
        if (flags & 0x80) {
            // A local palette replaces the global one for this frame. Draw reads each entry only
            // if it lies within the data.
            frame.paletteSize = 2 << (flags & 7);
            frame.palette = pos;
            pos += 3 * frame.paletteSize;
        } else {
            frame.palette = globalPalette;
            frame.paletteSize = globalSize;
        }
        // The LZW minimum code size byte must be present.
        if (pos >= n) break;
        frame.minCodeSize = d[pos++];
        frame.data = pos;
        // A frame cut short still shows what its data holds.
        frames_.push_back(frame);
        pos = skipSubBlocks(pos);
    }
    // Without any image, Open fails.
    if (frames_.empty()) return false;
    // A screen of no size takes the frames' extent.
    if (width_ == 0 || height_ == 0) {
        for (const Frame& f : frames_) {
            // A frame at left 10 with width 20 widens the screen to at least 30.
            width_ = std::max(width_, f.left + f.width);
            height_ = std::max(height_, f.top + f.height);
        }
    }
    // The canvas must be non-empty and at most kMaxCanvasPixels (2^26) pixels.
    return width_ > 0 && height_ > 0 && int64_t{width_} * height_ <= kMaxCanvasPixels;
}

void GifAnimation::Restart() {
    // Viewers start from a transparent screen, whatever background colour
    // the file names.
    canvas_ = QImage(width_, height_, QImage::Format_ARGB32);
    // fill(0) makes every pixel fully transparent.
    canvas_.fill(0);
    // With next_ at 0 and no saved region, Compose replays from the first frame.
    underPrevious_ = QImage();
    next_ = 0;
}

QRect GifAnimation::Clipped(const Frame& frame) const {
    return QRect(frame.left, frame.top, frame.width, frame.height).intersected(canvas_.rect());
}

void GifAnimation::Dispose(const Frame& frame) {
    const QRect r = Clipped(frame);
    if (r.isEmpty()) return;
    // Only the frame's own rectangle, clipped to the canvas, changes. RestoreBackground clears it
    // to transparent; Keep leaves it as drawn.
    if (frame.disposal == RestoreBackground) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
            std::fill(line + r.left(), line + r.left() + r.width(), QRgb{0});
        }
    } else if (frame.disposal == RestorePrevious && !underPrevious_.isNull()) {
        for (int y = 0; y < r.height(); ++y) {
            std::memcpy(canvas_.scanLine(r.top() + y) + 4 * r.left(),
                        underPrevious_.constScanLine(y), 4 * static_cast<size_t>(r.width()));
        }
    }
}

void GifAnimation::Draw(const Frame& frame) {
    // The area under the frame is saved before drawing, so Dispose can put it back afterwards.
    if (frame.disposal == RestorePrevious) {
        const QRect covered = Clipped(frame);
        underPrevious_ = covered.isEmpty() ? QImage() : canvas_.copy(covered);
    }
    // An empty frame draws nothing; an enormous one is a damaged header.
    const int64_t area = int64_t{frame.width} * frame.height;
    // The area is checked before any buffer is sized from it.
    if (area <= 0 || area > kMaxCanvasPixels) return;
    const auto* d = reinterpret_cast<const uint8_t*>(data_.constData());
    const qsizetype n = data_.size();

    std::vector<uint8_t> stream;
    for (qsizetype pos = frame.data; pos < n;) {
        const int declared = d[pos++];
        if (declared == 0) break;
        // A declared size beyond the data is cut to the bytes that remain.
        const qsizetype size = std::min<qsizetype>(declared, n - pos);
        stream.insert(stream.end(), d + pos, d + pos + size);
        pos += size;
    }
    const int pixels = static_cast<int>(area);
    // One index per frame pixel; indices past produced are never painted.
    std::vector<uint8_t> indices(pixels);
    const int produced =
        DecodeGifLzw(stream.data(), stream.size(), frame.minCodeSize, indices.data(), pixels);

    // 0 marks a colour that is not drawn: drawn colours are always opaque.
    std::array<QRgb, 256> colours{};
    for (int i = 0; i < std::min(frame.paletteSize, 256); ++i) {
        const qsizetype p = frame.palette + 3 * i;
        // Besides the transparent index, palette entries beyond the data stay 0 and are never
        // drawn.
        if (i != frame.transparent && p + 2 < n) colours[i] = qRgb(d[p], d[p + 1], d[p + 2]);
    }
    std::vector<int> rows;
    if (frame.interlaced) rows = InterlacedRows(frame.height);
    // Rows are visited while any decoded index remains; the last one may be partial. In an
    // interlaced frame, r is always below the height, so rows[r] exists.
    for (int r = 0; r * frame.width < produced; ++r) {
        const int y = frame.top + (frame.interlaced ? rows[r] : r);
        // Rows below the canvas are skipped.
        if (y >= height_) continue;
        auto* line = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
        const uint8_t* in = indices.data() + static_cast<ptrdiff_t>(r) * frame.width;
        // The count is limited by the frame width, the indices left, and the canvas's right edge.
        const int count = std::min({frame.width, produced - r * frame.width, width_ - frame.left});
        for (int c = 0; c < count; ++c) {
            const QRgb colour = colours[in[c]];
            if (colour != 0) line[frame.left + c] = colour;
        }
    }
}

QImage GifAnimation::Compose(int index) {
    if (index < 0 || index >= FrameCount()) return {};
    // For example, after frames 0 to 5 (next_ is 6), asking for 3 restarts and replays frames 0 to
    // 3.
    if (index < next_) Restart();
    for (; next_ <= index; ++next_) {
        // A frame's disposal is applied just before the next frame is drawn, so the returned
        // canvas shows frame `index` as drawn.
        if (next_ > 0) Dispose(frames_[next_ - 1]);
        Draw(frames_[next_]);
    }
    return canvas_;
}
