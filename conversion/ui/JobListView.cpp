/*
 * Draws the jobs of a JobList through one off-screen picture per paint. Render copies the
 * background, draws the visible rows from JobRowsToPaint, and multiplies the shading over them;
 * paintEvent then copies that picture to the screen. The list's append and remove signals resize
 * the scroll bar and repaint; a selection change only repaints. A press selects a row and records
 * any "More..." link under it; the release emits moreClicked only over that same link. Wheel
 * turns, on the view or on its bar, go through ScrollByWheel, which moves the bar's value; the
 * bar's valueChanged then repaints.
 */
#include "conversion/ui/JobListView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "conversion/JobTexts.h"
#include "conversion/VideoInfo.h"
#include "conversion/ui/JobListArtwork.h"
#include "conversion/ui/JobListGeometry.h"

namespace {

constexpr int kScrollBarWidth = 12;
constexpr int kLineHeight = 15;

QFont ListFont() {
    QFont font;
    // Tahoma where installed; Liberation Sans keeps its narrow metrics, so
    // "More..." fits its 40-pixel link zone.
    font.setFamilies({"Tahoma", "Liberation Sans", "Arial", "DejaVu Sans"});
    font.setPixelSize(12);  // 9 pt at 96 dpi, whatever the screen reports
    return font;
}

}  // namespace

