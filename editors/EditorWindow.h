#pragma once
// What the three watermark editors share: the preview of the selected job's
// video with every layer drawn on it, playback at a chosen speed, the
// position slider, the keyframe timeline with its key and zoom buttons, and
// the list of all layers with delete, move up, move down and "Freeze
// others". Each editor adds its layer kind's controls in ControlsArea() and
// fills the hooks that load a layer or a key into them and handle the mouse
// on the preview.
//
// The editors edit the live layers in place: closing keeps every change.
// Everything runs on the user-interface thread and nothing here processes
// pending events in the middle of a handler.

#include <QDialog>
#include <QTimer>
#include <functional>

#include "editors/EditorSession.h"
#include "effects/WatermarkDocument.h"
#include "layers/WatermarkLayers.h"

class Decoder;
class WatermarkHistory;
class LayerListView;
class TrackSlider;
class PreviewDisplay;
class QComboBox;
class QLabel;
class QToolButton;
class QScrollArea;
class TimelineView;

class EditorWindow : public QDialog {
    Q_OBJECT
  public:
    // The preview speeds and their tick intervals; playback ticks every
    // 30 ms until one is chosen.
    static constexpr int kFirstTickMs = 30;
    static int TickForSpeedItem(int item);  // 33, 40, 42, 66, 125, 250 ms

