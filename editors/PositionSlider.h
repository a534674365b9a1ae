#pragma once
// The editors' position slider: a thumb (`JD_Button`) on a 433 px track with
// a fill bar (`JD_WIDTH`) from the track's start to the thumb. The owner
// moves the thumb; the slider reports the pointer's screen x while the
// thumb is held, as the drag rules measure movement on the screen.

#include <QWidget>

class PositionSlider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTrack = 433;
    static constexpr int kThumb = 11;

    explicit PositionSlider(QWidget* parent = nullptr);
    void SetOffset(int offset);
    int Offset() const { return offset_; }
    QRect ThumbRect() const;

  signals:
    void thumbPressed(int screenX);
    void thumbMoved(int screenX);
    void thumbReleased();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int offset_ = 0;
    bool holding_ = false;
};
