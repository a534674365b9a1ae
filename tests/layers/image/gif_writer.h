#pragma once
// Writes small GIF files byte by byte for the tests: a four-colour global
// palette and frames with their own graphic control block. The LZW stream
// sends a clear code before every second pixel, which keeps every code
// three bits wide, so no compressor is needed.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

struct GifTestFrame {
    int left = 0, top = 0, width = 1, height = 1;
    int disposal = 1;  // 0 none, 1 do not dispose, 2 restore to background, 3 restore to previous
    int transparent = -1;  // colour index not drawn, -1 for none
    int delay = 10;        // hundredths of a second
    bool interlaced = false;
    std::vector<uint8_t> pixels;  // colour indices 0..3, rows from the top
};

using GifPalette = std::array<std::array<uint8_t, 3>, 4>;  // red, green, blue of each index

inline QByteArray MakeTestGif(int width, int height, const GifPalette& palette,
                              const std::vector<GifTestFrame>& frames, int background = 0) {
    QByteArray gif("GIF89a");
    auto u8 = [&](int v) { gif.append(static_cast<char>(v & 0xff)); };
    auto u16 = [&](int v) {
        u8(v);
        u8(v >> 8);
    };
    u16(width);
    u16(height);
    u8(0x81);  // global palette of 2 << 1 = 4 colours
    u8(background);
    u8(0);
    for (const auto& rgb : palette)
        for (uint8_t c : rgb) u8(c);
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (const GifTestFrame& f : frames) {
        u8(0x21);
        u8(0xf9);
        u8(4);
        u8(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0));
        u16(f.delay);
        u8(f.transparent >= 0 ? f.transparent : 0);
        u8(0);
        u8(0x2c);
        u16(f.left);
        u16(f.top);
        u16(f.width);
        u16(f.height);
        u8(f.interlaced ? 0x40 : 0);
        u8(2);  // minimum code size: 4 colours, clear code 4, end code 5
        std::vector<uint8_t> order;
        if (f.interlaced) {
            for (int pass : {0, 1, 2, 3}) {
                const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
                for (int y = start[pass]; y < f.height; y += step[pass])
                    order.insert(order.end(), f.pixels.begin() + y * f.width,
                                 f.pixels.begin() + (y + 1) * f.width);
            }
        } else {
            order = f.pixels;
        }
        QByteArray data;
        uint32_t bits = 0;
        int count = 0;
        auto put = [&](int code) {
            bits |= static_cast<uint32_t>(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(static_cast<char>(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (size_t i = 0; i < order.size(); ++i) {
            if (i % 2 == 0) put(4);
            put(order[i]);
        }
        put(5);
        if (count > 0) data.append(static_cast<char>(bits & 0xff));
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - i);
            u8(static_cast<int>(n));
            gif.append(data.mid(i, n));
        }
        u8(0);
    }
    u8(0x3b);
    return gif;
}
