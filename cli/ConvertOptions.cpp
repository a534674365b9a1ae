/*
 * Turns the arguments after "convert" into a ConvertOptions, starting from the window's initial
 * choices and the given default folder. Arguments that do not start with "--", and every argument
 * after a bare "--", are collected as inputs. Each other option takes its value after '=' or from
 * the next argument; only --beside-source takes none. Each value is matched against its control's
 * item list by MatchItem or checked by a pattern or range. The first bad argument stops parsing,
 * with the reason in *error.
 */
#include "cli/ConvertOptions.h"

#include <QRegularExpression>

#include <iterator>

namespace {

// The item of a list whose text (or first word, or leading number) equals
// the value, case ignored; "keep" stands for "Keep Original".
template <size_t N>
QString MatchItem(const char* const (&items)[N], const QString& value, bool firstWord) {
    // "keep" maps to kKeepOriginal only when that list holds it; otherwise it goes on to be
    // compared like any other value. With firstWord only the text before the first space is
    // compared, but the whole item text is returned, and the first matching item wins.
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("keep"), Qt::CaseInsensitive) == 0) {
        for (const char* item : items)
            if (QLatin1String(item) == QLatin1String(kKeepOriginal)) return kKeepOriginal;
    }
    for (const char* item : items) {
        const QString text = QString::fromLatin1(item);
        const QString key = firstWord ? text.section(QLatin1Char(' '), 0, 0) : text;
        if (key.compare(v, Qt::CaseInsensitive) == 0) return text;
    }
    return {};
}

// "128" passes; "0", "-5" and "abc" do not.
bool IsPositiveNumber(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0;
}

}  // namespace

