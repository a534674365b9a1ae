/*
 * Holds the run's tray state (progress picture, hint, paused and shown flags) and draws the ring
 * pictures itself, copying that state onto a QSystemTrayIcon only when the desktop has a tray.
 * Menu actions and double clicks become signals. The pause item picks its signal from the flag
 * that only SetPaused changes, so the owner must call SetPaused after acting on either signal, or
 * the caption and the next choice go stale.
 */
#include "conversion/ui/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <algorithm>

namespace {

const QColor kTrack(0x3a, 0x41, 0x4d);
const QColor kFill(0x2f, 0x9b, 0xff);
const QColor kDone(0x3c, 0xc4, 0x7c);

}  // namespace

// menu_ owns the menu, which has no Qt parent; the tray icon only borrows it as its context menu.
TrayIcon::TrayIcon(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    open_ = menu_->addAction(QStringLiteral("Open Window"));
    pause_ = menu_->addAction(QStringLiteral("Pause"));
    menu_->addSeparator();
    exit_ = menu_->addAction(QStringLiteral("Exit"));
    connect(open_, &QAction::triggered, this, &TrayIcon::openWindowRequested);
    connect(pause_, &QAction::triggered, this, [this] {
        if (paused_)
            emit resumeRequested();
        else
            emit pauseRequested();
    });
    connect(exit_, &QAction::triggered, this, &TrayIcon::exitRequested);

    // Without a tray, icon_ stays null, and the methods below still record their state before
    // returning early.
    if (Available()) {
        icon_ = new QSystemTrayIcon(PictureIcon(0), this);
        icon_->setContextMenu(menu_.get());
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick) DoubleClick();
                });
    }
}

// Defined here, where QMenu is a complete type, so the unique_ptr can delete it.
TrayIcon::~TrayIcon() = default;

bool TrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QImage TrayIcon::Picture(int index, int size) {
    index = std::clamp(index, 0, kPictureCount - 1);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal pen = size * 0.16;
    // Inset by half the pen width so the stroke stays inside the image; at 16 pixels the pen is
    // 2.56 wide.
    const QRectF ring = QRectF(0, 0, size, size).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(kTrack, pen));
    p.drawEllipse(ring);
    const QColor fill = index == kPictureCount - 1 ? kDone : kFill;
    if (index > 0) {
        // Clockwise from twelve o'clock, one tenth per picture.
        p.setPen(QPen(fill, pen, Qt::SolidLine, Qt::FlatCap));
        // Angles are in sixteenths of a degree: the arc starts at 90 degrees, and a negative span
        // runs clockwise, so picture 5 covers 180 degrees and picture 10 all 360.
        p.drawArc(ring, 90 * 16, -index * 36 * 16);
    }
    // The centre dot says "working" at a glance, also at 16 pixels.
    const qreal dot = size * 0.28;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF((size - dot) / 2, (size - dot) / 2, dot, dot));
    return image;
}

QIcon TrayIcon::PictureIcon(int index) {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(Picture(index, size)));
    return icon;
}

void TrayIcon::SetProgress(int picture, const QString& hint) {
    picture = std::clamp(picture, 0, kPictureCount - 1);
    // The icon is rebuilt only for a new picture, since each PictureIcon renders six sizes; the
    // hint is applied every time.
    const bool newPicture = picture != picture_;
    picture_ = picture;
    hint_ = hint;
    if (!icon_) return;
    if (newPicture) icon_->setIcon(PictureIcon(picture_));
    icon_->setToolTip(hint_);
}

void TrayIcon::SetPaused(bool paused) {
    paused_ = paused;
    pause_->setText(PauseCaption());
}

QString TrayIcon::PauseCaption() const {
    return paused_ ? QStringLiteral("Resume") : QStringLiteral("Pause");
}

void TrayIcon::Show() {
    shown_ = true;
    if (!icon_) return;
    icon_->setIcon(PictureIcon(picture_));
    icon_->setToolTip(hint_);
    icon_->show();
}

void TrayIcon::Hide() {
    shown_ = false;
    if (icon_) icon_->hide();
}

void TrayIcon::DoubleClick() {
    emit openWindowRequested();
}
