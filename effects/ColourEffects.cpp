#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

#include "effects/ApplyEffects.h"
#include "effects/EffectSteps.h"

namespace effects {

namespace {

ByteTable Identity() {
    ByteTable table;
    std::iota(table.begin(), table.end(), uint8_t{0});
    return table;
}

// The working bitmap has no row padding, so a per-channel table runs over
// all of its bytes in one sweep, eight at a time.
void ApplyByteTable(WorkBitmap& e, const ByteTable& table) {
    uint8_t* p = e.Bits();
    const size_t count = static_cast<size_t>(e.Stride()) * e.Height();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t in;
        std::memcpy(&in, p + i, 8);
        uint64_t out = 0;
        for (int k = 0; k < 8; ++k) out |= uint64_t{table[(in >> (8 * k)) & 0xff]} << (8 * k);
        std::memcpy(p + i, &out, 8);
    }
    for (; i < count; ++i) p[i] = table[p[i]];
}

// Saturation after a per-channel map, in one pass. With g = s div 3 for the
// mapped channel sum s, each mapped channel m becomes
// clamp(g - ((a g) >> 8) + ((a m) >> 8)): a function of g and of the
// channel's unmapped value alone, tabulated as out[g][c].
void ApplySaturation(WorkBitmap& e, const ByteTable& channels, int a) {
    uint8_t greyOfSum[766];
    for (int sum = 0; sum < 766; ++sum) greyOfSum[sum] = static_cast<uint8_t>(sum / 3);
    int16_t scaled[256];
    for (int c = 0; c < 256; ++c) scaled[c] = static_cast<int16_t>((a * channels[c]) >> 8);
    const auto out = std::make_unique_for_overwrite<uint8_t[]>(256 * 256);
    for (int g = 0; g < 256; ++g) {
        const int base = g - ((a * g) >> 8);
        uint8_t* row = out.get() + g * 256;
        for (int c = 0; c < 256; ++c) row[c] = Clamp8(base + scaled[c]);
    }

    const uint8_t* map = channels.data();
    auto rowOf = [&](uint8_t b, uint8_t g, uint8_t r) {
        return out.get() + (greyOfSum[map[b] + map[g] + map[r]] << 8);
    };
    for (int y = 0; y < e.Height(); ++y) {
        uint8_t* p = e.Row(y);
        uint8_t* const end = p + e.Stride();
        // Two pixels a step keep more lookups in flight.
        for (; p + 6 <= end; p += 6) {
            const uint8_t b0 = p[0], g0 = p[1], r0 = p[2], b1 = p[3], g1 = p[4], r1 = p[5];
            const uint8_t* row0 = rowOf(b0, g0, r0);
            const uint8_t* row1 = rowOf(b1, g1, r1);
            p[0] = row0[b0];
            p[1] = row0[g0];
            p[2] = row0[r0];
            p[3] = row1[b1];
            p[4] = row1[g1];
            p[5] = row1[r1];
        }
        if (p < end) {
            const uint8_t* row = rowOf(p[0], p[1], p[2]);
            p[0] = row[p[0]];
            p[1] = row[p[1]];
            p[2] = row[p[2]];
        }
    }
}

}  // namespace

ByteTable BrightnessTable(int b) {
    ByteTable table;
    const int amount = std::abs(b);
    for (int i = 0; i < 256; ++i) {
        const int v = b < 0 ? i - ((i * amount) >> 8) : i + ((amount * (255 - i)) >> 8);
        table[i] = Clamp8(v);
    }
    return table;
}

ByteTable ContrastTable(int k) {
    ByteTable table;
    for (int i = 0; i < 256; ++i) {
        // Integer division truncates towards zero, as the stretch requires
        // for negative k.
        const int shift = std::abs(128 - i) * k / 256;
        table[i] = Clamp8(i < 127 ? i - shift : i + shift);
    }
    return table;
}

TonePass::TonePass(WorkBitmap& e) : e_(e), channels_(Identity()) {}

void TonePass::MapChannels(const ByteTable& table) {
    // A channel map after a saturation would need the saturated values.
    if (saturation_ >= 0) Flush();
    for (uint8_t& v : channels_) v = table[v];
    mapsChannels_ = true;
}

void TonePass::Saturate(int a) {
    if (saturation_ >= 0) Flush();
    saturation_ = a;
}

void TonePass::Flush() {
    if (saturation_ >= 0) {
        ApplySaturation(e_, channels_, saturation_);
    } else if (mapsChannels_) {
        ApplyByteTable(e_, channels_);
    }
    channels_ = Identity();
    mapsChannels_ = false;
    saturation_ = -1;
}

void Noise(WorkBitmap& e, int n, NoiseSource& noise) {
    const int offset = n / 2;
    uint8_t* p = e.Bits();
    const size_t count = static_cast<size_t>(e.Stride()) * e.Height();
    for (size_t i = 0; i < count; ++i)
        p[i] = Clamp8(p[i] + static_cast<int>(noise.Below(static_cast<uint32_t>(n))) - offset);
}

}  // namespace effects
