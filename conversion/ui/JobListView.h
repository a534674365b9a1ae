#pragma once
// The job list drawn as rows of thumbnail, title and facts, over a JobList.
// Every paint composes the visible rows into one off-screen picture and
// copies it in one piece, so scrolling never flickers. The view only draws
// and forwards clicks; the list owns the jobs and the selection.

#include <QImage>
#include <QWidget>

#include "conversion/JobList.h"

class QScrollBar;

class JobListView : public QWidget {
    Q_OBJECT
  public:
    explicit JobListView(JobList& list, QWidget* parent = nullptr);

    int ScrollOffset() const;
    void SetScrollOffset(int offset);  // clamped to the content
    bool ScrollBarShown() const;
    QScrollBar* ScrollBar() const { return bar_; }
    // Moves the list 30 pixels per wheel notch (120 angle units, forward
    // towards the top). The main window forwards the wheel turns over its
    // other controls here; smaller steps of fine wheels add up to notches.
    void ScrollByWheel(int angleDeltaY);

    // The window's own background under the list (435 x 408 from the top
    // left of the picture); replaces the default one.
    void SetBackground(const QImage& picture);
    // Once the window begins to close the list is no longer painted.
    void StopPainting();

    // The picture one paint copies to the screen.
    QImage Render() const;

  signals:
    // A click selected another job; a click on the selected one is silent.
    void rowSelected(int index);
    // The "More..." link of a job was clicked (the job is selected by then).
    void moreClicked(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void UpdateScrollBar();
    void UpdateCursor(QPoint point);
    void DrawRow(QPainter& painter, const TList_item& job, int top) const;

    JobList& list_;
    QScrollBar* bar_;
    QImage background_;
    QImage rowPictures_[2];  // not selected, selected
    QImage shading_;
    int pressedMoreRow_ = -1;
    int wheelRemainder_ = 0;
    bool stopped_ = false;
};
