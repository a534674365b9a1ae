/*
 * Drives a JobListView over the JobList it watches and checks scrolling, hit-testing, the more
 * link and painted pixels, with rows 81 pixels tall in a 435 x 408 view. Each test gets a fresh
 * list and view from the fixture. It shows the view when real events or a grab are needed, then
 * fills the list with AddRedCopies of a red clip. It then sends wheel, click and move events
 * straight to the widgets and reads back the scroll offset, the selection, spied signals or
 * sampled pixels. Screen grabs are also compared with the view's off-screen Render, so that what
 * is painted matches the picture it draws.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "conversion/ui/JobListView.h"
#include "job_list_fixture.h"

using job_list_fixture::AddRedCopies;

namespace {

class JobListViewTest : public ::testing::Test {
  protected:
    // The red clip must exist, because AddRedCopies adds copies of it and the pixel tests look for
    // its red thumbnail.
    void SetUp() override { ASSERT_FALSE(job_list_fixture::RedClip().isEmpty()); }

    // Waiting for exposure is needed before grabs, cursor shapes and mouse events mean anything.
    void Show() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The angle is a vertical angle delta in eighths of a degree, so 120 is one standard notch; a
    // negative angle scrolls down and raises the offset. The event goes straight to target, so a
    // test can aim it at the scroll bar instead of the view.
    void Wheel(QWidget* target, int angle) {
        const QPointF at(100, 100);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // Sent with no button held, this is a hover move, which is what sets the cursor shape.
    void Move(QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // list is declared before view, so it is built first and outlives the view that refers to it.
    JobList list;
    JobListView view{list};
};

// Loose thresholds accept the red thumbnail after scaling and colour conversion, while rejecting
// the background and grey text.
bool IsRed(QRgb c) {
    return qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60;
}

// Darkest channel value inside a rectangle of the picture.
int Darkest(const QImage& picture, const QRect& rect) {
    // Starting at 255 makes an empty rectangle read as white; both loops include right() and
    // bottom(), which in QRect name the last pixel.
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            darkest = std::min({darkest, qRed(c), qGreen(c), qBlue(c)});
        }
    return darkest;
}

}  // namespace

// Five 81-pixel rows need 405 pixels and fit the 408-pixel height; six need 486, so the bar
// appears with maximum 486 - 408 = 78.
TEST_F(JobListViewTest, ScrollBarAppearsAtTheSixthRow) {
    Show();
    EXPECT_EQ(view.size(), QSize(435, 408));
    AddRedCopies(list, 5);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_FALSE(view.ScrollBarShown());
    EXPECT_EQ(view.ScrollBar()->maximum(), 0);

    AddRedCopies(list, 1);
    ASSERT_EQ(list.Count(), 6);
    EXPECT_TRUE(view.ScrollBarShown());
    EXPECT_EQ(view.ScrollBar()->maximum(), 78);

    // Removing a row pulls the offset back into the smaller range.
    view.SetScrollOffset(78);
    // The newest copy is the selected one, so this removes the sixth row and leaves 405 pixels,
    // which fit again.
    list.RemoveSelected();
    EXPECT_FALSE(view.ScrollBarShown());
    EXPECT_EQ(view.ScrollOffset(), 0);
}

// Eight rows span 648 pixels, so the offset runs from 0 to 240; each notch moves it 30, and twenty
// notches either way overrun the range to show clamping.
TEST_F(JobListViewTest, WheelNotchesScrollThirtyPixelsAndStayInRange) {
    Show();
    AddRedCopies(list, 8);
    ASSERT_EQ(list.Count(), 8);
    Wheel(&view, -120);
    EXPECT_EQ(view.ScrollOffset(), 30);
    Wheel(&view, -120);
    EXPECT_EQ(view.ScrollOffset(), 60);
    Wheel(&view, 120);
    EXPECT_EQ(view.ScrollOffset(), 30);
    // A fine wheel's small steps add up to one notch.
    Wheel(&view, -60);
    EXPECT_EQ(view.ScrollOffset(), 30);
    Wheel(&view, -60);
    EXPECT_EQ(view.ScrollOffset(), 60);
    // Over the bar itself the step is the same.
    Wheel(view.ScrollBar(), -120);
    EXPECT_EQ(view.ScrollOffset(), 90);
    for (int i = 0; i < 20; ++i) Wheel(&view, -120);
    // 20 x 30 = 600 would pass 240, so the offset stops at 648 - 408 = 240.
    EXPECT_EQ(view.ScrollOffset(), 8 * 81 - 408);
    for (int i = 0; i < 20; ++i) Wheel(&view, 120);
    EXPECT_EQ(view.ScrollOffset(), 0);
}

TEST_F(JobListViewTest, ClickSelectsTheRowUnderThePointer) {
    Show();
    AddRedCopies(list, 8);
    ASSERT_EQ(list.SelectedJob(), 7);
    QSignalSpy selected(&view, &JobListView::rowSelected);

    // The row is (y + offset) div 81; here y = 2 * 81 + 40 = 202 with offset 0 gives row 2.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 2 * 81 + 40));
    EXPECT_EQ(list.SelectedJob(), 2);
    // The job itself is marked as selected, not only the list's selected index.
    EXPECT_EQ(list.At(2).Selected, 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);

    // The selected row again: nothing changes, nothing is signalled.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 2 * 81 + 5));
    EXPECT_EQ(selected.count(), 1);

    // Scrolled by 30, y = 60 lies on row (60 + 30) div 81 = 1.
    view.SetScrollOffset(30);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_EQ(list.SelectedJob(), 1);
    EXPECT_EQ(selected.count(), 2);
}

TEST_F(JobListViewTest, ClickBelowTheLastRowKeepsTheSelection) {
    Show();
    AddRedCopies(list, 3);
    list.Select(1);
    QSignalSpy selected(&view, &JobListView::rowSelected);
    // Three rows end at y = 243, so y = 253 hits empty space below them.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 3 * 81 + 10));
    EXPECT_EQ(list.SelectedJob(), 1);
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(JobListViewTest, MoreLinkSignalsItsJobAndShowsAHand) {
    Show();
    AddRedCopies(list, 3);
    QSignalSpy more(&view, &JobListView::moreClicked);
    // As probed here, the link zone takes in x 360 and 370 and in-row heights 60 and 65, but not x
    // 345 or heights 45 and 72.
    const int top = 81;  // row 1

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(370, top + 60));
    ASSERT_EQ(more.count(), 1);
    EXPECT_EQ(more.at(0).at(0).toInt(), 1);
    EXPECT_EQ(list.SelectedJob(), 1);  // the link's row is the selected one

    // These clicks land beside and below the link in the same row, so they select row 1 again and
    // nothing more.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(345, top + 60));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(370, top + 72));
    EXPECT_EQ(more.count(), 1);
    // Pressed on the link but released off it: no click.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(370, top + 60));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, top + 60));
    EXPECT_EQ(more.count(), 1);

    Move(QPoint(360, top + 65));
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    Move(QPoint(360, top + 45));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    // The zone of a row that holds no job.
    Move(QPoint(360, 3 * 81 + 65));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

// The thumbnail fills x 11 to 88 and in-row heights 11 to 68, 78 x 58 pixels; each negative probe
// sits one pixel outside an edge. Row tops move up by the offset, so rows 1 and 2 are checked at
// offsets 0 and 30.
TEST_F(JobListViewTest, ThumbnailSitsElevenPixelsIntoItsRow) {
    Show();
    AddRedCopies(list, 8);
    for (const int offset : {0, 30}) {
        SCOPED_TRACE(offset);
        view.SetScrollOffset(offset);
        const QImage shot = view.grab().toImage();
        ASSERT_EQ(shot.size(), QSize(435, 408));
        for (const int row : {1, 2}) {
            const int top = row * 81 - offset;
            EXPECT_TRUE(IsRed(shot.pixel(11, top + 11)));
            EXPECT_TRUE(IsRed(shot.pixel(88, top + 68)));
            EXPECT_TRUE(IsRed(shot.pixel(50, top + 40)));
            EXPECT_FALSE(IsRed(shot.pixel(10, top + 11)));
            EXPECT_FALSE(IsRed(shot.pixel(89, top + 11)));
            EXPECT_FALSE(IsRed(shot.pixel(11, top + 10)));
            EXPECT_FALSE(IsRed(shot.pixel(11, top + 69)));
        }
        // The screen shows the off-screen picture as it is.
        const QRect underTheBar(0, 0, 420, 408);
        // The grab is converted to 32-bit RGB before comparing, and only the 420 columns left of
        // the bar's 15-pixel strip are compared.
        EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32).copy(underTheBar),
                  view.Render().copy(underTheBar));
    }
}

// Row 0 is selected: its darkest title and link pixels must be below 40, near black. Row 1's
// darkest pixels must lie from 70 to 119, a grey.
TEST_F(JobListViewTest, TextIsBlackOnTheSelectedRowAndGreyElsewhere) {
    Show();
    AddRedCopies(list, 3);
    list.Select(0);
    const QImage shot = view.grab().toImage();
    for (const int row : {0, 1}) {
        SCOPED_TRACE(row);
        const int top = row * 81;
        const QRect title(110, top + 10, 280, 15);
        const QRect more(350, top + 55, 40, 16);
        const int limit = row == 0 ? 40 : 70;
        if (row == 0) {
            EXPECT_LT(Darkest(shot, title), limit);
            EXPECT_LT(Darkest(shot, more), limit);
        } else {
            EXPECT_GE(Darkest(shot, title), limit);
            EXPECT_LT(Darkest(shot, title), 120);
            EXPECT_GE(Darkest(shot, more), limit);
            EXPECT_LT(Darkest(shot, more), 120);
        }
        // Nothing is written right of the title and link column.
        EXPECT_GT(Darkest(shot, QRect(392, top + 10, 24, 60)), 150);
    }
}

// The long name must reach far right, with dark pixels in x 300 to 389, yet nothing may be painted
// from x 391 on, so the text is clipped and does not spill over.
TEST_F(JobListViewTest, LongTitleIsCutAtItsRectangle) {
    Show();
    const QString clip = job_list_fixture::RedClip();
    const QString longName = media_fixtures::ScratchPath(
        "a_rather_long_holiday_video_file_name_that_runs_on_and_on.mp4");
    QFile::copy(clip, longName);
    list.AddFiles({longName});
    job_list_fixture::WaitForAdd(list);
    ASSERT_EQ(list.Count(), 1);
    const QImage shot = view.grab().toImage();
    EXPECT_LT(Darkest(shot, QRect(300, 10, 90, 15)), 60);
    EXPECT_GT(Darkest(shot, QRect(391, 10, 24, 15)), 150);
}

// Render works here without the view being shown. With an empty list the background comes back
// unchanged. With one row, the top edge darkens, and at (430, 200), below that row, each channel
// is scaled by 255/256: 200 * 255 >> 8 = 199, while 210 gives 209 and 220 gives 219.
TEST_F(JobListViewTest, EmptyListShowsItsBackgroundUnshaded) {
    QImage background(435, 408, QImage::Format_RGB32);
    background.fill(qRgb(200, 210, 220));
    view.SetBackground(background);
    const QImage empty = view.Render();
    EXPECT_EQ(empty.pixel(5, 5), qRgb(200, 210, 220));  // no shading: top edge unchanged

    AddRedCopies(list, 1);
    const QImage filled = view.Render();
    // The shading darkens the top edge of a non-empty list.
    EXPECT_LT(qRed(filled.pixel(430, 1)), 200);
    EXPECT_EQ(filled.pixel(430, 200), qRgb(200 * 255 >> 8, 210 * 255 >> 8, 220 * 255 >> 8));
}
