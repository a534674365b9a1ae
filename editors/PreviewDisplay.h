#pragma once
// An editor's preview: the previewed frame scaled to fit with its
// proportions kept, centred on black, nearest neighbour (so a dragged
// layer's pixels stay sharp). Mouse positions are handed on in frame pixels.

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QWidget>

class PreviewDisplay : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kSize{481, 361};

    explicit PreviewDisplay(QWidget* parent = nullptr);
    // A new picture; it also ends a hint.
    void Show(const QImage& frame);
    const QImage& Shown() const { return frame_; }

    // Lines written over the picture in display pixels, 20 px apart from
    // (100, 160), white on a black shadow, until the next picture.
    void ShowHint(const QStringList& lines);
    const QStringList& Hint() const { return hint_; }

    // Where the frame stands in the display, and a display point in frame
    // pixels (unrounded; outside the frame too).
    QRectF FrameRect() const;
    QPointF ToFrame(QPointF displayPoint) const;

  signals:
    void pressed(QPointF framePoint, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void moved(QPointF framePoint, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void released(QPointF framePoint, Qt::MouseButton button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage frame_;
    QStringList hint_;
};
