#include "media/EncodeRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace encoding {
namespace {

// The values FFmpeg's command line sets for "-target": buffer sizes in
// units of 8 Kibit, the VCD mux rate from 75 sectors of 2352 bytes a second
// and its preload that keeps the first time stamps behind the system clock
// reference (36000 + 3 x 1200 ticks of 90 kHz).
constexpr DiscPreset kVcdPal = {
    "vcd",  "mpeg1video", "mp2",   352,     288,           25,
    1,      15,           1150000, 1150000, 1150000,       40 * 1024 * 8,
    224000, 44100,        2,       2324,    75 * 2352 * 8, (36000 + 3 * 1200) / 90000.0};
constexpr DiscPreset kVcdNtsc = {
    "vcd",  "mpeg1video", "mp2",   352,     240,           30000,
    1001,   18,           1150000, 1150000, 1150000,       40 * 1024 * 8,
    224000, 44100,        2,       2324,    75 * 2352 * 8, (36000 + 3 * 1200) / 90000.0};
// DVD presets leave minRate and muxPreload at 0, while VCD pins bit rate, maxRate and minRate all
// to 1150000 for a constant rate.
constexpr DiscPreset kDvdPal = {
    "dvd",          "mpeg2video", "ac3", 720, 576,  25,           1, 15, 6000000, 9000000, 0,
    224 * 1024 * 8, 448000,       48000, 2,   2048, 10080 * 1000, 0};
constexpr DiscPreset kDvdNtsc = {
    "dvd", "mpeg2video",   "ac3",  720,   480, 30000, 1001,         18, 6000000, 9000000,
    0,     224 * 1024 * 8, 448000, 48000, 2,   2048,  10080 * 1000, 0};

// Encoders this FFmpeg build lacks and what stands in for them. The AMR
// entries take both the codec names (what the 3GP muxer asks for by
// default) and the encoder names of the libraries that would provide them.
struct EncoderSubstitute {
    const char* wanted;
    const char* present;
};
// Consulted only when the wanted name is not an encoder in this build.
constexpr EncoderSubstitute kEncoderSubstitutes[] = {
    {"libfaac", "aac"}, {"amr_nb", "aac"},         {"libopencore_amrnb", "aac"},
    {"amr_wb", "aac"},  {"libvo_amrwbenc", "aac"},
};

// Rounds to the nearest multiple but never below one multiple: 101 with 4 gives lround(25.25)=25,
// so 100; 1 with 16 gives lround(0.0625)=0, raised to 1, so 16.
int RoundToMultiple(double value, int multiple) {
    const int n = static_cast<int>(std::lround(value / multiple));
    return std::max(1, n) * multiple;
}

// Scales `size` down to fit maxW x maxH (keeping its proportions) and rounds
// both sides to the nearest multiple.
QSize Fit(QSize size, int maxW, int maxH, int multiple) {
    // The factor is capped at 1, so a picture is never enlarged: 2560x1440 with limits 2048x1152
    // gives f=0.8 and 2048x1152.
    const double f = std::min(
        {1.0, static_cast<double>(maxW) / size.width(), static_cast<double>(maxH) / size.height()});
    int w = RoundToMultiple(size.width() * f, multiple);
    int h = RoundToMultiple(size.height() * f, multiple);
    // Rounding up may step over the limit.
    while (w > maxW) w -= multiple;
    while (h > maxH) h -= multiple;
    return {w, h};
}

// Whether the encoder's preferred picture format halves the chroma planes.
void ChromaSubsampling(const AVCodec* codec, bool* halfWidth, bool* halfHeight) {
    *halfWidth = *halfHeight = false;
    if (!codec || !codec->pix_fmts) return;
    // Prefers YUV 4:2:0 when the encoder lists it, else takes its first format.
    AVPixelFormat chosen = codec->pix_fmts[0];
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P) chosen = *f;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(chosen);
    // RGB formats and unknown descriptors count as not subsampled.
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB)) return;
    *halfWidth = d->log2_chroma_w > 0;
    *halfHeight = d->log2_chroma_h > 0;
}

}  // namespace

const DiscPreset* FindDiscPreset(const QString& target, const QString& norm) {
    // Only the exact texts "pal" and "ntsc" match; "auto" must already be resolved by DecideNorm,
    // or nullptr comes back.
    const bool pal = norm == QLatin1String("pal");
    if (!pal && norm != QLatin1String("ntsc")) return nullptr;
    if (target == QLatin1String("vcd")) return pal ? &kVcdPal : &kVcdNtsc;
    if (target == QLatin1String("dvd")) return pal ? &kDvdPal : &kDvdNtsc;
    return nullptr;
}

QString DecideNorm(double fps, const QString& fallbackNorm) {
    // 25.005 is PAL, 29.96 is NTSC, and 24000/1001 is also NTSC.
    if (std::fabs(fps - 25.0) < 0.01) return QStringLiteral("pal");
    if (std::fabs(fps - 30000.0 / 1001) < 0.01 || std::fabs(fps - 24000.0 / 1001) < 0.01)
        return QStringLiteral("ntsc");
    // Any fallback other than "pal" yields "ntsc".
    return fallbackNorm == QLatin1String("pal") ? QStringLiteral("pal") : QStringLiteral("ntsc");
}

Ratio ParseFrameRate(const QString& text) {
    const QString t = text.trimmed();
    // These texts are matched exactly before FFmpeg parses anything, so "29.970" is left to
    // av_parse_video_rate.
    if (t == QLatin1String("29.97")) return {30000, 1001};
    if (t == QLatin1String("23.97") || t == QLatin1String("23.976")) return {24000, 1001};
    if (t == QLatin1String("59.94")) return {60000, 1001};
    AVRational r{0, 0};
    if (t.isEmpty() || av_parse_video_rate(&r, t.toLatin1().constData()) < 0 || r.num <= 0 ||
        r.den <= 0)
        return {};
    return {r.num, r.den};
}

