#pragma once
// The effect window's small controls: the two previews, the slider parts,
// the effect selectors and the picture switches of mirror and flip.

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

// A picture scaled to fit the box with its aspect kept, on a dark ground.
class PreviewBox : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

// The groove a knob runs along.
class SliderGroove : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The filled part of a groove; its geometry is the filled span.
class FillBar : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A round knob that reports where the mouse would put its left edge while
// the left button holds it; its owner clamps and moves it.
class SliderKnob : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSize = 14;

    explicit SliderKnob(QWidget* parent = nullptr);
    bool IsDragging() const { return dragging_; }

  signals:
    void DragStarted();
    void Dragged(int left);  // wanted left edge in the parent's coordinates
    void DragFinished();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool dragging_ = false;
    int pressGlobalX_ = 0;
    int pressLeft_ = 0;
};

// An effect selector: the effect's name on a rounded chip. The selected
// effect's chip is disabled and drawn filled with the accent colour.
class EffectChip : public QAbstractButton {
    Q_OBJECT
  public:
    EffectChip(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// One state of a two-state switch (off or on), drawn as a toggle with its
// caption; the window shows one picture of each pair at a time.
class SwitchPicture : public QAbstractButton {
    Q_OBJECT
  public:
    SwitchPicture(const QString& caption, bool on, QWidget* parent = nullptr);
    bool ShowsOn() const { return on_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool on_;
};
