#pragma once
// A bar with a draggable knob, drawn in the main window's look: a thin
// groove, an accent fill up to the knob and a round white knob. Positions
// are in the parent's (the main window client area's) pixels, the
// coordinates the knob maths works in; the bar only shows them and passes
// the pointer on, as screen x, to whoever moves the knob.

#include <QWidget>

class KnobBar : public QWidget {
    Q_OBJECT
  public:
    struct Shape {
        int knobWidth;  // the knob is a circle of this diameter
        int trackLeft;  // the groove, in parent pixels
        int trackRight;
        int fillLeft;
    };

    KnobBar(const Shape& shape, QWidget* parent);

    // Knob left edge and fill width in parent pixels.
    void SetKnob(int knobLeft, int fillWidth);
    int KnobLeft() const { return knobLeft_; }
    int FillWidth() const { return fillWidth_; }
    // Where the knob is drawn, in the bar's own pixels.
    QRect KnobRect() const;

  signals:
    // A press on the knob starts a drag; moves and the release follow it.
    void knobPressed(int screenX);
    void knobMoved(int screenX);
    void knobReleased();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int ToLocal(int parentX) const { return parentX - x(); }

    Shape shape_;
    int knobLeft_;
    int fillWidth_ = 0;
    bool dragging_ = false;
    bool hovered_ = false;
};
