/*
 * Checks TrayIcon in two ways: the static Picture renderer draws a progress ring at eleven steps
 * from empty to full, and the tray's menu actions and double-click emit the matching request
 * signals. QSignalSpy counts each emission, so the order of triggers and SetPaused calls decides
 * the expected counts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include "conversion/ui/TrayIcon.h"

// The ring fills clockwise from twelve o'clock, a tenth per picture.
TEST(TrayIcon, PicturesFillTheRingInTenths) {
    constexpr int kSize = 64;
    const auto ringAt = [](const QImage& image, int x, int y) { return image.pixelColor(x, y); };
    const QImage empty = TrayIcon::Picture(0, kSize);
    const QImage half = TrayIcon::Picture(5, kSize);
    const QImage full = TrayIcon::Picture(10, kSize);
    // Points on the ring: three o'clock (a quarter) and nine o'clock (three quarters).
    const int ring = 5;
    // Five pixels in from the edge at mid-height: three o'clock is a quarter of the way round and
    // nine o'clock three quarters. So picture 5, half full, colours the right point but not the
    // left.
    const QPoint right(kSize - ring, kSize / 2), left(ring, kSize / 2);
    EXPECT_EQ(ringAt(empty, right.x(), right.y()), ringAt(empty, left.x(), left.y()));
    EXPECT_NE(ringAt(half, right.x(), right.y()), ringAt(half, left.x(), left.y()));
    EXPECT_EQ(ringAt(half, left.x(), left.y()), ringAt(empty, left.x(), left.y()));
    EXPECT_EQ(ringAt(full, right.x(), right.y()), ringAt(full, left.x(), left.y()));
    EXPECT_NE(ringAt(full, left.x(), left.y()), ringAt(empty, left.x(), left.y()));
    // Every picture is its own, and indexes outside 0..10 are clamped.
    for (int i = 1; i < TrayIcon::kPictureCount; ++i)
        EXPECT_NE(TrayIcon::Picture(i, kSize), TrayIcon::Picture(i - 1, kSize)) << i;
    // Index 12 gives the same image as 10, and -1 the same as 0.
    EXPECT_EQ(TrayIcon::Picture(12, kSize), full);
    EXPECT_EQ(TrayIcon::Picture(-1, kSize), empty);
}

TEST(TrayIcon, MenuItemsAskForTheirCommands) {
    TrayIcon tray;
    QSignalSpy open(&tray, &TrayIcon::openWindowRequested);
    QSignalSpy pause(&tray, &TrayIcon::pauseRequested);
    QSignalSpy resume(&tray, &TrayIcon::resumeRequested);
    QSignalSpy exit(&tray, &TrayIcon::exitRequested);

    QStringList captions;
    for (QAction* action : tray.Menu()->actions())
        if (!action->isSeparator()) captions << action->text();
    EXPECT_EQ(captions, QStringList({"Open Window", "Pause", "Exit"}));

    // The first trigger, while not paused, counts as a pause. After SetPaused(true) the action
    // reads Resume, and the second trigger counts as a resume, so each spy sees one.
    tray.PauseAction()->trigger();
    tray.SetPaused(true);
    EXPECT_EQ(tray.PauseAction()->text(), "Resume");
    tray.PauseAction()->trigger();
    EXPECT_EQ(pause.count(), 1);
    EXPECT_EQ(resume.count(), 1);

    tray.OpenAction()->trigger();
    // The Open action and a double-click both emit openWindowRequested, which gives the count of
    // two.
    tray.DoubleClick();
    EXPECT_EQ(open.count(), 2);
    tray.ExitAction()->trigger();
    EXPECT_EQ(exit.count(), 1);

    // A progress of 14 gives picture index 10, the full ring.
    tray.SetProgress(14, "hint");
    EXPECT_EQ(tray.PictureIndex(), 10);
    EXPECT_EQ(tray.Hint(), "hint");
}
