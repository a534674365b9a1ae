/*
 * Paints the keyframe timeline and turns mouse gestures on it into playhead and key edits.
 * Hovering with no drag stores in grip_ what lies under the pointer: the playhead handle, a key
 * diamond or bare ruler. The next press and drag act on that grip. Press, Drag and Release write
 * the playhead and drag state straight into the shared session and edit the layer's keys in place.
 * They then call Refresh, which re-sorts the keys and reselects the key under the playhead; Drag
 * and DeleteKey read that selection, so Refresh must follow every change.
 */
#include "editors/TimelineView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>

#include "conversion/WatermarkTemplate.h"

namespace {

const QColor kTickDark(0, 70, 0);
const QColor kTickMid(0, 100, 0);
const QColor kTickBright(0, 200, 0);
const QColor kKeyOutline(180, 180, 180);
const QColor kKeyPlain(0, 255, 0);
const QColor kHandleLeft(100, 100, 100);

// One labelled ruler segment whose left column is c.
void PaintSegment(QPainter& p, int c, int label) {
    p.setPen(kTickDark);
    for (int t = 0; t < 50; t += 5) p.drawLine(c + t, 0, c + t, 13);
    p.drawLine(c, 13, c + 50, 13);
    p.setPen(kTickMid);
    p.drawLine(c, 15, c + 50, 15);
    p.setPen(kTickBright);
    p.drawLine(c, 14, c + 50, 14);
    p.setPen(kTickMid);
    p.drawLine(c, 46, c + 50, 46);
    p.drawLine(c, 31, c, 61);
    for (int t : {5, 10, 15, 20, 30, 35, 40, 45}) p.drawLine(c + t, 41, c + t, 51);
    p.drawLine(c + 25, 36, c + 25, 56);

    p.setPen(kTickBright);
    const QString text = QString::number(label);
    const int width = p.fontMetrics().horizontalAdvance(text);
    // Segment 0's label starts at its column instead of centring on it, so none of it falls into
    // the left margin.
    const int left = label == 0 ? c : c - width / 2;
    p.drawText(QRect(left, 18, width + 1, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop,
               text);
}

// Whether a template holds one more key of `layer`, at `time`.
bool RoomForKey(const TLayer& layer, int64_t time) {
    return layer.KeyframeCount() < static_cast<size_t>(kMaxTemplateKeyframes) && time >= 0 &&
           time <= kMaxTemplateTime;
}

// Centred on column k + 10, the key's timeline column, the outline spans exactly the box KeyHit
// tests: x k + 2..k + 18, y 38..54.
QPolygon Diamond(int k) {
    return QPolygon({{k + 10, 38}, {k + 18, 46}, {k + 10, 54}, {k + 2, 46}});
}

}  // namespace

// The widget is as wide as the whole timeline, and the scroll box shows part of it. Mouse tracking
// delivers button-less moves for the hover grip. paintEvent fills its whole rect, hence opaque.
TimelineView::TimelineView(EditorSession& session, WatermarkLayers& layers, LayerKind kind,
                           QWidget* parent)
    : QWidget(parent), session_(session), layers_(layers), kind_(kind) {
    setObjectName("TimeLine");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(session_.Geometry().Width(), kTimelineHeight);
}

TLayer* TimelineView::EditedLayer() const {
    const int i = session_.CurrentLayerIndex;
    if (i < 0 || i >= layers_.Count()) return nullptr;
    TLayer& layer = layers_.At(i);
    return layer.Kind() == kind_ ? &layer : nullptr;
}

void TimelineView::Refresh() {
    if (session_.AppClosing || session_.VideoDuration <= 0) return;
    const TimelineGeometry geometry = session_.Geometry();
    setFixedSize(geometry.Width(), kTimelineHeight);
    // With no edited layer, buttons_ keeps its last value and no signal goes out.
    if (TLayer* layer = EditedLayer()) {
        // Sorting first makes the layer's key indices match positions in `times`, so the index
        // KeyButtonsFor returns names the right key.
        layer->SortKeys();
        std::vector<int64_t> times;
        for (size_t i = 0; i < layer->KeyframeCount(); ++i) times.push_back(layer->KeyTime(i));
        buttons_ = KeyButtonsFor(times, session_.PlayheadX, geometry);
        buttons_.add = buttons_.add && RoomForKey(*layer, session_.PlayheadLayerTime());
        layer->SetSelectedKeyIndex(buttons_.selectedKey);
        emit keyButtonsChanged(buttons_);
    }
    update();
}

void TimelineView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (session_.AppClosing || session_.VideoDuration <= 0) return;
    const TimelineGeometry geometry = session_.Geometry();
    const int w = geometry.Width();
    const int h = height();