std::optional<ConvertOptions> ParseConvertOptions(const QStringList& args,
                                                  const QString& defaultFolder, QString* error) {
    ConvertOptions o;
    o.choices.folder = defaultFolder;
    bool destinationGiven = false;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // A single-dash argument such as "-v" is taken as an input, not refused.
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            o.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString value;
        const bool flag = arg == QLatin1String("--beside-source");
        // "--format=mp4" splits into "--format" and "mp4"; "--format=" gives an empty value, which
        // then fails matching.
        if (const int eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        } else if (!flag) {
            if (i + 1 >= args.size()) {
                *error = arg + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            value = args[++i];
        }
        const auto bad = [&](const QString& allowed) {
            *error = QStringLiteral("%1: \"%2\" is not one of %3").arg(arg, value, allowed);
            return std::nullopt;
        };
        QString item;
        if (arg == QLatin1String("--watermark")) {
            o.watermark = value;
        } else if (arg == QLatin1String("--format")) {
            // The first word of each format item is compared, and there is no break, so when
            // several items share a first word the last one wins.
            for (const OutputFormat& f : kOutputFormats) {
                const QString text = QString::fromLatin1(f.item);
                if (text.section(QLatin1Char(' '), 0, 0).compare(value, Qt::CaseInsensitive) == 0)
                    item = text;
            }
            if (item.isEmpty()) return bad("AVI|MPG|MP4|WMV|MKV|MOV|RM|3GP|FLV|SWF|VCD|DVD");
            o.choices.format = item;
        } else if (arg == QLatin1String("--resolution")) {
            // A value matching no listed size must be WxH with sides of 1 to 5 digits and no
            // leading zero, e.g. "640x480"; "0640x480" and "640X480" are refused because the
            // pattern is case-sensitive.
            item = MatchItem(kFrameSizeItems, value, true);
            if (item.isEmpty()) {
                static const QRegularExpression size(
                    QStringLiteral("^([1-9]\\d{0,4})x([1-9]\\d{0,4})$"));
                if (!size.match(value.trimmed()).hasMatch()) return bad("WxH|keep");
                item = value.trimmed();
            }
            o.choices.frameSize = item;
        } else if (arg == QLatin1String("--video-bitrate")) {
            item = MatchItem(kVideoBitrateItems, value, false);
            // A number outside the list is accepted and normalised, e.g. "0128" becomes "128".
            if (item.isEmpty() && IsPositiveNumber(value)) item = QString::number(value.toInt());
            if (item.isEmpty()) return bad("KBPS|keep");
            o.choices.videoBitrate = item;
        } else if (arg == QLatin1String("--video-encoder")) {
            item = MatchItem(kVideoEncoderItems, value, false);
            if (item.isEmpty()) return bad("Auto|DivX|XviD|H264|MPEG4");
            o.choices.videoEncoder = item;
        } else if (arg == QLatin1String("--frame-rate")) {
            item = MatchItem(kFrameRateItems, value, false);
            if (item.isEmpty()) return bad("keep|10|12|15|23.97|25|29.97|30");
            o.choices.frameRate = item;
        } else if (arg == QLatin1String("--aspect")) {
            item = MatchItem(kAspectRatioItems, value, false);
            if (item.isEmpty()) return bad("Auto|4:3|16:9|37:20|47:20");
            o.choices.aspectRatio = item;
        } else if (arg == QLatin1String("--channels")) {
            // "5.1" selects the fourth channel item by position; every other value is matched
            // against the full item texts.
            item = value.compare(QLatin1String("5.1"), Qt::CaseInsensitive) == 0
                       ? QString::fromLatin1(kChannelItems[3])
                       : MatchItem(kChannelItems, value, false);
            if (item.isEmpty()) return bad("keep|mono|stereo|5.1");
            o.choices.channels = item;
        } else if (arg == QLatin1String("--sample-rate")) {
            item = MatchItem(kSampleRateItems, value, false);
            if (item.isEmpty()) return bad("keep|8000|11025|22050|44100|48000");
            o.choices.sampleRate = item;
        } else if (arg == QLatin1String("--audio-bitrate")) {
            item = MatchItem(kAudioBitrateItems, value, false);
            if (item.isEmpty() && IsPositiveNumber(value)) item = QString::number(value.toInt());
            if (item.isEmpty()) return bad("KBPS|keep");
            o.choices.audioBitrate = item;
        } else if (arg == QLatin1String("--audio-encoder")) {
            item = MatchItem(kAudioEncoderItems, value, false);
            if (item.isEmpty()) return bad("Auto|AAC|AC3|FLAC|MP3");
            o.choices.audioEncoder = item;
        } else if (arg == QLatin1String("--volume")) {
            bool ok = false;
            const int v = value.toInt(&ok);
            // Only "keep" or a whole number from 0 to 255 is accepted, so "256" and "-1" are
            // refused.
            if (value.compare(QLatin1String("keep"), Qt::CaseInsensitive) == 0)
                item = kKeepOriginal;
            else if (ok && v >= 0 && v <= 255)
                item = QString::number(v);
            if (item.isEmpty()) return bad("keep|0..255");
            o.choices.volume = item;
        } else if (arg == QLatin1String("--to")) {
            // destinationGiven with toFolder false means --beside-source came earlier; repeating
            // --to is allowed and the last folder wins.
            if (destinationGiven && !o.choices.toFolder) {
                *error = QStringLiteral("--to and --beside-source exclude each other");
                return std::nullopt;
            }
            destinationGiven = true;
            o.choices.toFolder = true;
            o.choices.folder = value;
        } else if (arg == QLatin1String("--beside-source")) {
            if (destinationGiven && o.choices.toFolder) {
                *error = QStringLiteral("--to and --beside-source exclude each other");
                return std::nullopt;
            }
            destinationGiven = true;
            o.choices.toFolder = false;
        } else if (arg == QLatin1String("--priority")) {
            static const char* const kNames[] = {"Idle",   "Lowest", "Lower",
                                                 "Normal", "Higher", "Highest"};
            int found = -1;
            // The position in kNames is cast to EncoderPriority, so "lower" becomes value 2 and
            // the names must stay in the enum's order.
            for (int p = 0; p < static_cast<int>(std::size(kNames)); ++p)
                if (value.compare(QLatin1String(kNames[p]), Qt::CaseInsensitive) == 0) found = p;
            if (found < 0) return bad("Idle|Lowest|Lower|Normal|Higher|Highest");
            o.priority = static_cast<EncoderPriority>(found);
        } else if (arg == QLatin1String("--jobs")) {
            bool ok = false;
            o.jobs = value.toInt(&ok);
            // "0" and "65" are refused, as is any non-number.
            if (!ok || o.jobs < 1 || o.jobs > 64) return bad("1..64");
        } else if (arg == QLatin1String("--shard")) {
            // ParseShard writes its own reason into *error.
            const std::optional<Shard> shard = ParseShard(value, error);
            if (!shard) return std::nullopt;
            o.shard = *shard;
        } else if (arg == QLatin1String("--report")) {
            o.report = value;
        } else if (arg == QLatin1String("--resume")) {
            o.resume = value;
        } else {
            *error = QStringLiteral("Unknown option %1").arg(arg);
            return std::nullopt;
        }
    }
    // Options alone are refused; at least one input must remain.
    if (o.inputs.isEmpty()) {
        *error = QStringLiteral("No input given");
        return std::nullopt;
    }
    return o;
}
