// The vector rows of the RGB -> YUV conversion against the portable ones,
// for every colour space and both ranges: luma for every colour, chroma for
// blocks of flat colours across the cube and of random pixels, and rows of
// every length up to a few steps, with nothing written past the row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "media/YuvRows.h"

using media::yuv_rows::Rows;
using media::yuv_rows::RowsFor;
using media::yuv_rows::Weights;
using media::yuv_rows::WeightsOf;

namespace {

const AVColorSpace kSpaces[] = {AVCOL_SPC_UNSPECIFIED, AVCOL_SPC_BT709,     AVCOL_SPC_FCC,
                                AVCOL_SPC_BT470BG,     AVCOL_SPC_SMPTE170M, AVCOL_SPC_SMPTE240M,
                                AVCOL_SPC_BT2020_NCL};

struct Case {
    Weights weights;
    const Rows* portable;
    const Rows* vectors;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const AVColorSpace space : kSpaces)
        for (const bool full : {false, true}) {
            const Weights w = WeightsOf(space, full);
            cases.push_back({w, &RowsFor(w, false), &RowsFor(w, true)});
        }
    return cases;
}

// Pixels as 0xAARRGGBB words, in memory order B G R A.
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> bytes(pixels.size() * 4);
    if (!pixels.empty()) std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return bytes;
}

}  // namespace

TEST(YuvRows, VectorLumaGivesThePortableBytesForEveryColour) {
    if (!media::yuv_rows::Avx2Rows()) GTEST_SKIP() << "no vector rows on this processor";
    std::vector<uint32_t> all(size_t{1} << 24);
    for (size_t i = 0; i < all.size(); ++i) all[i] = 0xff000000u | static_cast<uint32_t>(i);
    const std::vector<uint8_t> bgra = Bytes(all);
    const int n = static_cast<int>(all.size());
    for (const Case& c : Cases()) {
        // Every colour space FFmpeg knows takes the vector rows.
        ASSERT_NE(c.vectors, c.portable);
        std::vector<uint8_t> expected(all.size()), got(all.size());
        c.portable->luma(bgra.data(), expected.data(), n, c.weights);
        c.vectors->luma(bgra.data(), got.data(), n, c.weights);
        EXPECT_TRUE(got == expected) << "yOffset " << c.weights.yOffset;
    }
}

TEST(YuvRows, VectorChromaGivesThePortableBytes) {
    if (!media::yuv_rows::Avx2Rows()) GTEST_SKIP() << "no vector rows on this processor";
    // Flat blocks on a grid through the cube, corners included, then blocks
    // of random pixels; the top row holds each block's first two pixels.
    std::vector<uint32_t> top, bottom;
    for (int r = 0; r <= 256; r += 16)
        for (int g = 0; g <= 256; g += 16)
            for (int b = 0; b <= 256; b += 16) {
                const uint32_t p =
                    0xff000000u | std::min(r, 255) << 16 | std::min(g, 255) << 8 | std::min(b, 255);
                top.insert(top.end(), {p, p});
                bottom.insert(bottom.end(), {p, p});
            }
    std::mt19937 random(11);
    for (int k = 0; k < (1 << 18); ++k) {
        top.push_back(random());
        bottom.push_back(random());
    }
    const std::vector<uint8_t> t = Bytes(top), b = Bytes(bottom);
    const int pairs = static_cast<int>(top.size() / 2);
    for (const Case& c : Cases()) {
        std::vector<uint8_t> eu(pairs), ev(pairs), gu(pairs), gv(pairs);
        c.portable->chroma420(t.data(), b.data(), eu.data(), ev.data(), pairs, c.weights);
        c.vectors->chroma420(t.data(), b.data(), gu.data(), gv.data(), pairs, c.weights);
        EXPECT_TRUE(gu == eu && gv == ev) << "ub " << c.weights.ub << ", vr " << c.weights.vr;
    }
}

TEST(YuvRows, RowsOfEveryLengthStopAtTheirEnd) {
    std::mt19937 random(5);
    const Weights w = WeightsOf(AVCOL_SPC_BT709, false);
    const Rows& portable = RowsFor(w, false);
    const Rows& vectors = RowsFor(w, true);
    constexpr uint8_t kGuard = 0xa5;
    for (int n = 0; n <= 72; ++n) {
        std::vector<uint32_t> top(n), bottom(n);
        for (uint32_t& p : top) p = random();
        for (uint32_t& p : bottom) p = random();
        const std::vector<uint8_t> t = Bytes(top), b = Bytes(bottom);
        std::vector<uint8_t> ey(n + 16, kGuard), gy(n + 16, kGuard);
        portable.luma(t.data(), ey.data(), n, w);
        vectors.luma(t.data(), gy.data(), n, w);
        EXPECT_TRUE(gy == ey) << n << " pixels";
        const int pairs = n / 2;
        std::vector<uint8_t> eu(pairs + 16, kGuard), ev(pairs + 16, kGuard);
        std::vector<uint8_t> gu(pairs + 16, kGuard), gv(pairs + 16, kGuard);
        portable.chroma420(t.data(), b.data(), eu.data(), ev.data(), pairs, w);
        vectors.chroma420(t.data(), b.data(), gu.data(), gv.data(), pairs, w);
        EXPECT_TRUE(gu == eu && gv == ev) << pairs << " blocks";
        for (int k = pairs; k < pairs + 16; ++k) ASSERT_EQ(gu[k], kGuard);
        for (int k = n; k < n + 16; ++k) ASSERT_EQ(gy[k], kGuard);
    }
}
