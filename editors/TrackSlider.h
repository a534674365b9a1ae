#pragma once
// The editors' sliders: a thumb on a track of a fixed number of pixels with a
// fill bar from the track's start to the thumb (the position slider's 433 px,
// the value sliders' 160, 72 or 42). The owner moves the thumb; the slider
// reports the pointer's screen x while the thumb is held, as the drag rules
// measure movement on the screen.

#include <QWidget>

class TrackSlider : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kThumb = 11;

    TrackSlider(int track, QWidget* parent = nullptr);
    int Track() const { return track_; }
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
    int track_;
    int offset_ = 0;
    bool holding_ = false;
};

// The offset a drag step by dx leads to: moved only while it stays within
// 0..maxOffset.
inline int DraggedOffset(int offset, int dx, int maxOffset) {
    const int moved = offset + dx;
    return moved >= 0 && moved <= maxOffset ? moved : offset;
}
