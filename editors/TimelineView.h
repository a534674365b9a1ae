#pragma once
// The keyframe timeline of an editor: the time ruler, the playhead and the
// keys of the layer being edited, inside a horizontally scrolling box.
//
// The view works on the shared editor session and on the layers directly
// (keys through the layers' kind-free interface); what needs the rest of
// the editor (loading a key into the controls, seeking the preview, pausing
// playback) goes out as signals, emitted synchronously in the order the
// editor must act on them.

#include <QScrollArea>
#include <QWidget>

#include "editors/EditorSession.h"
#include "layers/WatermarkLayers.h"

class TimelineView : public QWidget {
    Q_OBJECT
  public:
    TimelineView(EditorSession& session, WatermarkLayers& layers, LayerKind kind,
                 QWidget* parent = nullptr);

    // The timeline's bookkeeping after any change of playhead, zoom, keys or
    // current layer: the width for the scale, the current layer's keys
    // sorted, the key under the playhead selected and the key buttons
    // enabled (`keyButtonsChanged`); then a repaint. Nothing while the app
    // closes or without a duration.
    void Refresh();
    const KeyButtons& Buttons() const { return buttons_; }

    // The current layer when it is of this editor's kind, else null.
    TLayer* EditedLayer() const;

    // Key buttons. AddKey stores the current state at the playhead's time;
    // DeleteKey removes the selected key; StepToKey presses key `key` as a
    // click on its marker would (NEXT_KEY and PRV_KEY).
    void AddKey();
    void DeleteKey();
    void StepToKey(int key);

    // The zoom, shared by the editors: the playhead keeps its time.
    void SetScale(TimelineScale scale);
    // Brings a playhead that left the view back into it.
    void AutoScroll();

  signals:
    void keyButtonsChanged(const KeyButtons& buttons);
    // Load key `key` of the current layer into the controls (the editor sets
    // ControlsLoading around it); `added` when `ADD_KEY` has just made it.
    void keyLoadRequested(int key, bool added);
    // A press on the ruler: reload the current layer into the controls.
    void rulerPressed();
    // Show the picture at `time` (pausing playback until the release).
    void seekRequested(int64_t time);
    // The mouse was released: playback paused by a seek resumes; keysChanged
    // when the gesture moved, snapped or copied a key.
    void released(bool keysChanged);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class Grip { None, Playhead, Key };

    Grip GripAt(QPoint p) const;
    int KeyAt(QPoint p) const;  // last to first; -1 none
    void Press(QPoint p, Grip grip, bool shift);
    void Drag(QPoint p);
    void Release();
    void SeekIfInside(int x);
    void ShowGrip(Grip grip);
    QScrollArea* Box() const;

    EditorSession& session_;
    WatermarkLayers& layers_;
    LayerKind kind_;
    KeyButtons buttons_;
    Grip grip_ = Grip::None;       // the cursor shown: it decides the drag
    bool keyCopyPending_ = false;  // pressed with Shift: the first key step copies
    bool keysChanged_ = false;     // by the gesture under way
};

// The scrolling box around the timeline, 896 px wide.
QScrollArea* MakeTimelineBox(TimelineView* view, QWidget* parent);