    // Only the segments of the visible part: a long video's timeline is far
    // wider than any picture we would want to paint in full.
    const QRect visible = event->rect();
    // One extra segment is drawn on each side, because a centred label reaches past its segment's
    // start. Example: a strip from column 120 to 400 gives first = 110 / 50 - 1 = 1 and last = 390
    // / 50 + 1 = 8.
    const int first = std::max(0, (visible.left() - kTimelineMargin) / kRulerSegment - 1);
    const int last = (visible.right() - kTimelineMargin) / kRulerSegment + 1;
    for (int s = first; s <= last; ++s) PaintSegment(p, kTimelineMargin + kRulerSegment * s, s);
    // Blanking the margins after the segments cuts off ticks and labels that ran past columns 10
    // and W - 10.
    p.fillRect(0, 0, kTimelineMargin, h, Qt::black);
    p.fillRect(w - kTimelineMargin, 0, kTimelineMargin, h, Qt::black);
    p.setPen(kTickMid);
    p.drawLine(kTimelineMargin, 0, kTimelineMargin, h);
    p.drawLine(w - kTimelineMargin - 1, 0, w - kTimelineMargin - 1, h);

    const int x = session_.PlayheadX;
    p.setPen(Qt::red);
    p.drawLine(x, 3, x, h);
    p.setPen(kKeyOutline);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({{x, 3}, {x + 5, 0}, {x, 13}}));
    p.setBrush(kHandleLeft);
    p.drawPolygon(QPolygon({{x, 3}, {x - 5, 0}, {x, 13}}));

    if (const TLayer* layer = EditedLayer()) {
        for (size_t i = 0; i < layer->KeyframeCount(); ++i) {
            const bool selected = static_cast<int>(i) == buttons_.selectedKey;
            p.setBrush(selected ? QColor(Qt::white) : kKeyPlain);
            p.drawPolygon(Diamond(geometry.KeyColumn(layer->KeyTime(i))));
        }
    }
}

int TimelineView::KeyAt(QPoint p) const {
    const TLayer* layer = EditedLayer();
    if (!layer) return -1;
    const TimelineGeometry geometry = session_.Geometry();
    // Searching from the last index finds the diamond painted on top where markers overlap.
    for (size_t i = layer->KeyframeCount(); i-- > 0;)
        if (geometry.KeyHit(layer->KeyTime(i), p)) return static_cast<int>(i);
    return -1;
}

TimelineView::Grip TimelineView::GripAt(QPoint p) const {
    if (PlayheadHandleHit(session_.PlayheadX, p)) return Grip::Playhead;
    return KeyAt(p) >= 0 ? Grip::Key : Grip::None;
}

void TimelineView::ShowGrip(Grip grip) {
    // grip_ changes only here, and only while no drag is under way, so a drag keeps the grip it
    // began with.
    grip_ = grip;
    switch (grip) {
        case Grip::Playhead:
            setCursor(Qt::SplitHCursor);
            break;
        case Grip::Key:
            setCursor(Qt::PointingHandCursor);
            break;
        case Grip::None:
            unsetCursor();
            break;
    }
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    Press(event->position().toPoint(), grip_, event->modifiers() & Qt::ShiftModifier);
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (!session_.MouseDragging) {
        if (session_.VideoDuration > 0) ShowGrip(GripAt(p));
        return;
    }
    Drag(p);
}

void TimelineView::mouseReleaseEvent(QMouseEvent*) {
    Release();
}

void TimelineView::Press(QPoint p, Grip grip, bool shift) {
    // These are set before any early return, so Release always clears the flag and the first drag
    // step measures from the press point.
    keyCopyPending_ = shift;
    session_.MouseDragging = true;
    session_.LastMousePos = p;
    if (session_.VideoDuration <= 0) return;
    const TimelineGeometry geometry = session_.Geometry();
    int x = p.x();
    // A ruler press counts only on columns 10..W - 10. A key press may land in a margin, since a
    // diamond at k = 0 starts at column 2.
    if (!(x >= kTimelineMargin && x <= geometry.Width() - kTimelineMargin) && grip != Grip::Key)
        return;
    if (grip == Grip::Key) {
        TLayer* layer = EditedLayer();
        const int key = KeyAt(p);
        if (!layer || key < 0) return;
        emit keyLoadRequested(key, false);
        const int k = geometry.KeyColumn(layer->KeyTime(static_cast<size_t>(key)));
        // Example: in the minutes scale, a key at offset 37 snaps to 37 x 1.2 s = 44.4 s, capped
        // at kMaxTemplateTime. keysChanged_ rises only if this moves it.
        const int64_t snapped = std::min(geometry.SnappedKeyTime(k), kMaxTemplateTime);
        keysChanged_ = keysChanged_ || snapped != layer->KeyTime(static_cast<size_t>(key));
        layer->SetKeyTime(static_cast<size_t>(key), snapped);
        // Putting the playhead on the marker's own column makes Refresh select this key.
        x = k + kTimelineMargin;
    } else {
        emit rulerPressed();
    }
    session_.PlacePlayheadAtColumn(x);
    Refresh();
    emit seekRequested(geometry.SeekTimeForColumn(x));
}

