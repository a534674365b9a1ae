/*
 * Counts distinct days of use in Setup.ini. Once the count reaches the chosen interval's
 * threshold, it resets the count and returns the update switch.
 */
#include "settings/UpdateSchedule.h"

#include <QString>

#include <array>
#include <cstddef>

bool RunUpdateSchedule(Settings& settings, const QDate& today) {
    // Days of use between checks for "Every Day", "Every Week", "Every Month".
    constexpr std::array<int, 3> kThreshold = {1, 7, 30};
    const int threshold = kThreshold[static_cast<size_t>(settings.Autoupdata())];

    int count = settings.DateCount();
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    // Only the first call on a new date counts, so three starts on one day add one.
    if (settings.Date() != todayText) {
        ++count;
        settings.SetDateCount(count);
        settings.SetDate(todayText);
    }
    if (count < threshold) return false;
    settings.SetDateCount(0);
    return settings.Updata();
}