QSize ParseFrameSize(const QString& text) {
    // Splits on a lowercase 'x' only; "640X480" gives one part and so an invalid size.
    const QStringList parts = text.trimmed().split(QLatin1Char('x'));
    if (parts.size() != 2) return {};
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0) return {};
    return {w, h};
}

Ratio ParseAspect(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    AVRational r{0, 0};
    // The 10000 bounds numerator and denominator when a decimal text is turned into a fraction.
    if (av_parse_ratio(&r, t.toLatin1().constData(), 10000, 0, nullptr) < 0 || r.num <= 0 ||
        r.den <= 0)
        return {};
    return {r.num, r.den};
}

bool MuxerCarries(const QString& muxer, const QString& codec) {
    static const QStringList kProgramStreams{"mpeg", "vcd", "dvd", "svcd", "vob"};
    static const QStringList kProgramStreamCodecs{"mpeg1video", "mpeg2video", "mpeg4", "h264",
                                                  "mp2",        "mp3",        "ac3"};
    // Muxers outside the listed program-stream names always pass.
    return !kProgramStreams.contains(muxer) || kProgramStreamCodecs.contains(codec);
}

QString AvailableEncoder(const QString& name) {
    // A present encoder keeps its name; an absent one without a substitute comes back unchanged,
    // so the later lookup fails and reports it.
    if (avcodec_find_encoder_by_name(name.toLatin1().constData())) return name;
    for (const EncoderSubstitute& s : kEncoderSubstitutes)
        if (name == QLatin1String(s.wanted)) return QString::fromLatin1(s.present);
    return name;
}

QSize AcceptedFrameSize(const QString& encoderName, QSize size) {
    // Non-positive sizes are returned as given.
    if (size.width() <= 0 || size.height() <= 0) return size;
    const QByteArray name = encoderName.toLatin1();
    const AVCodec* codec = avcodec_find_encoder_by_name(name.constData());
    const AVCodecID id = codec ? codec->id : AV_CODEC_ID_NONE;

    // Also checks the name, so other encoders with the H.263 id fall through to the general rules.
    if (id == AV_CODEC_ID_H263 && name == "h263") {
        // Only the five picture formats of H.263: the one whose shape and
        // area come nearest.
        static constexpr QSize kSizes[] = {
            {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
        QSize best = kSizes[0];
        double bestDistance = 1e300;
        for (const QSize& s : kSizes) {
            // Compares areas on a log scale, so double and half the area are equally far: 320x240
            // picks 352x288 (distance 0.28) over 176x144 (1.11).
            const double d =
                std::fabs(std::log(static_cast<double>(s.width()) * s.height() /
                                   (static_cast<double>(size.width()) * size.height())));
            // Strict comparison keeps the earlier, smaller size on a tie.
            if (d < bestDistance) {
                bestDistance = d;
                best = s;
            }
        }
        return best;
    }

    // 1 << 30 serves as no limit for codecs not in the switch.
    int maxW = 1 << 30, maxH = 1 << 30, multiple = 1;
    bool halfW = false, halfH = false;
    ChromaSubsampling(codec, &halfW, &halfH);
    switch (id) {
        case AV_CODEC_ID_H263P:
            maxW = 2048, maxH = 1152, multiple = 4;
            break;
        case AV_CODEC_ID_RV20:
            multiple = 4;
            break;
        case AV_CODEC_ID_RV10:
            multiple = 16;
            break;
        case AV_CODEC_ID_FLV1:
            maxW = maxH = 65535;
            break;
        case AV_CODEC_ID_MPEG1VIDEO:
            maxW = maxH = 4095;
            break;
        case AV_CODEC_ID_MPEG2VIDEO:
            maxW = maxH = 16383;
            break;
        case AV_CODEC_ID_MPEG4:
            maxW = maxH = 8191;
            break;
        default:
            break;
    }
    // Subsampled chroma forces even sides where the codec sets no larger multiple.
    if (multiple == 1 && (halfW || halfH)) multiple = 2;
    if (size.width() <= maxW && size.height() <= maxH && size.width() % multiple == 0 &&
        size.height() % multiple == 0)
        return size;
    // Within the limits only odd sides shrink: 721x481 for 4:2:0 becomes 720x480.
    if (multiple == 2 && size.width() <= maxW && size.height() <= maxH) {
        // Only the odd sides change: the nearest even size below (as
        // FFmpeg's scaler does for 4:2:0), never 0.
        const int w = halfW && size.width() % 2 ? std::max(2, size.width() - 1) : size.width();
        const int h = halfH && size.height() % 2 ? std::max(2, size.height() - 1) : size.height();
        return {w, h};
    }
    // Limits are first aligned down to the multiple, e.g. MPEG-1's 4095 becomes 4094 with multiple
    // 2, so Fit's results stay within them.
    return Fit(size, maxW - maxW % multiple, maxH - maxH % multiple, multiple);
}

}  // namespace encoding

// Defined outside the namespace to match its global declaration; a 720x576 canvas with the picture
// at 0,72 gives "pad=720:576:0:72:black".
QString PadFilterText(const Padding& padding) {
    if (!padding.IsSet()) return {};
    return QStringLiteral("pad=%1:%2:%3:%4:black")
        .arg(padding.canvas.width())
        .arg(padding.canvas.height())
        .arg(padding.picture.x())
        .arg(padding.picture.y());
}