void TimelineView::Drag(QPoint p) {
    if (session_.VideoDuration <= 0) return;
    const TimelineGeometry geometry = session_.Geometry();
    const int w = geometry.Width();
    // LastMousePos moves only when a step is taken. A refused step leaves it in place, so the
    // offset builds up until the pointer returns within range.
    const int dx = p.x() - session_.LastMousePos.x();
    if (grip_ == Grip::Playhead) {
        const int x = session_.PlayheadX + dx;
        if (x < kTimelineMargin || x >= w - kTimelineMargin) return;
        session_.PlacePlayheadAtColumn(x);
        AutoScroll();
        session_.LastMousePos = p;
        Refresh();
        SeekIfInside(p.x());
    } else if (grip_ == Grip::Key) {
        TLayer* layer = EditedLayer();
        if (!layer) return;
        // The key moved is the one Refresh selected after the press, not whatever lies under the
        // pointer now.
        const int key = layer->SelectedKeyIndex();
        if (key < 0 || key >= static_cast<int>(layer->KeyframeCount())) return;
        const int v = geometry.KeyColumn(layer->KeyTime(static_cast<size_t>(key))) + dx;
        if (v < 0 || v > geometry.Span()) return;
        // Keys stay where a template holds them; a copy needs room for one more.
        const int64_t newTime = LayerTime(geometry.PlayheadTimeForColumn(session_.PlayheadX + dx));
        if (newTime > kMaxTemplateTime || (keyCopyPending_ && !RoomForKey(*layer, newTime))) return;
        session_.PlacePlayheadAtColumn(session_.PlayheadX + dx);
        AutoScroll();
        const int64_t time = session_.PlayheadLayerTime();
        keysChanged_ = true;
        // Only the first accepted step copies; clearing the flag makes later steps move the
        // selected key.
        if (keyCopyPending_) {
            // The preview was drawn at the pressed key's time, so the state
            // equals that key: a new key of it lands at the new time.
            keyCopyPending_ = false;
            layer->SetStateTime(time);
            layer->AddKeyframe();
        } else {
            layer->SetKeyTime(static_cast<size_t>(key), time);
        }
        Refresh();
        session_.LastMousePos = p;
        SeekIfInside(p.x());
    }
}

void TimelineView::SeekIfInside(int x) {
    // The pointer's column decides whether to seek, but the seek uses the playhead's column. While
    // the pointer is in a margin, the playhead moves without a seek.
    const TimelineGeometry geometry = session_.Geometry();
    if (x < kTimelineMargin || x > geometry.Width() - kTimelineMargin) return;
    emit seekRequested(geometry.SeekTimeForColumn(session_.PlayheadX));
}

void TimelineView::Release() {
    session_.MouseDragging = false;
    const bool changed = keysChanged_;
    keysChanged_ = false;
    emit released(changed);
}

void TimelineView::AddKey() {
    TLayer* layer = EditedLayer();
    if (!layer || !RoomForKey(*layer, session_.PlayheadLayerTime())) return;
    layer->SetStateTime(session_.PlayheadLayerTime());
    layer->AddKeyframe();
    Refresh();
    if (buttons_.selectedKey >= 0) emit keyLoadRequested(buttons_.selectedKey, true);
}

void TimelineView::DeleteKey() {
    TLayer* layer = EditedLayer();
    if (!layer) return;
    const int key = layer->SelectedKeyIndex();
    if (key < 0) return;
    layer->RemoveKey(static_cast<size_t>(key));
    Refresh();
}

void TimelineView::StepToKey(int key) {
    const TLayer* layer = EditedLayer();
    if (!layer || key < 0 || key >= static_cast<int>(layer->KeyframeCount())) return;
    const int k = session_.Geometry().KeyColumn(layer->KeyTime(static_cast<size_t>(key)));
    // A press at the marker's centre snaps the key and moves the playhead as a click would. The
    // Release straight after clears MouseDragging and emits released.
    Press({k + kTimelineMargin, 46}, Grip::Key, false);
    Release();
    AutoScroll();
    Refresh();
}

void TimelineView::SetScale(TimelineScale scale) {
    session_.ChangeScale(scale);
    Refresh();
}

QScrollArea* TimelineView::Box() const {
    // A QScrollArea holds its widget inside a viewport, so the box is sought up the parent chain.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* box = qobject_cast<QScrollArea*>(w)) return box;
    return nullptr;
}

void TimelineView::AutoScroll() {
    QScrollArea* box = Box();
    if (!box) return;
    QScrollBar* bar = box->horizontalScrollBar();
    // Example: at scroll 0 with an 896 px view, a playhead at column 1000 brings the bar to 970.
    // setValue clamps the result to the bar's range.
    bar->setValue(AutoScrollPosition(bar->value(), box->viewport()->width(), session_.PlayheadX));
}

QScrollArea* MakeTimelineBox(TimelineView* view, QWidget* parent) {
    auto* box = new QScrollArea(parent);
    box->setObjectName("ScrollBox1");
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setWidget(view);
    box->setFixedWidth(kTimelineViewWidth);
    // The height adds the always-shown scroll bar to the timeline's 80 px, so the bar does not
    // cover it.
    box->setFixedHeight(kTimelineHeight + box->horizontalScrollBar()->sizeHint().height());
    return box;
}
