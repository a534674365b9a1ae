#pragma once
// What the 1080p benchmarks that play or preview a watermarked video share.
// Their inputs that play or preview a watermarked
// video: a 10 s 1920x1080 30 fps H.264 + AAC clip (clip-1080p30.mp4), a
// 400 x 200 logo with alpha (logo.png) and a three-layer watermark template
// over them (watermark.tessaly.json: a text with shadow, the logo and a
// filled rectangle), made once in a work folder with the ffmpeg CLI.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace bench_support {

inline bool Run(const QStringList& args) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// The logo and the template alone, for the benchmarks that draw no video.
inline bool MakeWatermark(const QDir& work) {
    const QString logo = work.filePath("logo.png");
    if (!QFile::exists(logo) &&
        !Run({"-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=400x200,format=rgba", "-vf",
              "geq=r='40+X/3':g='90+Y/2':b='200':a='if(lt(hypot((X-200)/2,Y-100),90),255,96)'",
              "-frames:v", "1", logo}))
        return false;
    QFile json(work.filePath("watermark.tessaly.json"));
    if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    json.write(R"({"format": "tessaly-watermark", "version": 1, "effects": {},
 "layers": [
  {"kind": "text", "Enabled": 1, "Lines": ["Tessaly Studio"],
   "state": {"PosX": 0.06, "PosY": 0.1, "FontName": "Liberation Sans", "Bold": 1,
             "FontSize": 48, "TextColor": "#FFFFFF", "Opacity": 255,
             "ShadowEnabled": 1, "ShadowColor": "#000000", "ShadowDistance": 3}},
  {"kind": "image", "Enabled": 1, "FileName": "logo.png",
   "state": {"PosX": 0.7, "PosY": 0.7, "WidthPercent": 100, "Opacity": 255}},
  {"kind": "shape", "Enabled": 1, "ShapeKind": 2,
   "state": {"Points": [[100, 900], [500, 1000]], "Filled": 1, "FillColor": "#C02020",
             "LineColor": "#C02020", "LineWidth": 2, "Opacity": 255}}
 ]}
)");
    return true;
}

inline bool MakeInputs(const QDir& work) {
    const QString clip = work.filePath("clip-1080p30.mp4");
    if (!QFile::exists(clip)) {
        const QString part = work.filePath("clip.part.mp4");
        if (!Run({"-v",
                  "error",
                  "-y",
                  "-f",
                  "lavfi",
                  "-i",
                  "testsrc2=s=1920x1080:r=30:d=10",
                  "-f",
                  "lavfi",
                  "-i",
                  "sine=f=440:d=10",
                  "-c:v",
                  "libx264",
                  "-preset",
                  "fast",
                  "-b:v",
                  "8M",
                  "-pix_fmt",
                  "yuv420p",
                  "-c:a",
                  "aac",
                  "-b:a",
                  "128k",
                  part}) ||
            !QFile::rename(part, clip))
            return false;
    }
    return MakeWatermark(work);
}

// The machine's load average over 1, 5 and 15 minutes.
inline QString LoadAverage() {
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly)) return "?";
    return QString::fromUtf8(file.readAll()).section(' ', 0, 2);
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

}  // namespace bench_support
