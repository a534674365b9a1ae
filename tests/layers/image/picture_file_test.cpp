#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <ctime>
#include <random>
#include <thread>

#include "gif_writer.h"
#include "layers/PictureFile.h"
#include "layers/image/GifAnimation.h"
#include "layers/image/PictureFrameCache.h"

namespace {

const GifPalette kPalette{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}};
constexpr uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kBlack = 0xff000000;
constexpr uint32_t kClear = 0;  // transparent: white in the picture, 0 in the mask

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The frame as the layer holds it, read back as straight ARGB: colour
// where the mask is 255, kClear where it is 0 and the colour white.
std::vector<uint32_t> Pixels(const PictureFrame& frame) {
    std::vector<uint32_t> out;
    for (int y = 0; y < frame.picture.Height(); ++y) {
        for (int x = 0; x < frame.picture.Width(); ++x) {
            const uint8_t* c = frame.picture.Row(y) + 3 * x;
            const uint8_t* m = frame.mask.Row(y) + 3 * x;
            const bool white = c[0] == 255 && c[1] == 255 && c[2] == 255;
            if (m[0] == 0 && white)
                out.push_back(kClear);
            else
                out.push_back(qRgba(c[2], c[1], c[0], m[0]));
        }
    }
    return out;
}

std::vector<uint32_t> FrameOf(const QString& path, int index) {
    const auto frame = DecodePictureFrame(path, index);
    EXPECT_TRUE(frame.has_value()) << "frame " << index;
    return frame ? Pixels(*frame) : std::vector<uint32_t>{};
}

// Red 3 x 2 first frame with disposal `first`, then a green pixel at (1, 0)
// with disposal `second`, then a blue one at (2, 1).
QByteArray ThreeFrames(int first, int second, int transparent = -1) {
    return MakeTestGif(3, 2, kPalette,
                       {{0, 0, 3, 2, first, transparent, 10, false, {0, 0, 0, 0, 0, 0}},
                        {1, 0, 1, 1, second, transparent, 10, false, {1}},
                        {2, 1, 1, 1, 1, transparent, 10, false, {2}}},
                       /*background=*/3);
}

bool HaveFfmpeg() {
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}

// A test pattern animation written by the ffmpeg command-line tool.
// The hue turns, so that every frame differs from the one before (encoders
// merge equal frames).
QString FfmpegAnimation(const QTemporaryDir& dir, const QString& name, const QStringList& codec) {
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=size=64x40:rate=10:duration=0.6", "-vf", "hue=h=t*300"} +
                     codec + QStringList{path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    return path;
}

}  // namespace

TEST(GifAnimation, DisposalMethodsComposeAsAViewerShowsThem) {
    struct Case {
        const char* name;
        QByteArray gif;
        std::vector<uint32_t> frame1, frame2;
    };
    const Case cases[] = {
        {"do not dispose",
         ThreeFrames(1, 1),
         {kRed, kGreen, kRed, kRed, kRed, kRed},
         {kRed, kGreen, kRed, kRed, kRed, kBlue}},
        // Cleared to transparent, not to the background colour (black)
        // that the file names.
        {"restore to background",
         ThreeFrames(2, 2),
         {kClear, kGreen, kClear, kClear, kClear, kClear},
         {kClear, kClear, kClear, kClear, kClear, kBlue}},
        {"restore to background, transparent colour",
         ThreeFrames(2, 2, 3),
         {kClear, kGreen, kClear, kClear, kClear, kClear},
         {kClear, kClear, kClear, kClear, kClear, kBlue}},
        {"restore to previous",
         ThreeFrames(1, 3),
         {kRed, kGreen, kRed, kRed, kRed, kRed},
         {kRed, kRed, kRed, kRed, kRed, kBlue}},
        {"no disposal given",
         ThreeFrames(0, 0),
         {kRed, kGreen, kRed, kRed, kRed, kRed},
         {kRed, kGreen, kRed, kRed, kRed, kBlue}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(dir, QString("%1.gif").arg(c.name), c.gif);
        EXPECT_EQ(FrameOf(path, 0), std::vector<uint32_t>(6, kRed));
        EXPECT_EQ(FrameOf(path, 1), c.frame1);
        EXPECT_EQ(FrameOf(path, 2), c.frame2);
    }
}

TEST(GifAnimation, TransparentPixelsLetEarlierFramesShowAndStartTransparent) {
    // The first frame covers only the left column; its transparent pixel and
    // the uncovered rest stay transparent. The second frame draws over
    // everything but its transparent pixels.
    const QByteArray gif = MakeTestGif(
        2, 2, kPalette,
        {{0, 0, 1, 2, 1, 2, 10, false, {0, 2}}, {0, 0, 2, 2, 1, 2, 10, false, {2, 1, 3, 2}}});
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "t.gif", gif);
    EXPECT_EQ(FrameOf(path, 0), (std::vector<uint32_t>{kRed, kClear, kClear, kClear}));
    EXPECT_EQ(FrameOf(path, 1), (std::vector<uint32_t>{kRed, kGreen, kBlack, kClear}));
}