JobListView::JobListView(JobList& list, QWidget* parent)
    : QWidget(parent),
      list_(list),
      bar_(new QScrollBar(Qt::Vertical, this)),
      background_(JobListBackground()),
      rowPictures_{JobRowPicture(false), JobRowPicture(true)},
      shading_(JobListShading()) {
    setFixedSize(kJobListWidth, kJobListHeight);
    // Render always fills the whole 435 x 408 widget, so Qt is told not to clear it before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);

    // The bar occupies the right 12 pixels (x 423 onwards), inside the gutter the row cards leave.
    bar_->setGeometry(kJobListWidth - kScrollBarWidth, 0, kScrollBarWidth, kJobListHeight);
    bar_->setSingleStep(kJobWheelStep);
    // A page step of one view height moves a whole screen of rows.
    bar_->setPageStep(kJobListHeight);
    // An explicit cursor keeps the bar from inheriting the pointing hand that UpdateCursor sets on
    // the view.
    bar_->setCursor(Qt::ArrowCursor);
    bar_->setStyleSheet(
        "QScrollBar:vertical { background: rgba(0,0,0,18); width: 12px; margin: 2px 2px 2px 2px;"
        " border-radius: 4px; }"
        "QScrollBar::handle:vertical { background: rgba(40,60,90,110); min-height: 24px;"
        " border-radius: 4px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(47,111,214,200); }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    // The bar scrolls by the list's own wheel step, not by lines.
    bar_->installEventFilter(this);
    // The bar's value is the scroll offset, so every change of it, from dragging or from
    // SetScrollOffset, repaints.
    connect(bar_, &QScrollBar::valueChanged, this, [this] { update(); });

    connect(&list_, &JobList::jobAppended, this, [this] {
        UpdateScrollBar();
        update();
    });
    connect(&list_, &JobList::jobsRemoved, this, [this] {
        UpdateScrollBar();
        update();
    });
    connect(&list_, &JobList::selectionChanged, this, [this] { update(); });
    // This sets the range and visibility for jobs already in the list when the view is built.
    UpdateScrollBar();
}

int JobListView::ScrollOffset() const {
    return bar_->value();
}

void JobListView::SetScrollOffset(int offset) {
    // The clamp uses the current count, so an offset past the end settles at the last full screen.
    bar_->setValue(ClampJobListScroll(offset, list_.Count()));
}

bool JobListView::ScrollBarShown() const {
    // isHidden reads the bar's own flag, so the answer holds even before the view itself is shown.
    return !bar_->isHidden();
}

void JobListView::ScrollByWheel(int angleDeltaY) {
    // Partial turns add up. Three turns of 40 make 120, which is one notch with 0 left over. A
    // turn of -150 gives -1 notch with -30 kept, since C++ division and remainder keep the sign.
    wheelRemainder_ += angleDeltaY;
    const int notches = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ %= kWheelNotch;
    if (notches != 0)
        SetScrollOffset(JobListScrollAfterWheel(ScrollOffset(), notches, list_.Count()));
}

void JobListView::SetBackground(const QImage& picture) {
    // The default is rebuilt on each call, so transparent parts of the picture show the gradient
    // and repeated calls do not stack.
    background_ = JobListBackground();
    QPainter painter(&background_);
    painter.drawImage(0, 0, picture);
    painter.end();
    update();
}

void JobListView::StopPainting() {
    stopped_ = true;
}

void JobListView::UpdateScrollBar() {
    const int count = list_.Count();
    bar_->setRange(0, JobListScrollMaximum(count));
    bar_->setVisible(JobListScrollBarShown(count));
}

QImage JobListView::Render() const {
    // The copy leaves background_ untouched for the next paint.
    QImage picture = background_.copy();
    QPainter painter(&picture);
    painter.setFont(ListFont());
    // The empty-list text is returned without the shading multiply.
    if (list_.IsEmpty()) {
        painter.setPen(QColor(0x8a, 0x93, 0xa0));
        painter.drawText(picture.rect(), Qt::AlignCenter,
                         tr("No videos yet.\nUse Add Files or Add Folder to begin."));
        return picture;
    }
    const JobRowSpan span = JobRowsToPaint(ScrollOffset(), list_.Count());
    for (int i = 0; i < span.count; ++i)
        DrawRow(painter, list_.At(span.first + i), span.top + i * kJobRowPitch);
    // The painter has to be ended before MultiplyPicture writes the scanlines directly.
    painter.end();
    MultiplyPicture(picture, shading_);
    return picture;
}

void JobListView::DrawRow(QPainter& painter, const TList_item& job, int top) const {
    const bool selected = job.Selected != 0;
    // The bool picks index 0 for a plain row and 1 for the selected row.
    painter.drawImage(0, top, rowPictures_[selected ? 1 : 0]);
    // Without a thumbnail, the dark fill and frame from the row picture stay visible.
    if (!job.Thumbnail.isNull())
        painter.drawImage(kThumbnailRect.translated(0, top), job.Thumbnail);

    painter.setPen(selected ? QColor(Qt::black) : QColor(80, 80, 80));
    QFont font = ListFont();
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QRect title = kTitleRect.translated(0, top);
    // The title is cut with "…" to the 280-pixel title box, so long paths never reach the link
    // column.
    painter.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(job.ShortPath, Qt::ElideRight, title.width()));

    font.setWeight(QFont::Normal);
    painter.setFont(font);
    // Each fact gets a 15-pixel-high box from its x position to the paint width, relative to the
    // row's top.
    const auto line = [&](QPoint at, const QString& text) {
        painter.drawText(QRect(at.x(), top + at.y(), kJobPaintWidth - at.x(), kLineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    line(kFileSizeAt, "File Size: " + JobSizeText(job));
    line(kResolutionAt,
         "Resolution: " + FrameSizeText(QSize(job.Width, job.Height), job.Rotation,
                                        job.SampleAspectNum, job.SampleAspectDen, "x"));
    line(kDurationAt, "Duration: " + JobDurationText(job));
    font.setUnderline(true);
    painter.setFont(font);
    line(kMoreLinkAt, "More...");
}

void JobListView::paintEvent(QPaintEvent*) {
    // After StopPainting nothing is drawn at all, not even the cached picture.
    if (stopped_) return;
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void JobListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    const int row = JobRowAt(point.y(), ScrollOffset());
    // Clicks below the last job are ignored. A click on the row that is already selected neither
    // selects nor emits.
    if (row >= 0 && row < list_.Count() && row != list_.SelectedJob()) {
        list_.Select(row);
        emit rowSelected(row);
    }
    // Selection happens before the link is recorded, so moreClicked always concerns a job that is
    // already selected.
    pressedMoreRow_ = MoreLinkRowAt(point, ScrollOffset(), list_.Count());
}

void JobListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = MoreLinkRowAt(event->position().toPoint(), ScrollOffset(), list_.Count());
    // The press and the release must both fall on the same row's link. Dragging off it, or onto
    // another row's link, cancels the click.
    const bool clicked = row >= 0 && row == pressedMoreRow_;
    pressedMoreRow_ = -1;
    if (clicked) emit moreClicked(row);
}

void JobListView::mouseMoveEvent(QMouseEvent* event) {
    UpdateCursor(event->position().toPoint());
}

void JobListView::UpdateCursor(QPoint point) {
    if (MoreLinkRowAt(point, ScrollOffset(), list_.Count()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void JobListView::wheelEvent(QWheelEvent* event) {
    ScrollByWheel(event->angleDelta().y());
    // Scrolling moves the content under a still pointer, so the cursor is checked again here.
    UpdateCursor(event->position().toPoint());
    event->accept();
}

bool JobListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::Wheel) {
        ScrollByWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Returning true consumes the event, so the bar never applies its own wheel scrolling on
        // top of this one.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
