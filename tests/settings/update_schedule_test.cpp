/*
 * Tests RunUpdateSchedule, which takes Settings and today's date, records days of use in Date and
 * Date_count, and returns whether an update check is due. The count grows once per new calendar
 * date and is reset to 0 on the day the Autoupdata threshold is reached: 1 day for 0, 7 for 1, and
 * 30 for 2. The check is reported only when Updata is on, but the reset happens either way.
 */
#include "settings/UpdateSchedule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

class UpdateScheduleTest : public ::testing::Test {
  protected:
    QTemporaryDir dir_;
    // Initialised after dir_ because it is declared after it, so the temporary path already
    // exists.
    Settings settings_{dir_.filePath("Setup.ini"), dir_.path()};
};

// The default Autoupdata of 1 is not due on day 1, so the first start only records the date with a
// count of 1.
TEST_F(UpdateScheduleTest, FirstStartEverCountsADay) {
    EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 3, 10)));
    EXPECT_EQ(settings_.Date(), "2024-03-10");
    EXPECT_EQ(settings_.DateCount(), 1);
}

TEST_F(UpdateScheduleTest, SameDayCountsOnce) {
    EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 3, 10)));
    EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 3, 10)));
    EXPECT_EQ(settings_.DateCount(), 1);
    EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 3, 11)));
    EXPECT_EQ(settings_.DateCount(), 2);
    EXPECT_EQ(settings_.Date(), "2024-03-11");
}

// On consecutive days, the check is first due on day 1, 7 or 30 of use.
TEST_F(UpdateScheduleTest, IntervalGivesTheNumberOfDaysOfUse) {
    const struct {
        int interval;
        int dueOnDay;
    } cases[] = {{0, 1}, {1, 7}, {2, 30}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // A fresh folder per case keeps counts from carrying over between intervals.
        Settings s(dir.filePath("Setup.ini"), dir.path());
        s.SetAutoupdata(c.interval);
        const QDate first(2023, 12, 20);
        int due = 0;
        // Stops at the first due day, or after 40 days if none comes.
        for (int day = 1; day <= 40 && due == 0; ++day) {
            if (RunUpdateSchedule(s, first.addDays(day - 1))) due = day;
        }
        EXPECT_EQ(due, c.dueOnDay) << "interval " << c.interval;
        // On the due day the count is reset to 0 rather than left at the threshold.
        EXPECT_EQ(s.DateCount(), 0) << "interval " << c.interval;
    }
}

TEST_F(UpdateScheduleTest, EveryDayIsDueOnceOnEachNewDay) {
    settings_.SetAutoupdata(0);
    for (const QDate day : {QDate(2024, 1, 1), QDate(2024, 1, 2), QDate(2024, 2, 9)}) {
        EXPECT_TRUE(RunUpdateSchedule(settings_, day)) << day.toString().toStdString();
        EXPECT_EQ(settings_.DateCount(), 0);
        EXPECT_FALSE(RunUpdateSchedule(settings_, day)) << day.toString().toStdString();
    }
}

TEST_F(UpdateScheduleTest, EveryWeekCountsDaysOfUseNotCalendarDistance) {
    settings_.SetAutoupdata(1);
    // Six days of use spread over a month, one of them twice.
    for (const int day : {1, 5, 5, 12, 19, 26, 31}) {
        EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 1, day))) << day;
    }
    EXPECT_EQ(settings_.DateCount(), 6);

    EXPECT_TRUE(RunUpdateSchedule(settings_, QDate(2024, 2, 1)));
    EXPECT_EQ(settings_.DateCount(), 0);
    EXPECT_EQ(settings_.Date(), "2024-02-01");
    EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 2, 2)));
    EXPECT_EQ(settings_.DateCount(), 1);
}

// Count 6 plus a new day reaches the weekly threshold: with Updata off nothing is reported, but
// the count still resets and the date moves on.
TEST_F(UpdateScheduleTest, CheckSwitchedOffStillResetsTheCount) {
    settings_.SetAutoupdata(1);
    settings_.SetUpdata(false);
    settings_.SetDate("2024-04-01");
    settings_.SetDateCount(6);
    EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 4, 2)));
    EXPECT_EQ(settings_.DateCount(), 0);
    EXPECT_EQ(settings_.Date(), "2024-04-02");
}

TEST_F(UpdateScheduleTest, UnwritableFileRunsOnDefaults) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("Setup.ini"));
    // Nothing sticks, so every start looks like the first day of use.
    for (int i = 0; i < 10; ++i) {
        // With a folder at the INI path, each call sees a count of 0, so the weekly threshold is
        // never reached.
        EXPECT_FALSE(RunUpdateSchedule(settings_, QDate(2024, 6, 1 + i)));
    }
    EXPECT_EQ(settings_.Date(), "2010-02-02");
    EXPECT_EQ(settings_.DateCount(), 0);
}

}  // namespace
