#pragma once
// `Display`, where the player's pictures appear: each picture centred on
// black (the player has already fitted it to the panel).

#include <QImage>
#include <QWidget>

class VideoPanel : public QWidget {
  public:
    using QWidget::QWidget;

    void SetPicture(const QImage& picture);
    void Clear();
    const QImage& Picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};
