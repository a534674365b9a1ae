#pragma once
// The image editor's 120 x 120 thumbnail of its current picture: fitted
// with its proportions kept, centred on white, scaled smoothly. A double
// click asks for another picture.

#include <QImage>
#include <QWidget>

class PictureThumbnail : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize kSize{120, 120};

    explicit PictureThumbnail(QWidget* parent = nullptr);
    void Show(const QImage& picture);
    const QImage& Picture() const { return picture_; }

  signals:
    void doubleClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QImage picture_;
};
