// Both sets of row kernels against the arithmetic they stand for, on every
// width up to a few vectors and past the 256-pixel blocks of the tone
// program, so that each vector loop and each tail runs. The AVX2 set is
// checked where the processor has it; the portable one always.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "effects/EffectSteps.h"
#include "effects/RowKernels.h"

namespace {

using effects::RowKernels;

std::vector<std::pair<std::string, const RowKernels*>> KernelSets() {
    std::vector<std::pair<std::string, const RowKernels*>> sets = {
        {"portable", &effects::PortableKernels()}};
    if (effects::Avx2Kernels()) sets.emplace_back("avx2", effects::Avx2Kernels());
    if (effects::VbmiKernels()) sets.emplace_back("vbmi", effects::VbmiKernels());
    return sets;
}

std::vector<int> Widths() {
    std::vector<int> widths;
    for (int w = 0; w <= 70; ++w) widths.push_back(w);
    for (int w : {95, 96, 97, 255, 256, 257, 1919, 1920}) widths.push_back(w);
    return widths;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST(RowKernels, FrameRowsPackAndSpreadTheirPixels) {
    for (const auto& [name, kernels] : KernelSets()) {
        for (int w : Widths()) {
            const std::vector<uint8_t> frame = RandomBytes(size_t(4) * w, w);
            // One byte past the row on both sides must stay as it was.
            std::vector<uint8_t> packed(size_t(3) * w + 1, 0xa5);
            kernels->readFrame(frame.data(), packed.data(), w);
            std::vector<uint8_t> spread(size_t(4) * w + 1, 0xa5);
            kernels->writeFrame(packed.data(), spread.data(), w);
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const uint8_t want = ch == 3 ? 0xff : frame[4 * x + ch];
                    if (ch < 3) {
                        ASSERT_EQ(packed[3 * x + ch], want) << name << " w " << w;
                    }
                    ASSERT_EQ(spread[4 * x + ch], want) << name << " w " << w << " x " << x;
                }
            EXPECT_EQ(packed.back(), 0xa5) << name << " w " << w;
            EXPECT_EQ(spread.back(), 0xa5) << name << " w " << w;
        }
    }
}

TEST(RowKernels, MapBytesLooksUpEveryByte) {
    // A table of no pattern, and every byte value in the input.
    std::vector<uint8_t> table = RandomBytes(256, 7);
    for (const auto& [name, kernels] : KernelSets()) {
        for (int count : {0, 1, 31, 32, 33, 256, 1000, 5760}) {
            std::vector<uint8_t> in = RandomBytes(count, count);
            for (int i = 0; i < std::min(count, 256); ++i) in[i] = static_cast<uint8_t>(i);
            std::vector<uint8_t> out(count + 1, 0xa5);
            kernels->mapBytes(in.data(), out.data(), count, table.data());
            for (int i = 0; i < count; ++i) ASSERT_EQ(out[i], table[in[i]]) << name << " " << i;
            EXPECT_EQ(out.back(), 0xa5);
            kernels->mapBytes(in.data(), in.data(), count, table.data());
            EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.end()),
                      std::vector<uint8_t>(out.begin(), out.end() - 1))
                << name << " in place";
        }
    }
}

TEST(RowKernels, SaturateMatchesItsArithmeticForEveryAmount) {
    // Every grey sum and the extremes of every channel, then random colours.
    std::vector<uint8_t> pixels;
    for (int b : {0, 1, 127, 128, 254, 255})
        for (int g : {0, 1, 127, 128, 254, 255})
            for (int r : {0, 1, 127, 128, 254, 255})
                pixels.insert(pixels.end(), {uint8_t(b), uint8_t(g), uint8_t(r), 0x5a});
    const std::vector<uint8_t> random = RandomBytes(4 * 301, 3);
    pixels.insert(pixels.end(), random.begin(), random.end());
    const int count = static_cast<int>(pixels.size() / 4);
    for (const auto& [name, kernels] : KernelSets()) {
        for (int a = 0; a <= 510; ++a) {
            std::vector<uint8_t> out(pixels.size());
            kernels->saturate(pixels.data(), out.data(), count, a);
            for (int x = 0; x < count; ++x) {
                const uint8_t* p = &pixels[4 * x];
                const int g = (p[0] + p[1] + p[2]) / 3;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(out[4 * x + ch],
                              effects::Clamp8(g - ((a * g) >> 8) + ((a * p[ch]) >> 8)))
                        << name << " a " << a << " pixel " << x;
            }
        }
    }
}

TEST(RowKernels, BlurIsTheMeanOfFourRoundedDown) {
    for (const auto& [name, kernels] : KernelSets()) {
        for (int d : {3, 30}) {
            for (int to : {0, 1, 31, 32, 33, 100, 768}) {
                const int from = to / 3;
                // Extremes first (over the first steps of the widest
                // vectors), where a byte-wise mean would carry.
                std::vector<uint8_t> up = RandomBytes(to + 2 * d, to + 1);
                std::vector<uint8_t> down = RandomBytes(to + 2 * d, to + 2);
                for (int i = 0; i < std::min(to + 2 * d, from + 2 * d + 128); ++i) {
                    up[i] = i % 3 ? 255 : 0;
                    down[i] = i % 2 ? 255 : 1;
                }
                std::vector<uint8_t> o(to + d + 1, 0xa5);
                kernels->blur(o.data(), up.data() + d, down.data() + d, d, from, to);
                for (int i = 0; i < to + d + 1; ++i) {
                    const int want = i >= from && i < to
                                         ? (up[i] + up[i + 2 * d] + down[i] + down[i + 2 * d]) >> 2
                                         : 0xa5;
                    ASSERT_EQ(o[i], want) << name << " d " << d << " to " << to << " i " << i;
                }
            }
        }
    }
}

}  // namespace
