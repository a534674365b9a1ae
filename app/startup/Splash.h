#pragma once

// The start-up splash: a borderless 420 x 160 picture that fades in, stays two
// seconds and fades out; a click jumps ahead. The wait cursor shows while it
// is up.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "app/startup/SplashFade.h"
#include "settings/ProgramVersion.h"

class Splash : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 160;

    explicit Splash(QWidget* parent = nullptr);
    ~Splash() override;

    // The splash's picture, drawn by code.
    static QPixmap Artwork(const QString& version = QLatin1String(kProgramVersion));

    // Centres the splash on the screen, shows it and returns when it is done.
    void Exec();

    const SplashFade& fade() const { return fade_; }

  signals:
    void finished();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void Apply();
    void Finish();

    SplashFade fade_;
    QPixmap artwork_;
    QTimer tick_;
    QTimer hold_;
    bool started_ = false;
    bool cursorSet_ = false;
};
