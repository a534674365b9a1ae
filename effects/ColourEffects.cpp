#include <cstdlib>
#include <cstring>
#include <numeric>

#include "effects/ApplyEffects.h"
#include "effects/EffectSteps.h"

namespace effects {

namespace {

// A per-channel table over a row's bytes, eight at a time.
void MapBytes(uint8_t* p, size_t count, const ByteTable& table) {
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

struct GreyOfSum {
    uint8_t of[766];
    GreyOfSum() {
        for (int sum = 0; sum < 766; ++sum) of[sum] = static_cast<uint8_t>(sum / 3);
    }
};

// Saturation after a per-channel map, in one sweep. With g = s div 3 for the
// mapped channel sum s, each mapped channel m becomes
// clamp(g - ((a g) >> 8) + ((a m) >> 8)): a function of g and of the
// channel's unmapped value alone, tabulated as out[g][c].
std::unique_ptr<uint8_t[]> SaturationTable(const ByteTable& channels, int a) {
    int16_t scaled[256];
    for (int c = 0; c < 256; ++c) scaled[c] = static_cast<int16_t>((a * channels[c]) >> 8);
    auto out = std::make_unique_for_overwrite<uint8_t[]>(256 * 256);
    for (int g = 0; g < 256; ++g) {
        const int base = g - ((a * g) >> 8);
        uint8_t* row = out.get() + g * 256;
        for (int c = 0; c < 256; ++c) row[c] = Clamp8(base + scaled[c]);
    }
    return out;
}

void SaturateRow(uint8_t* p, int pixels, const uint8_t* map, const uint8_t* out) {
    static const GreyOfSum grey;
    auto rowOf = [&](uint8_t b, uint8_t g, uint8_t r) {
        return out + (grey.of[map[b] + map[g] + map[r]] << 8);
    };
    uint8_t* const end = p + static_cast<ptrdiff_t>(pixels) * 3;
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

ByteTable ToneProgram::Identity() {
    ByteTable table;
    std::iota(table.begin(), table.end(), uint8_t{0});
    return table;
}

void ToneProgram::MapChannels(const ByteTable& table) {
    for (uint8_t& v : pending_) v = table[v];
    mapsChannels_ = true;
}

void ToneProgram::Saturate(int a) {
    steps_.push_back({pending_, SaturationTable(pending_, a)});
    pending_ = Identity();
    mapsChannels_ = false;
}

void ToneProgram::Apply(uint8_t* row, int pixels) const {
    for (const Step& step : steps_) {
        if (step.saturated) {
            SaturateRow(row, pixels, step.channels.data(), step.saturated.get());
        } else {
            MapBytes(row, static_cast<size_t>(pixels) * 3, step.channels);
        }
    }
    if (mapsChannels_) MapBytes(row, static_cast<size_t>(pixels) * 3, pending_);
}

void NoiseRow(uint8_t* row, int pixels, int n, uint64_t frameSeed, int y) {
    // The seeding spreads the two words over the generator's whole state, so
    // neighbouring rows get unrelated streams.
    NoiseSource noise(frameSeed ^ (0xD1B54A32D192ED03ull * (static_cast<uint64_t>(y) + 1)));
    const int offset = n / 2;
    for (int i = 0; i < pixels * 3; ++i)
        row[i] = Clamp8(row[i] + static_cast<int>(noise.Below(static_cast<uint32_t>(n))) - offset);
}

}  // namespace effects