TEST(GifAnimation, InterlacedRowsLandInPlace) {
    // Ten rows, each its own pattern, stored in the four-pass order.
    GifTestFrame frame{0, 0, 2, 10, 1, -1, 10, true, {}};
    for (int y = 0; y < 10; ++y)
        frame.pixels.insert(frame.pixels.end(), {uint8_t(y % 4), uint8_t(y / 4)});
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "i.gif", MakeTestGif(2, 10, kPalette, {frame}));
    const uint32_t colour[] = {kRed, kGreen, kBlue, kBlack};
    std::vector<uint32_t> expected;
    for (int y = 0; y < 10; ++y) expected.insert(expected.end(), {colour[y % 4], colour[y / 4]});
    EXPECT_EQ(FrameOf(path, 0), expected);
}

TEST(GifAnimation, MatchesQtsReaderWhereQtComposesLikeAViewer) {
    // ffmpeg writes "do not dispose" frames whose unchanged pixels are
    // transparent, with real LZW compression (growing codes, full tables).
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not found";
    QTemporaryDir dir;
    const QString path = FfmpegAnimation(dir, "ff.gif", {});
    ASSERT_FALSE(path.isEmpty());
    QImageReader reader(path);
    const auto first = DecodePictureFrame(path, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frameCount, 6);
    EXPECT_EQ(first->frameDelay, 10);
    for (int i = 0; i < first->frameCount; ++i) {
        const QImage qt = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(qt.isNull());
        std::vector<uint32_t> expected;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) expected.push_back(qt.pixel(x, y));
        EXPECT_EQ(FrameOf(path, i), expected) << "frame " << i;
    }
}

TEST(GifAnimation, DamagedDataNeverReadsOutOfBounds) {
    const QByteArray gif = ThreeFrames(2, 3, 3);
    // Every cut of a valid file: the frames whose descriptor survived.
    for (qsizetype n = 0; n <= gif.size(); ++n) {
        auto animation = GifAnimation::Open(gif.left(n));
        if (!animation) continue;
        EXPECT_LE(animation->FrameCount(), 3);
        for (int i = animation->FrameCount() - 1; i >= 0; --i)
            EXPECT_EQ(animation->Compose(i).size(), QSize(3, 2));
    }
    // Frames far larger than the screen: a short stream draws what it
    // holds, an absurd size draws nothing.
    auto large = GifAnimation::Open(
        MakeTestGif(3, 2, kPalette, {{0, 0, 1000, 1000, 1, -1, 10, false, {1, 1}}}));
    ASSERT_TRUE(large);
    const QImage drawn = large->Compose(0);
    EXPECT_EQ(drawn.pixel(1, 0), kGreen);
    EXPECT_EQ(drawn.pixel(2, 0), kClear);
    auto absurd = GifAnimation::Open(
        MakeTestGif(3, 2, kPalette, {{0, 0, 65535, 65535, 1, -1, 10, false, {1}}}));
    ASSERT_TRUE(absurd);
    EXPECT_EQ(absurd->Compose(0).pixel(0, 0), kClear);
    // Noise as LZW data, at every code size.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(600), out(500);
    for (int round = 0; round < 200; ++round) {
        for (auto& b : noise) b = static_cast<uint8_t>(rng());
        const int produced =
            DecodeGifLzw(noise.data(), noise.size(), 1 + round % 11, out.data(), 500);
        EXPECT_GE(produced, 0);
        EXPECT_LE(produced, 500);
    }
}

