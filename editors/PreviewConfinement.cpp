/*
 * Confine installs an application-wide event filter and, if the preview is visible, grabs the
 * mouse for it. Release removes the filter and drops any grab, and the destructor calls Release.
 * Pointer events on the preview are clamped, input to other widgets of its window is swallowed,
 * and input to other windows passes.
 */
#include "editors/PreviewConfinement.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

PreviewConfinement::PreviewConfinement(QWidget& preview) : preview_(preview) {}

PreviewConfinement::~PreviewConfinement() {
    Release();
}

void PreviewConfinement::Confine() {
    if (active_) return;
    active_ = true;
    qApp->installEventFilter(this);
    if (preview_.isVisible()) {
        // The grab is taken only when the preview is shown; otherwise only the filter acts.
        preview_.grabMouse();
        grabbing_ = true;
    }
}

void PreviewConfinement::Release() {
    if (!active_) return;
    active_ = false;
    qApp->removeEventFilter(this);
    LetGoOfPointer();
}

void PreviewConfinement::LetGoOfPointer() {
    if (!grabbing_) return;
    grabbing_ = false;
    preview_.releaseMouse();
}

bool PreviewConfinement::eventFilter(QObject* watched, QEvent* event) {
    if (!active_) return false;
    QWidget* window = preview_.window();
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool ours = widget && widget->window() == window;
    switch (event->type()) {
        case QEvent::WindowDeactivate:
            if (watched == window) LetGoOfPointer();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (watched == &preview_) return ClampPointer(event);
            // Elsewhere in the window, presses, releases and double clicks are eaten, but moves
            // pass through.
            return ours && event->type() != QEvent::MouseMove;
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::KeyRelease:
            return ours;
        case QEvent::ShortcutOverride:
            // Taken here, so that no shortcut of the window fires.
            if (!ours) return false;
            event->accept();
            return true;
        case QEvent::Shortcut:
            // The shortcut of any QAction is eaten, whether or not it belongs to this window.
            return qobject_cast<QAction*>(watched) != nullptr || ours;
        case QEvent::KeyPress:
            if (!ours) return false;
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && escape) escape();
            return true;
        default:
            return false;
    }
}

bool PreviewConfinement::ClampPointer(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF at = mouse->position();
    const QRectF inside(0, 0, preview_.width() - 1, preview_.height() - 1);
    // The re-sent event lies inside, so this returns false for it and it is delivered normally.
    // With a 481 x 361 preview, a move at (500, -3) becomes (480, 0), and the cursor is put there
    // only while grabbing.
    if (inside.contains(at)) return false;
    const QPointF clamped(std::clamp(at.x(), inside.left(), inside.right()),
                          std::clamp(at.y(), inside.top(), inside.bottom()));
    const QPoint global = preview_.mapToGlobal(clamped.toPoint());
    if (grabbing_) QCursor::setPos(global);
    QMouseEvent moved(mouse->type(), clamped, QPointF(global), mouse->button(), mouse->buttons(),
                      mouse->modifiers());
    QCoreApplication::sendEvent(&preview_, &moved);
    return true;
}
