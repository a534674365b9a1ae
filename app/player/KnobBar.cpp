/*
 * Paints a groove, an optional accent fill and a round knob, and turns left-button drags that
 * begin on the knob into knobPressed, knobMoved and knobReleased signals that carry the screen x.
 * Positions given to SetKnob are in the parent's pixels; ToLocal shifts them into the bar's own
 * pixels for painting and hit-testing. dragging_ and hovered_ only change the knob's border and
 * the cursor.
 */
#include "app/player/KnobBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kGroove(0xcf, 0xd5, 0xde);
const QColor kAccent(0x2f, 0x6f, 0xed);
const QColor kKnobBorder(0x9a, 0xa6, 0xb8);
constexpr int kGrooveHeight = 4;

}  // namespace

KnobBar::KnobBar(const Shape& shape, QWidget* parent)
    : QWidget(parent), shape_(shape), knobLeft_(shape.trackLeft) {
    // Tracking delivers moves without a pressed button, which the hover highlight needs.
    setMouseTracking(true);
}

void KnobBar::SetKnob(int knobLeft, int fillWidth) {
    if (knobLeft == knobLeft_ && fillWidth == fillWidth_) return;
    knobLeft_ = knobLeft;
    fillWidth_ = fillWidth;
    update();
}

QRect KnobBar::KnobRect() const {
    const int d = shape_.knobWidth;
    // Centred vertically: a bar 20 high with a 12 px knob puts the knob's top at 4.
    return QRect(ToLocal(knobLeft_), (height() - d) / 2, d, d);
}

void KnobBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal grooveTop = (height() - kGrooveHeight) / 2.0;
    const qreal radius = kGrooveHeight / 2.0;
    p.setBrush(kGroove);
    p.drawRoundedRect(QRectF(ToLocal(shape_.trackLeft), grooveTop,
                             shape_.trackRight - shape_.trackLeft, kGrooveHeight),
                      radius, radius);
    if (fillWidth_ > 0) {
        p.setBrush(kAccent);
        // The fill runs radius pixels past fillWidth_: a fill width of 10 is drawn 12 px wide.
        p.drawRoundedRect(
            QRectF(ToLocal(shape_.fillLeft), grooveTop, fillWidth_ + radius, kGrooveHeight), radius,
            radius);
    }
    const bool lit = dragging_ || hovered_;
    const QRectF knob = QRectF(KnobRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(QColor(0, 0, 0, 28));  // a soft shadow under the knob
    p.drawEllipse(knob.translated(0, 1));
    p.setPen(QPen(lit ? kAccent : kKnobBorder, lit ? 1.5 : 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}

void KnobBar::mousePressEvent(QMouseEvent* event) {
    // An ignored press goes on to the parent widget, so a click on the groove beside the knob
    // starts no drag.
    if (event->button() != Qt::LeftButton || !KnobRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    dragging_ = true;
    update();
    emit knobPressed(qRound(event->globalPosition().x()));
}

void KnobBar::mouseMoveEvent(QMouseEvent* event) {
    // While dragging, hover and cursor are left alone, and every move is passed on even when the
    // pointer leaves the knob.
    if (dragging_) {
        emit knobMoved(qRound(event->globalPosition().x()));
        return;
    }
    const bool over = KnobRect().contains(event->position().toPoint());
    if (over != hovered_) {
        hovered_ = over;
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void KnobBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    update();
    emit knobReleased();
}

void KnobBar::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_ = false;
    unsetCursor();
    update();
}