TEST(PictureFile, FrameCountAndDelayRaisedToThree) {
    struct Case {
        int delay, expected;
    };
    QTemporaryDir dir;
    for (const Case c : {Case{7, 7}, Case{3, 3}, Case{2, 3}, Case{0, 3}}) {
        GifTestFrame a{0, 0, 1, 1, 1, -1, c.delay, false, {0}};
        GifTestFrame b = a;
        b.delay = 50;  // only the first frame's delay counts
        b.pixels = {1};
        const QString path =
            WriteFile(dir, QString("d%1.gif").arg(c.delay), MakeTestGif(1, 1, kPalette, {a, b, b}));
        const auto frame = ReadPictureFrame(path, 0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->frameCount, 3);
        EXPECT_EQ(frame->frameDelay, c.expected) << "stored " << c.delay;
    }
}

TEST(PictureFile, OutOfRangeFramesClampAndFailuresGiveNothing) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "a.gif", ThreeFrames(1, 1));
    EXPECT_EQ(FrameOf(path, 7), FrameOf(path, 2));
    EXPECT_EQ(FrameOf(path, -1), FrameOf(path, 0));
    EXPECT_FALSE(ReadPictureFrame(dir.filePath("missing.png"), 0));
    EXPECT_FALSE(ReadPictureFrame(WriteFile(dir, "bad.png", "not a picture"), 0));
    EXPECT_FALSE(ReadPictureFrame("", 0));
}

TEST(PictureFile, APictureCutShortIsRefusedNotFilledIn) {
    QTemporaryDir dir;
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 30, 30, 255));
    for (const char* format : {"png", "jpg"}) {
        const QString whole = dir.filePath(QStringLiteral("whole.") + format);
        ASSERT_TRUE(picture.save(whole));
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(DecodePictureFrame(whole, 0).has_value()) << format;
        // Cut after the header, and just before the end.
        for (qsizetype keep : {qsizetype{94}, bytes.size() - 16}) {
            const QString cut = WriteFile(dir, QStringLiteral("cut.") + format, bytes.left(keep));
            EXPECT_FALSE(DecodePictureFrame(cut, 0).has_value()) << format << " " << keep;
        }
    }
}

// A grey 8-bit PNG of `width` x `height` whose compressed data is a whole
// zlib stream of `rowsSize` bytes of rows (bytes 0 to 4, each a valid
// filter byte wherever a row starts).
// Interlaced pictures need more bytes than plain ones: every row of each of
// the seven passes has its own filter byte.
QByteArray GreyPng(int width, int height, bool interlaced, int rowsSize) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(data.size(), out.data());
        const QByteArray body = QByteArray(type) + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()),
                              crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;
    header[12] = interlaced ? 1 : 0;
    QByteArray rows(rowsSize, '\0');
    for (int i = 0; i < rowsSize; ++i) rows[i] = static_cast<char>(i % 5);
    QByteArray packed(compressBound(rows.size()), '\0');
    uLongf packedSize = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(rows.constData()), rows.size(), 6);
    packed.resize(packedSize);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", {});
}

// Whole files (IHDR, IDAT, IEND, right CRCs) whose image data ends before
// the last row: refused (libpng reports the missing rows to Qt's reader), not
// drawn with blank rows. The interlaced ones need the seven passes' rows.
TEST(PictureFile, APictureWhoseDataEndsBeforeItsRowsIsRefused) {
    QTemporaryDir dir;
    // 13 x 11 grey: 11 rows of 1 + 13 bytes; interlaced, the seven passes
    // hold 2x2, 2x2, 4x1, 3x3, 7x3, 6x6 and 13x5 pixels in rows of their own.
    constexpr int kPlain = 11 * 14;
    constexpr int kInterlaced = 2 * 3 + 2 * 3 + 1 * 5 + 3 * 4 + 3 * 8 + 6 * 7 + 5 * 14;
    struct Case {
        const char* name;
        bool interlaced;
        int rowsSize;
        bool read;
    };
    for (const Case& c :
         {Case{"whole", false, kPlain, true}, Case{"one row short", false, kPlain - 14, false},
          Case{"one byte short", false, kPlain - 1, false}, Case{"no rows", false, 0, false},
          Case{"interlaced whole", true, kInterlaced, true},
          Case{"interlaced, last row short", true, kInterlaced - 14, false},
          Case{"interlaced, as if plain", true, kPlain, false}}) {
        const QString path =
            WriteFile(dir, QStringLiteral("grey.png"), GreyPng(13, 11, c.interlaced, c.rowsSize));
        ClearPictureFrameCache();
        EXPECT_EQ(DecodePictureFrame(path, 0).has_value(), c.read) << c.name;
        EXPECT_EQ(ReadPictureFrame(path, 0).has_value(), c.read) << c.name;
    }
}

