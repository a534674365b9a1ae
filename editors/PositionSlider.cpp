/*
 * Draws a track, a fill bar and a thumb, and reports the screen x while the thumb is held. A left
 * press on the thumb sets holding_, moves emit thumbMoved and a left release clears it. SetOffset
 * only stores and repaints.
 */
#include "editors/PositionSlider.h"

#include <QMouseEvent>
#include <QPainter>

PositionSlider::PositionSlider(QWidget* parent) : QWidget(parent) {
    setObjectName("JD_Button");
    setFixedSize(kTrack + kThumb, 16);
}

void PositionSlider::SetOffset(int offset) {
    offset_ = offset;
    update();
}

QRect PositionSlider::ThumbRect() const {
    return {offset_, 1, kThumb, height() - 2};
}

void PositionSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int mid = height() / 2;
    // The track starts half a thumb in (11 / 2 = 5) and the thumb's left edge sits at offset_, so
    // the thumb's centre lies over the fill bar's end.
    const int left = kThumb / 2;
    p.fillRect(QRect(left, mid - 2, kTrack, 4), QColor(60, 60, 60));
    p.fillRect(QRect(left, mid - 2, offset_, 4), QColor(0, 170, 60));  // JD_WIDTH
    p.setPen(QColor(120, 120, 120));
    p.setBrush(holding_ ? QColor(230, 230, 230) : Qt::white);
    p.drawRoundedRect(QRectF(ThumbRect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void PositionSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !ThumbRect().contains(event->position().toPoint()))
        return;
    holding_ = true;
    update();
    emit thumbPressed(qRound(event->globalPosition().x()));
}

void PositionSlider::mouseMoveEvent(QMouseEvent* event) {
    if (holding_) emit thumbMoved(qRound(event->globalPosition().x()));
}

void PositionSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!holding_ || event->button() != Qt::LeftButton) return;
    holding_ = false;
    update();
    emit thumbReleased();
}
