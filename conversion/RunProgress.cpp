/*
 * Pure conversions that turn the encoder's position and duration, the task counter and the run's
 * clock into the percentages, clip line and time texts the output window shows. They keep no
 * state, so callers may use them in any order.
 */
#include "conversion/RunProgress.h"

#include <algorithm>

#include "conversion/ShortenPath.h"
#include "layers/Geometry.h"

namespace {

constexpr int kClipLineLimit = 63;

}  // namespace

int FilePercent(int64_t position, int64_t duration) {
    // Example: a position of 30 s in a 120 s duration gives 25. A position past the duration is
    // held at 100, and a negative one comes out negative.
    if (duration <= 0) return 0;
    const int64_t p =
        RoundToInt(static_cast<double>(position) / static_cast<double>(duration) * 100.0);
    return static_cast<int>(std::min<int64_t>(p, 100));
}

int TotalPercent(int filePercent, int task, int taskCount) {
    if (taskCount <= 0) return 0;
    const double n = taskCount;
    // Each earlier task counts for 100/n. Example: task 1 of 4 at 40 % gives 40/4 + 25 = 35.
    return static_cast<int>(RoundToInt(filePercent / n + 100.0 / n * task));
}

QString ClipLine(int task, int taskCount, const QString& outputFile) {
    // The counter's slash is no folder separator: it stands in as another
    // character while the line is shortened, so only the path gives way.
    constexpr QChar kStandIn = u'|';
    const QString counter = QStringLiteral("Current Clip [%1").arg(task + 1);
    QString line = counter + kStandIn + QStringLiteral("%1]: ").arg(taskCount) + outputFile;
    line = ShortenPath(line, kClipLineLimit);
    if (line.size() > counter.size()) line[counter.size()] = u'/';
    return line;
}

QString FormatRunTime(int64_t microseconds) {
    const int64_t hours = microseconds / 3'600'000'000LL;
    const int64_t minutes = microseconds / 60'000'000LL % 60;
    const int64_t seconds = microseconds / 1'000'000LL % 60;
    // The .2 precision pads each field to at least two digits, so 3,723,000,000 µs gives
    // "01:02:03".
    return QString::asprintf("%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                             static_cast<long long>(minutes), static_cast<long long>(seconds));
}
