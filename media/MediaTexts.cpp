/*
 * Turns numbers and texts read from a file's streams into the strings shown for it. Each function
 * works alone on its arguments and keeps no state, so they may be called in any order.
 */
#include "media/MediaTexts.h"

#include <QLocale>

QString DurationText(int64_t microseconds) {
    if (microseconds < 0) return QStringLiteral("N/A");
    // Whole milliseconds are kept and the rest is dropped. For example, 3,723,456,789 µs is
    // 3,723,456 ms, which gives "01:02:03.456".
    const int64_t ms = microseconds / 1000;
    return QString::asprintf("%.2lld:%.2d:%.2d.%.3d", static_cast<long long>(ms / 3'600'000),
                             static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
                             static_cast<int>(ms % 1000));
}

QString FileSizeText(int64_t bytes) {
    constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    // The comparisons use <=, so exactly 1024 bytes prints "1024 Byte" and 1025 bytes prints "1.00
    // KB".
    if (bytes <= kKB) return QString::asprintf("%lld Byte", static_cast<long long>(bytes));
    double value;
    const char* unit;
    if (bytes <= kMB) {
        value = double(bytes) / kKB;
        unit = "KB";
    } else if (bytes <= kGB) {
        value = double(bytes) / kMB;
        unit = "MB";
    } else {
        value = double(bytes) / kGB;
        unit = "GB";
    }
    // asprintf always prints a '.'; the user's locale decides the separator.
    QString number = QString::asprintf("%.2f", value);
    number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return number + QLatin1Char(' ') + QLatin1String(unit);
}

QString BitRateText(int64_t bitsPerSecond) {
    if (bitsPerSecond < 1) return QStringLiteral("N/A");
    return QString::asprintf("%lld kb/s", static_cast<long long>(bitsPerSecond / 1000));
}

QString FrameRateText(int num, int den) {
    const double value = den ? double(num) / den : 0.0;
    QString text = QString::asprintf("%.2f", value);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    if (text.isEmpty() || text == QLatin1String("-")) text = QStringLiteral("0");
    return text;
}

QString AudioBitRateText(int64_t bitsPerSecond) {
    const bool negative = bitsPerSecond < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    const uint64_t magnitude =
        negative ? uint64_t(0) - static_cast<uint64_t>(bitsPerSecond) : uint64_t(bitsPerSecond);
    QString text = QString::number(magnitude / 1000);
    // 127999 gives "127" and a rest of 999, so "127.999". 128500 gives a rest of "500", stripped
    // to "5", so "128.5".
    if (const uint64_t rest = magnitude % 1000) {
        QString decimals = QString::asprintf("%03d", static_cast<int>(rest));
        while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString StreamCodecText(const QString& text, const QString& label) {
    constexpr int kSearched = 44;
    const qsizetype at = text.indexOf(label);
    if (at < 0) return {};
    // A comma more than 44 characters past the label is not found, and then all 44 characters are
    // returned.
    QString after = text.mid(at + label.size(), kSearched);
    // The description is one line: in the information text the next line
    // is never part of it.
    const qsizetype lineEnd = after.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0) after.truncate(lineEnd);
    const qsizetype comma = after.indexOf(QLatin1Char(','));
    return comma < 0 ? after : after.left(comma);
}
