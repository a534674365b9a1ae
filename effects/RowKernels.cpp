#include "effects/RowKernels.h"

#include <cstring>

#include "effects/EffectSteps.h"

namespace effects {

namespace {

// 32-bit rows are 0xAARRGGBB words: little-endian bytes B, G, R, A. Four
// pixels are three 32-bit words of a 24-bit row. Each word is stored as it
// is made: gathered in a local array first, the row went through memory
// in pieces the processor could not forward to the wider loads after them.
void ReadFrame(const uint8_t* in, uint8_t* out, int pixels) {
    int x = 0;
    for (; x + 4 <= pixels; x += 4, in += 16, out += 12) {
        uint32_t p[4];
        std::memcpy(p, in, 16);
        const uint32_t w0 = (p[0] & 0xffffff) | (p[1] << 24);
        const uint32_t w1 = ((p[1] >> 8) & 0xffff) | (p[2] << 16);
        const uint32_t w2 = ((p[2] >> 16) & 0xff) | (p[3] << 8);
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
        std::memcpy(out + 8, &w2, 4);
    }
    for (; x < pixels; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
}

void WriteFrame(const uint8_t* in, uint8_t* out, int pixels) {
    int x = 0;
    for (; x + 4 <= pixels; x += 4, in += 12, out += 16) {
        uint32_t w[3];
        std::memcpy(w, in, 12);
        const uint32_t p0 = w[0] | 0xff000000u;
        const uint32_t p1 = (w[0] >> 24) | (w[1] << 8) | 0xff000000u;
        const uint32_t p2 = (w[1] >> 16) | (w[2] << 16) | 0xff000000u;
        const uint32_t p3 = (w[2] >> 8) | 0xff000000u;
        std::memcpy(out, &p0, 4);
        std::memcpy(out + 4, &p1, 4);
        std::memcpy(out + 8, &p2, 4);
        std::memcpy(out + 12, &p3, 4);
    }
    for (; x < pixels; ++x, in += 3, out += 4) {
        std::memcpy(out, in, 3);
        out[3] = 0xff;
    }
}

// Eight bytes a step, looked up one by one.
void MapBytes(const uint8_t* in, uint8_t* out, int count, const uint8_t* table) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t bytes;
        std::memcpy(&bytes, in + i, 8);
        uint64_t mapped = 0;
        for (int k = 0; k < 8; ++k) mapped |= uint64_t{table[(bytes >> (8 * k)) & 0xff]} << (8 * k);
        std::memcpy(out + i, &mapped, 8);
    }
    for (; i < count; ++i) out[i] = table[in[i]];
}

void Saturate(const uint8_t* in, uint8_t* out, int pixels, int a) {
    for (int x = 0; x < pixels; ++x, in += 4, out += 4) {
        const int g = (in[0] + in[1] + in[2]) / 3;
        const int base = g - ((a * g) >> 8);
        for (int ch = 0; ch < 3; ++ch) out[ch] = Clamp8(base + ((a * in[ch]) >> 8));
    }
}

void Blur(uint8_t* __restrict o, const uint8_t* __restrict up, const uint8_t* __restrict down,
          int d, int from, int to) {
    for (int i = from; i < to; ++i)
        o[i] = static_cast<uint8_t>((up[i - d] + up[i + d] + down[i - d] + down[i + d]) >> 2);
}

constexpr RowKernels kPortable{ReadFrame, WriteFrame, MapBytes, Saturate, Blur};

}  // namespace

const RowKernels& PortableKernels() {
    return kPortable;
}

const RowKernels& Kernels() {
    static const RowKernels& chosen =
        VbmiKernels() ? *VbmiKernels() : (Avx2Kernels() ? *Avx2Kernels() : kPortable);
    return chosen;
}

}  // namespace effects
