// The Normal blend's vector run against its portable one: every colour,
// destination and coverage, every transparency, and runs of every length
// up to a few vectors, with nothing written past the run.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "layers/pixel/NormalBlendRun.h"

using pixel_detail::NormalRun;
using pixel_detail::NormalRunFor;

TEST(NormalBlendRun, VectorsGiveThePortableBytes) {
    const NormalRun portable = NormalRunFor(false);
    const NormalRun vectors = NormalRunFor(true);
    if (vectors == portable) GTEST_SKIP() << "no vector version on this processor";

    // Every (colour, destination, mask) at transparency 0, in one run.
    const size_t all = size_t{1} << 24;
    std::vector<uint8_t> colour(all), mask(all), destination(all);
    for (size_t i = 0; i < all; ++i) {
        colour[i] = static_cast<uint8_t>(i);
        destination[i] = static_cast<uint8_t>(i >> 8);
        mask[i] = static_cast<uint8_t>(i >> 16);
    }
    std::vector<uint8_t> expected = destination;
    portable(colour.data(), mask.data(), expected.data(), static_cast<int>(all), 0);
    vectors(colour.data(), mask.data(), destination.data(), static_cast<int>(all), 0);
    EXPECT_TRUE(destination == expected);

    // Every transparency, on every run length to 100 bytes, behind guards.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int transparency = 0; transparency <= 255; ++transparency) {
        const int length = transparency % 101;
        std::vector<uint8_t> c(length + 1), m(length + 1), d(length + 8);
        for (uint8_t& v : c) v = static_cast<uint8_t>(byte(random));
        for (uint8_t& v : m) v = static_cast<uint8_t>(byte(random));
        for (uint8_t& v : d) v = static_cast<uint8_t>(byte(random));
        std::vector<uint8_t> e = d;
        portable(c.data(), m.data(), e.data(), length, transparency);
        vectors(c.data(), m.data(), d.data(), length, transparency);
        EXPECT_TRUE(d == e) << "transparency " << transparency << ", " << length << " bytes";
    }
}
