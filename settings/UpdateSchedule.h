#pragma once
// The start-of-day update schedule over the Setup.ini keys `Date`,
// `Date_count`, `Updata` and `Autoupdata`.

#include <QDate>

#include "settings/Settings.h"

// Run once at the first showing of the main window: counts distinct days of
// use and tells whether a quiet update check is due today. `today` is
// injectable for tests.
bool RunUpdateSchedule(Settings& settings, const QDate& today);
