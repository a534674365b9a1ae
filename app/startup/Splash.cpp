/*
 * Shows a splash window that steps through fade-in, hold and fade-out phases. A repeating tick
 * timer and a single-shot hold timer feed the SplashFade state in fade_. Apply turns its opacity
 * and phase into the window's opacity, the start of the hold timer, or Finish. Finish stops both
 * timers, restores the wait cursor pushed on first show (the destructor does so if Finish never
 * ran), closes the window and emits finished, which ends the local event loop Exec runs. The
 * artwork is painted once into a pixmap at construction and only copied on each paint.
 */
#include "app/startup/Splash.h"

#include <QApplication>
#include <QEventLoop>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

Splash::Splash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      artwork_(Artwork()) {
    setObjectName(QStringLiteral("LOGO_FLASH"));
    setFixedSize(kWidth, kHeight);
    // The pixmap covers the whole fixed-size widget, so Qt need not clear the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowOpacity(0.0);
    tick_.setInterval(SplashFade::kTickMs);
    hold_.setSingleShot(true);
    hold_.setInterval(SplashFade::kHoldMs);
    connect(&tick_, &QTimer::timeout, this, [this] {
        fade_.Tick();
        Apply();
    });
    connect(&hold_, &QTimer::timeout, this, [this] {
        fade_.EndHold();
        Apply();
    });
}

Splash::~Splash() {
    if (cursorSet_) QApplication::restoreOverrideCursor();
}

void Splash::Exec() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting the widget's own centre puts its middle on the middle of the screen's
        // available area.
        move(screen->availableGeometry().center() - rect().center());
    }
    QEventLoop loop;
    connect(this, &Splash::finished, &loop, &QEventLoop::quit);
    show();
    // If the fade is already Done, finished has gone out and nothing would quit the loop, so the
    // loop is not entered.
    if (fade_.phase() != SplashFade::Phase::Done) loop.exec();
}

void Splash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The show event can arrive more than once, and override cursors stack, so a second push would
    // need a second restore.
    if (started_) return;
    started_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    tick_.start();
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, artwork_);
}

void Splash::mousePressEvent(QMouseEvent* event) {
    // The press alone jumps: a click (press and release) is one step ahead.
    fade_.Click();
    Apply();
    event->accept();
}

void Splash::Apply() {
    setWindowOpacity(fade_.opacity() / double(SplashFade::kOpaque));
    switch (fade_.phase()) {
        case SplashFade::Phase::FadeIn:
        case SplashFade::Phase::FadeOut:
            break;
        case SplashFade::Phase::Hold:
            // Apply runs on each tick and click while in Hold, so without this check the hold
            // interval would start again each time.
            if (!hold_.isActive()) hold_.start();
            break;
        case SplashFade::Phase::Done:
            Finish();
            break;
    }
}

void Splash::Finish() {
    // Stopping both timers first keeps them from calling Apply, and so Finish, again after
    // finished.
    tick_.stop();
    hold_.stop();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    close();
    emit finished();
}

QPixmap Splash::Artwork(const QString& version) {
    QPixmap pixmap(kWidth, kHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(0, 0, kWidth, kHeight);

    // Deep ink-blue ground with a soft light from the upper left.
    QLinearGradient ground(area.topLeft(), area.bottomRight());
    ground.setColorAt(0.0, QColor(0x1b, 0x27, 0x4a));
    ground.setColorAt(1.0, QColor(0x0d, 0x13, 0x26));
    p.fillRect(area, ground);
    QRadialGradient glow(QPointF(90, 40), 220);
    glow.setColorAt(0.0, QColor(0x4f, 0xd1, 0xc5, 70));
    glow.setColorAt(1.0, QColor(0x4f, 0xd1, 0xc5, 0));
    p.fillRect(area, glow);

    // The mark: three overlapping tiles, a frame with a layer laid over it.
    const QPointF origin(34, 42);
    const QColor tiles[] = {QColor(0x4f, 0xd1, 0xc5), QColor(0x5b, 0x8d, 0xef),
                            QColor(0xf2, 0xa6, 0x5a)};
    // Each tile sits 14 pixels down and right of the last, with tops at (34,42), (48,56) and
    // (62,70), each 48 pixels square. The first is opaque and the later two partly transparent, so
    // the overlaps show through.
    for (int i = 0; i < 3; ++i) {
        QColor fill = tiles[i];
        fill.setAlpha(i == 0 ? 255 : 210);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(origin + QPointF(i * 14, i * 14), QSizeF(48, 48)), 9, 9);
    }
    // A small play triangle on the front tile.
    QPainterPath play;
    // The front tile's top left is origin + (28,28), so adding half its 48-pixel size gives its
    // centre (86,94).
    const QPointF c = origin + QPointF(28 + 24, 28 + 24);
    play.moveTo(c + QPointF(-7, -9));
    play.lineTo(c + QPointF(10, 0));
    play.lineTo(c + QPointF(-7, 9));
    play.closeSubpath();
    p.setBrush(QColor(0x0d, 0x13, 0x26, 220));
    p.drawPath(play);

    // Name, tagline and version.
    QFont title = p.font();
    title.setPixelSize(40);
    title.setWeight(QFont::DemiBold);
    title.setLetterSpacing(QFont::PercentageSpacing, 104);
    p.setFont(title);
    p.setPen(QColor(0xf4, 0xf6, 0xfb));
    p.drawText(QRectF(136, 34, 270, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tessaly"));

    QFont tagline = p.font();
    tagline.setPixelSize(13);
    tagline.setWeight(QFont::Normal);
    tagline.setLetterSpacing(QFont::PercentageSpacing, 100);
    p.setFont(tagline);
    p.setPen(QColor(0xb8, 0xc2, 0xdc));
    p.drawText(QRectF(138, 84, 270, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Your watermark on every frame"));

    // An accent rule and the version at the foot.
    QLinearGradient rule(QPointF(138, 0), QPointF(400, 0));
    rule.setColorAt(0.0, tiles[0]);
    rule.setColorAt(0.5, tiles[1]);
    // The last stop repeats the third tile's colour with zero alpha, so the rule fades out at its
    // right end.
    rule.setColorAt(1.0, QColor(tiles[2].red(), tiles[2].green(), tiles[2].blue(), 0));
    p.fillRect(QRectF(138, 112, 262, 2), rule);

    QFont small = p.font();
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(QColor(0x8a, 0x96, 0xb4));
    p.drawText(QRectF(138, 122, 262, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Batch video watermarking"));
    // The version shares the footer rectangle with the left-aligned caption and is right-aligned
    // within it.
    p.drawText(QRectF(138, 122, 262, 18), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Version %1").arg(version));

    // A hairline border keeps the edge crisp on light desktops.
    p.setPen(QColor(255, 255, 255, 28));
    p.setBrush(Qt::NoBrush);
    // Insetting by half a pixel puts the one-pixel pen on pixel centres, so the edge is drawn
    // sharp rather than blended over two pixels.
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    return pixmap;
}
