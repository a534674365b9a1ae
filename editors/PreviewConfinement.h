#pragma once
// Holds the pointer and the keyboard to an editor's preview while a shape
// is drawn on it. The pointer is grabbed by the preview and clamped to it:
// a pointer event outside it arrives at the nearest point of its edge and
// the cursor is put there. Every other control of the preview's window
// ignores the mouse, the keyboard and shortcuts meanwhile, so nothing can
// add a key, move a layer or undo under the shape being drawn; Esc goes to
// `escape` instead. Losing the focus lets go of the pointer (the other
// controls stay inert); Release ends it all.
//
// Synthetic pointers (xdotool, the tests) work as a hand does: the grab and
// the clamp act on the events, not on the device.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class PreviewConfinement : public QObject {
    Q_OBJECT
  public:
    // The preview must outlive it.
    explicit PreviewConfinement(QWidget& preview);
    ~PreviewConfinement() override;

    void Confine();
    void Release();
    bool Active() const { return active_; }
    // Whether the preview holds the pointer now (not after a focus loss).
    bool Grabbing() const { return grabbing_; }

    std::function<void()> escape;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ClampPointer(QEvent* event);
    void LetGoOfPointer();

    QWidget& preview_;
    bool active_ = false;
    bool grabbing_ = false;
};
