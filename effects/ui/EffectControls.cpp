/*
 * Paints the effect window's small controls in the palette of EffectLook and turns mouse drags on
 * the slider knob into signals. Each widget draws itself whole in its paintEvent with
 * antialiasing. The preview keeps its picture and the switch picture keeps its state. The knob
 * remembers where a left-button drag began and only reports the left edge it wants, leaving the
 * move to its owner.
 */
#include "effects/ui/EffectControls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "effects/ui/EffectLook.h"

using namespace effect_look;

void PreviewBox::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PreviewBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kPreviewBack);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    // With no picture, only the dark rounded ground is drawn.
    if (picture_.isNull()) return;
    // Fits the picture inside the box with its aspect kept and centres it: a 1920 x 1080 picture
    // in a 400 x 300 box becomes 400 x 225, 37 pixels from the top.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    // Clips to the ground's rounded outline so the picture's square corners do not cover the
    // rounded ones.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 6, 6);
    p.setClipPath(frame);
    // Smooth filtering, since the picture is drawn scaled to the target rather than at its own
    // size.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}

void SliderGroove::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kGroove);
    // A radius of half the height gives fully round ends.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

void FillBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

SliderKnob::SliderKnob(QWidget* parent) : QWidget(parent) {
    resize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
}

void SliderKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(dragging_ ? kAccent : kKnobBorder, 1));
    p.setBrush(kSurface);
    // Insetting by half a pixel keeps the one-pixel pen's stroke wholly inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void SliderKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // Global coordinates are used because the owner moves the knob during the drag, which would
    // shift local ones: pressed at global x 300 with the knob's left edge at 40, a move to 325
    // emits Dragged(65).
    pressGlobalX_ = qRound(event->globalPosition().x());
    pressLeft_ = x();
    update();
    emit DragStarted();
}

void SliderKnob::mouseMoveEvent(QMouseEvent* event) {
    // Moves with no left-button press behind them are ignored.
    if (!dragging_) return;
    emit Dragged(pressLeft_ + qRound(event->globalPosition().x()) - pressGlobalX_);
}

void SliderKnob::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button's release ends a drag, so releasing other buttons does not stop it.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    update();
    emit DragFinished();
}

EffectChip::EffectChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize EffectChip::sizeHint() const {
    // The text's width plus 28 pixels of padding, 30 pixels high.
    return QSize(fontMetrics().horizontalAdvance(text()) + 28, 30);
}

void EffectChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The selected chip is the disabled one, so it cannot be clicked again; it is drawn filled in
    // the accent colour with bold white text.
    const bool selected = !isEnabled();
    QColor fill = kSurface;
    QColor border = kGroove;
    if (selected) {
        fill = border = kAccent;
    } else if (isDown()) {
        fill = kAccentHover.darker(105);
    } else if (underMouse()) {
        fill = kAccentHover;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    QFont font = p.font();
    font.setBold(selected);
    p.setFont(font);
    p.setPen(selected ? Qt::white : kInk);
    p.drawText(rect(), Qt::AlignCenter, text());
}

SwitchPicture::SwitchPicture(const QString& caption, bool on, QWidget* parent)
    : QAbstractButton(parent), on_(on) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
}

QSize SwitchPicture::sizeHint() const {
    // 44 pixels for the track and its gap, the caption's width and 4 more, 24 high.
    return QSize(44 + fontMetrics().horizontalAdvance(text()) + 4, 24);
}

void SwitchPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 34 x 18 track one pixel from the left edge, centred vertically.
    const QRectF track(1, (height() - 18) / 2.0, 34, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? kAccent : kGroove);
    p.drawRoundedRect(track, 9, 9);
    // The 14-pixel thumb sits 2 pixels inside the track: when on it spans 19 to 33 of the track's
    // 1 to 35, and when off it starts at 3.
    const qreal thumbX = on_ ? track.right() - 16 : track.left() + 2;
    p.setBrush(kSurface);
    p.drawEllipse(QRectF(thumbX, track.top() + 2, 14, 14));
    p.setPen(kInk);
    // The caption starts at 44, past the track, matching the space that sizeHint reserves before
    // the text.
    p.drawText(QRect(44, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