    // Edits the layers of `document`, which says `changed` after every
    // finished change; the session, document and decoder must outlive it.
    EditorWindow(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                 LayerKind kind, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Shown for a job: opens its video in the decoder and resets the editor.
    // When the file cannot be opened or its first picture decoded, "Open
    // File Error!" is shown 500 ms later and the editor closes; false then.
    bool Activate(const QString& videoPath, int64_t duration);

    // Draws every enabled layer, last to first, on the decoder's picture at
    // the playhead's time into the session's PreviewFrame and shows it.
    // With TESSALY_TEST_PREVIEW_DIR set (the screenshot walk-through, which
    // compares the preview with the conversion's output), every picture
    // shown while not playing is also written there as
    // preview-<layer time in microseconds>.png.
    void RenderPreview();
    // Seeks the decoder to `time`; past the last decodable picture, steps
    // back from the end 10 ms at a time.
    void SeekPreview(int64_t time);

    void Play();
    void Pause();
    void Stop();
    bool Playing() const { return playTimer_.isActive(); }
    int TickInterval() const { return playTimer_.interval(); }
    // One playback step: the next picture, looping at the end.
    void PlayTick();

    // The layer list's selection and the current layer (-1: none).
    void SelectLayer(int index);
    void DeleteLayer();
    void MoveLayerUp();
    void MoveLayerDown();
    bool FreezeOthers() const { return frozen_; }
    void SetFreezeOthers(bool frozen);

    // Whether `index` may react to the mouse on the preview: with "Freeze
    // others" on only the current layer does.
    bool MayPick(int index) const { return !frozen_ || index == session_.CurrentLayerIndex; }

    // The current layer when it is of this editor's kind.
    TLayer* EditedLayer() const;

    EditorSession& Session() const { return session_; }
    WatermarkLayers& Layers() const { return layers_; }
    TimelineView* Timeline() const { return timeline_; }
    PreviewDisplay* Display() const { return display_; }
    LayerListView* List() const { return list_; }
    TrackSlider* Slider() const { return slider_; }
    QLabel* PositionLabel() const { return positionLabel_; }

    // Undo and redo, shared by the editors; each finished change is recorded.
    void SetHistory(WatermarkHistory* history) { history_ = history; }
    void Undo();
    void Redo();

    // How messages are shown; tests record them instead.
    std::function<void(QWidget* parent, const QString& text, const QString& caption)> message;

  signals:
    // The layers, their order or their keys changed (undo takes a snapshot).
    void changeFinished();

  protected:
    // Where the kind's own controls go.
    QWidget* ControlsArea() const { return controls_; }
    // The kind's resets at activation, run with ControlsLoading set.
    virtual void ResetControls() {}
    // Loads the current layer, or one of its keys, into the controls; run
    // with ControlsLoading set.
    virtual void LoadLayer(TLayer&) {}
    virtual void LoadKey(TLayer&, int) {}
    // After `ADD_KEY`, the key it made (all of it, unless the kind says less).
    virtual void LoadAddedKey(TLayer& layer, int key) { LoadKey(layer, key); }
    // A press on the timeline's ruler reloads the current layer, unless the
    // kind keeps its controls.
    virtual void RulerPressed() { ReloadCurrentLayer(); }
    // The mouse on the preview, in frame pixels.
    virtual void PreviewPressed(QPointF, Qt::MouseButton, Qt::KeyboardModifiers) {}
    virtual void PreviewMoved(QPointF, Qt::MouseButtons, Qt::KeyboardModifiers) {}
    // A release ends a drag (and records it when something was dragged).
    virtual void PreviewReleased(QPointF, Qt::MouseButton);

    // A drag step on the preview to frame point `p` for a layer placed at
    // (posX, posY) percent: the layer moves by the mouse's movement since
    // the last step (rounded to whole frame pixels); with Shift only along
    // the larger movement since the drag began with Shift (equal ones move
    // y). Not clamped. Nothing without a preview picture.
    // Returns the step taken (see StepDrag).
    struct DragStep {
        int dx = 0, dy = 0;
        bool alongX = true, alongY = true;
    };
    DragStep DragPosition(double& posX, double& posY, QPointF p, Qt::KeyboardModifiers mods);
    // A drag step alone: the mouse's movement since the last step in whole
    // frame pixels and the axes it moves along (both without Shift);
    // `LastMousePos` moves to `p`.
    DragStep StepDrag(QPointF p, Qt::KeyboardModifiers mods);
    // A value slider dragged by its thumb: the press holds it, each move
    // shifts it by the pointer's movement while it stays within
    // 0..maxOffset and then calls `dragged` with that movement (only while
    // there are layers), the release records the change.
    void ConnectValueSlider(TrackSlider* slider, int maxOffset,
                            std::function<void(int dx)> dragged);

    // Whether a template still holds one more layer; when not, says so.
    bool RoomForLayer();
    // Runs `load` with ControlsLoading set.
    void Loading(const std::function<void()>& load);
    // Reloads the current layer into the controls when it is of our kind.
    void ReloadCurrentLayer();
    // Pauses playback for a seek until the mouse is released.
    void PauseForSeek();
    void ShowFrameTime();
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildWindow();
    // A finished change is recorded; one that makes the watermark larger
    // than a template may be is taken back, with a message.
    void RecordChange();
    void OnSeekRequested(int64_t time);
    void OnReleased(bool keysChanged);
    // After undo or redo replaced the layers.
    void ShowRestoredLayers();
    void OnListRowChanged(int row);
    void OnSliderPressed(int screenX);
    void OnSliderMoved(int screenX);
    void OnSliderReleased();
    void ShowScale();
    void ApplyKeyButtons();
    void ShowOpenError();
    void WritePreviewForTests(int64_t time) const;

    EditorSession& session_;
    WatermarkDocument& document_;
    WatermarkLayers& layers_;
    Decoder& decoder_;
    LayerKind kind_;
    WatermarkHistory* history_ = nullptr;
    bool frozen_ = false;
    int rotation_ = 0;    // the video's display rotation
    QString previewDir_;  // TESSALY_TEST_PREVIEW_DIR

    PreviewDisplay* display_ = nullptr;
    QWidget* controls_ = nullptr;
    TimelineView* timeline_ = nullptr;
    QScrollArea* timelineBox_ = nullptr;
    LayerListView* list_ = nullptr;
    TrackSlider* slider_ = nullptr;
    QLabel* positionLabel_ = nullptr;  // the shown picture's time
    QLabel* durationLabel_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    QComboBox* speedBox_ = nullptr;
    QToolButton* addKey_ = nullptr;
    QToolButton* delKey_ = nullptr;
    QToolButton* nextKey_ = nullptr;
    QToolButton* prevKey_ = nullptr;
    QToolButton* minutesButton_ = nullptr;  // shown in the minutes scale
    QToolButton* secondsButton_ = nullptr;  // shown in the seconds scale
    QToolButton* freezeOff_ = nullptr;
    QToolButton* freezeOn_ = nullptr;

    QTimer playTimer_;
    QTimer stopTimer_;       // 600 ms after Stop: the play button again
    QTimer openErrorTimer_;  // 500 ms after a failed open: the message
};