TEST(PictureFrameCache, GivesTheFramesDecodingAfreshGives) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "seq.gif", ThreeFrames(1, 3));
    std::vector<std::vector<uint32_t>> fresh;
    for (int i = 0; i < 3; ++i) fresh.push_back(FrameOf(path, i));
    // In order, repeated, backwards and skipping, with and without room to
    // keep frames.
    for (size_t limit : {size_t{0}, size_t{64} << 20}) {
        ClearPictureFrameCache();
        SetPictureFrameCacheLimit(limit);
        for (int i : {0, 1, 2, 2, 1, 0, 2, 0, 1}) {
            const auto frame = ReadPictureFrame(path, i);
            ASSERT_TRUE(frame);
            EXPECT_EQ(Pixels(*frame), fresh[i]) << "frame " << i << ", limit " << limit;
        }
    }
    SetPictureFrameCacheLimit(size_t{64} << 20);
}

// Writes a 4 x 3 BMP of one colour in place (same inode, same size every
// time) and sets its modification time to `modified`.
void WriteSameSizePicture(const QString& path, QRgb colour, const timespec& modified) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path, "BMP"));
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A rewrite that leaves size and modification time as they were, as one
// within a single timestamp tick does (the test sets the times itself). The
// change time the system keeps may or may not tick between the writes.
TEST(PictureFrameCache, AFileReplacedOnDiskIsReadAnew) {
    const timespec now = [] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        return t;
    }();
    struct Case {
        const char* name;
        timespec modified;
    };
    for (const Case& c :
         {Case{"modified now", now}, Case{"modified an hour ago", {now.tv_sec - 3600, 123456789}},
          Case{"modified in the future", {now.tv_sec + 3600, 0}}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("logo.bmp");
        WriteSameSizePicture(path, qRgb(255, 0, 0), c.modified);
        const auto red = CachedPictureFrame(path, 0);
        ASSERT_TRUE(red);
        EXPECT_EQ(red->picture.Row(0)[2], 255);

        WriteSameSizePicture(path, qRgb(0, 255, 0), c.modified);
        const auto green = CachedPictureFrame(path, 0);
        ASSERT_TRUE(green);
        EXPECT_EQ(green->picture.Row(0)[1], 255);
        EXPECT_EQ(green->picture.Row(0)[2], 0);
        // The unchanged file keeps the frame decoded from it.
        EXPECT_EQ(CachedPictureFrame(path, 0), green);
    }
}

TEST(PictureFrameCache, ThreadsReadingOneFileGetTheRightFrames) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "threads.gif", ThreeFrames(2, 3, 3));
    std::vector<std::vector<uint32_t>> fresh;
    for (int i = 0; i < 3; ++i) fresh.push_back(FrameOf(path, i));
    ClearPictureFrameCache();
    SetPictureFrameCacheLimit(0);  // every read decodes, so the decoder is shared
    std::atomic<int> wrong{0};
    auto reader = [&](int seed) {
        std::mt19937 rng(seed);
        for (int k = 0; k < 200; ++k) {
            const int i = static_cast<int>(rng() % 3);
            const auto frame = ReadPictureFrame(path, i);
            if (!frame || Pixels(*frame) != fresh[i]) ++wrong;
        }
    };
    std::thread a(reader, 1), b(reader, 2);
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
    SetPictureFrameCacheLimit(size_t{64} << 20);
}

TEST(PictureFile, AnimatedWebPFramesComeComposedFromQtsReader) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not found";
    if (!QImageReader::supportedImageFormats().contains("webp"))
        GTEST_SKIP() << "no WebP image-format plugin";
    QTemporaryDir dir;
    const QString path =
        FfmpegAnimation(dir, "anim.webp", {"-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0"});
    if (path.isEmpty()) GTEST_SKIP() << "ffmpeg has no animated WebP encoder";
    const auto first = DecodePictureFrame(path, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frameCount, 6);
    EXPECT_EQ(first->frameDelay, 10);  // 100 ms
    // Lossless frames of a moving pattern: each differs from the one before,
    // and reading them back in any order gives the same pictures.
    std::vector<std::vector<uint32_t>> frames;
    for (int i = 0; i < 6; ++i) frames.push_back(FrameOf(path, i));
    for (int i = 1; i < 6; ++i) EXPECT_NE(frames[i], frames[i - 1]);
    ClearPictureFrameCache();
    for (int i : {5, 2, 3, 0}) EXPECT_EQ(Pixels(*ReadPictureFrame(path, i)), frames[i]);
}
