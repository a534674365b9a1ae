#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "effects/ApplyEffects.h"
#include "effects/EffectSteps.h"
#include "effects/RowKernels.h"

namespace effects {

namespace {

// Pixels a block: the program runs on a row a block at a time, in 32-bit
// pixels that stay in the first-level cache from step to step.
constexpr int kBlock = 256;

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
    steps_.push_back({pending_, mapsChannels_, a});
    pending_ = Identity();
    mapsChannels_ = false;
}

void ToneProgram::Apply(uint8_t* row, int pixels) const {
    if (steps_.empty()) {
        if (mapsChannels_) Kernels().mapBytes(row, row, pixels * 3, pending_.data());
        return;
    }
    ApplyBlocks(row, 3, row, pixels);
}

void ToneProgram::ApplyFromFrame(const uint8_t* frameRow, uint8_t* out, int pixels) const {
    if (IsEmpty()) {
        Kernels().readFrame(frameRow, out, pixels);
        return;
    }
    ApplyBlocks(frameRow, 4, out, pixels);
}

// Each block of `in` is read before its part of `out` is written, so `out`
// may be a 24-bit `in`.
void ToneProgram::ApplyBlocks(const uint8_t* in, int inBytes, uint8_t* out, int pixels) const {
    const RowKernels& kernels = Kernels();
    alignas(32) uint8_t block[kBlock * 4];
    for (int x0 = 0; x0 < pixels; x0 += kBlock) {
        const int count = std::min(kBlock, pixels - x0);
        // A 24-bit row is spread into the block first; a frame row is read
        // by the first step that changes it.
        const uint8_t* from = in + static_cast<ptrdiff_t>(x0) * inBytes;
        if (inBytes == 3) {
            kernels.writeFrame(from, block, count);
            from = block;
        }
        for (const Step& step : steps_) {
            if (step.mapsChannels) {
                kernels.mapBytes(from, block, count * 4, step.channels.data());
                from = block;
            }
            kernels.saturate(from, block, count, step.a);
            from = block;
        }
        if (mapsChannels_) {
            kernels.mapBytes(from, block, count * 4, pending_.data());
            from = block;
        }
        kernels.readFrame(from, out + static_cast<ptrdiff_t>(x0) * 3, count);
    }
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
