/*
 * Probes a media file afresh through the decoder and fills the information window's fields. Most
 * values are cut out of the decoder's labelled information text, while the frame size, frame rate
 * and audio numbers come from its video and audio facts. Audio fields stay empty when the decoder
 * reports no audio values.
 */
#include "conversion/VideoInfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include "media/Decoder.h"
#include "media/MediaTexts.h"
#include "media/UprightFrame.h"

// Only the first occurrence of the label counts. At most `window` characters after it are kept,
// then cut at the first newline. For example, "Duration: 00:01:02.345\nBit Rate: ..." with window
// 51 gives "00:01:02.345".
QString InfoLineValue(const QString& text, const QString& label, int window) {
    const int at = text.indexOf(label);
    // A missing label yields an empty string, so the window shows an empty field rather than
    // failing.
    if (at < 0) return {};
    const QString rest = text.mid(at + label.size(), window);
    const int end = rest.indexOf(u'\n');
    return end < 0 ? rest : rest.left(end);
}

QString CreationTimeText(const QString& path) {
    const QFileInfo info(path);
    QDateTime when = info.birthTime();
    // Falls back to the metadata change time where the file system keeps no birth time.
    if (!when.isValid()) when = info.metadataChangeTime();
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss"));
}

QString FrameSizeText(const QSize& stored, int rotation, int sampleAspectNum, int sampleAspectDen,
                      const QString& times, const QString& unit) {
    const auto size = [&](const QSize& s) {
        return QString::number(s.width()) + times + QString::number(s.height()) + unit;
    };
    const QSize upright = UprightSize(stored, rotation);
    const QSize shown = DisplaySize(upright, rotation, sampleAspectNum, sampleAspectDen);
    QStringList notes;
    // A note is added only when the upright size differs from the stored one; for example, stored
    // 640x360 shown upright as 360x640 gives "360x640 (stored 640x360)".
    if (upright != stored) notes << QStringLiteral("stored ") + size(stored);
    // A second note is added when the sample aspect makes the displayed size differ from the
    // upright size.
    if (shown != upright) notes << QStringLiteral("shown as ") + size(shown);
    QString text = size(upright);
    if (!notes.isEmpty()) text += QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + u')';
    return text;
}

namespace {

// Audio numbers read "-1" without an audio stream: such fields stay empty.
QString UnlessMissing(const QString& text) {
    // Any minus sign empties the field, so "-1" becomes "".
    return text.contains(u'-') ? QString() : text;
}

}  // namespace

std::optional<VideoInfo> ReadVideoInfo(const QString& path) {
    Decoder decoder;
    if (!decoder.Open(path)) return std::nullopt;
    const QString text = decoder.InformationText();
    const MediaVideoFacts& video = decoder.Video();
    const MediaAudioFacts& audio = decoder.Audio();

    VideoInfo info;
    // A wider window is used because a full path can be long. fileName() then drops the folder
    // part.
    info.Edit1 = QFileInfo(InfoLineValue(text, QStringLiteral("File Name: "), 256)).fileName();
    info.Edit2 = InfoLineValue(text, QStringLiteral("Duration: "), 51);
    info.Edit3 = InfoLineValue(text, QStringLiteral("Bit Rate: "), 51);
    info.edit5 = InfoLineValue(text, QStringLiteral("File Size: "), 51);
    info.edit6 = CreationTimeText(path);
    info.edit7 = StreamCodecText(text, QStringLiteral("Video: "));
    info.edit8 =
        FrameSizeText(QSize(video.width, video.height), video.rotation, video.sampleAspectNum,
                      video.sampleAspectDen, QStringLiteral(" X "), QStringLiteral(" pixels"));
    info.edit9 = FrameRateText(video.frameRateNum, video.frameRateDen) + QStringLiteral(" fps");
    info.edit10 = StreamCodecText(text, QStringLiteral("Audio: "));
    const QString audioRate = AudioBitRateText(audio.bitRate);
    // The "-" check comes before the unit is appended, so a missing rate stays empty instead of
    // becoming "-1 kbps".
    info.edit11 = audioRate.contains(u'-') ? QString() : audioRate + QStringLiteral(" kbps");
    const QString sampleRate = UnlessMissing(QString::number(audio.sampleRate));
    // The unit is appended only to a present value, so no stray " Hz" is shown without audio.
    info.edit12 = sampleRate.isEmpty() ? QString() : sampleRate + QStringLiteral(" Hz");
    info.edit13 = UnlessMissing(QString::number(audio.channels));
    return info;
}
