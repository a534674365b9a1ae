/*
 * Builds the dialog shared by the three watermark editors and drives it: the decoder's picture at
 * the playhead, with every enabled layer drawn on it, is shown in the preview, while the position
 * slider, the timeline and the playback timer move the decoder and the session's playhead
 * together. The session holds state that all the handlers share: the current layer index, the
 * playhead, the drag flags and ControlsLoading, which is set while values are pushed into
 * controls. Every finished edit emits changeFinished, which RecordChange turns into an undo
 * snapshot and a document notification. Activate must run before playback, seeks or rendering,
 * because it opens the decoder and resets the playhead.
 */
#include "editors/EditorWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "conversion/RunProgress.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/LayerListView.h"
#include "editors/PreviewDisplay.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "editors/WatermarkHistory.h"
#include "layers/Geometry.h"
#include "media/Decoder.h"
#include "media/SeekBack.h"
#include "media/UprightFrame.h"

namespace {

// After Stop has rewound, the play button is shown and raised again after this many milliseconds.
constexpr int kStopButtonDelayMs = 600;
// A failed open shows its message only after this many milliseconds, so Activate can return first.
constexpr int kOpenErrorDelayMs = 500;

// The combo box's items, in the same order as the tick intervals below, so an item's index selects
// its interval.
const char* const kSpeedItems[] = {"30 fps/s", "25 fps/s", "24 fps/s",
                                   "15 fps/s", "8 fps/s",  "4 fps/s"};
// Milliseconds between playback ticks, one for each speed item; for example, item 1 ("25 fps/s")
// ticks every 40 ms.
constexpr int kSpeedTicks[] = {33, 40, 42, 66, 125, 250};

// A text-only tool button with an object name, its text and an optional tooltip, owned by
// `parent`.
QToolButton* MakeButton(const char* name, const QString& text, QWidget* parent,
                        const QString& hint = {}) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

}  // namespace

// An index outside the table, such as the -1 a combo box reports when it has no selection, falls
// back to the first tick of 30 ms.
int EditorWindow::TickForSpeedItem(int item) {
    if (item < 0 || item >= static_cast<int>(std::size(kSpeedTicks))) return kFirstTickMs;
    return kSpeedTicks[item];
}

// Takes the layers from the document once, so layers_ stays tied to that document's list for the
// dialog's lifetime.
EditorWindow::EditorWindow(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                           LayerKind kind, QWidget* parent)
    : QDialog(parent),
      session_(session),
      document_(document),
      layers_(document.Layers()),
      decoder_(decoder),
      kind_(kind),
      previewDir_(qEnvironmentVariable("TESSALY_TEST_PREVIEW_DIR")) {
    // By default messages are Qt's information boxes; tests replace this callable to record them
    // instead.
    message = [](QWidget* parent, const QString& text, const QString& caption) {
        QMessageBox::information(parent, caption, text);
    };
    setModal(true);
    playTimer_.setInterval(kFirstTickMs);
    connect(&playTimer_, &QTimer::timeout, this, &EditorWindow::PlayTick);
    stopTimer_.setSingleShot(true);
    stopTimer_.setInterval(kStopButtonDelayMs);
    // Fires once, 600 ms after a successful Stop, and shows the play button again in place of
    // pause.
    connect(&stopTimer_, &QTimer::timeout, this, [this] {
        playButton_->show();
        pauseButton_->hide();
        playButton_->raise();
    });
    openErrorTimer_.setSingleShot(true);
    openErrorTimer_.setInterval(kOpenErrorDelayMs);
    connect(&openErrorTimer_, &QTimer::timeout, this, &EditorWindow::ShowOpenError);
    // Every finished change, whether from the list, the keys or a slider release, ends in
    // RecordChange.
    connect(this, &EditorWindow::changeFinished, this, &EditorWindow::RecordChange);
    BuildWindow();
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::BuildWindow() {
    auto* root = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QMenu* edit = menus->addMenu(tr("&Edit"));
    QAction* undo = edit->addAction(tr("Undo"), this, &EditorWindow::Undo);
    undo->setObjectName("Undo");
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = edit->addAction(tr("Redo"), this, &EditorWindow::Redo);
    redo->setObjectName("Redo");
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    // Whether undo and redo are enabled is worked out each time the menu opens, because a history
    // may be absent or may change between openings.
    connect(edit, &QMenu::aboutToShow, this, [this, undo, redo] {
        undo->setEnabled(history_ && history_->CanUndo());
        redo->setEnabled(history_ && history_->CanRedo());
    });
    root->setMenuBar(menus);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    display_ = new PreviewDisplay(this);
    // The object name depends on the editor's kind, so each editor's preview can be told apart by
    // name.
    display_->setObjectName(kind_ == LayerKind::Text    ? "TEXT_DISPLAY"
                            : kind_ == LayerKind::Image ? "IMAGE_DISPLAY"
                                                        : "SIGN_DISPLAY");
    top->addWidget(display_, 0, Qt::AlignTop);
    connect(
        display_, &PreviewDisplay::pressed, this,
        [this](QPointF p, Qt::MouseButton b, Qt::KeyboardModifiers m) { PreviewPressed(p, b, m); });
    connect(
        display_, &PreviewDisplay::moved, this,
        [this](QPointF p, Qt::MouseButtons b, Qt::KeyboardModifiers m) { PreviewMoved(p, b, m); });
    connect(display_, &PreviewDisplay::released, this,
            [this](QPointF p, Qt::MouseButton b) { PreviewReleased(p, b); });

    controls_ = new QWidget(this);
    controls_->setObjectName("controls");
    controls_->setMinimumWidth(330);
    top->addWidget(controls_, 1);

    auto* listColumn = new QVBoxLayout;
    top->addLayout(listColumn);
    list_ = new LayerListView(layers_, kind_, this);
    list_->setFixedWidth(230);
    list_->hide();  // until the editor has found a layer
    listColumn->addWidget(list_, 1);
    connect(list_, &QListWidget::currentRowChanged, this, &EditorWindow::OnListRowChanged);
    connect(list_, &LayerListView::enabledToggled, this, [this] {
        RenderPreview();
        emit changeFinished();
    });
    auto* order = new QHBoxLayout;
    listColumn->addLayout(order);
    QToolButton* remove = MakeButton("SpeedButton2", tr("Delete"), this, tr("Delete"));
    QToolButton* up = MakeButton("SpeedButton3", tr("Move up"), this, tr("Move up"));
    QToolButton* down = MakeButton("SpeedButton4", tr("Move down"), this, tr("Move down"));
    freezeOff_ = MakeButton("lock_1", tr("Freeze others"), this, tr("Freeze others"));
    // "Freeze others" is two buttons and only one of them is visible at a time: freezeOn_ stays
    // checked and hidden until SetFreezeOthers(true) swaps them.
    freezeOn_ = MakeButton("lock_2", tr("Frozen"), this, tr("Freeze others"));
    freezeOn_->setCheckable(true);
    freezeOn_->setChecked(true);
    freezeOn_->hide();
    for (QToolButton* b : {remove, up, down, freezeOff_, freezeOn_}) order->addWidget(b);
    connect(remove, &QToolButton::clicked, this, &EditorWindow::DeleteLayer);
    connect(up, &QToolButton::clicked, this, &EditorWindow::MoveLayerUp);
    connect(down, &QToolButton::clicked, this, &EditorWindow::MoveLayerDown);
    connect(freezeOff_, &QToolButton::clicked, this, [this] { SetFreezeOthers(true); });
    connect(freezeOn_, &QToolButton::clicked, this, [this] { SetFreezeOthers(false); });

    auto* playback = new QHBoxLayout;
    root->addLayout(playback);
    playButton_ = MakeButton("Play_Button", tr("Play"), this);
    pauseButton_ = MakeButton("Pause_Button", tr("Pause"), this);
    stopButton_ = MakeButton("Stop_Button", tr("Stop"), this);
    pauseButton_->hide();
    connect(playButton_, &QToolButton::clicked, this, &EditorWindow::Play);
    connect(pauseButton_, &QToolButton::clicked, this, &EditorWindow::Pause);
    connect(stopButton_, &QToolButton::clicked, this, &EditorWindow::Stop);
    slider_ = new TrackSlider(kSliderTrack, this);
    slider_->setObjectName("JD_Button");
    connect(slider_, &TrackSlider::thumbPressed, this, &EditorWindow::OnSliderPressed);
    connect(slider_, &TrackSlider::thumbMoved, this, &EditorWindow::OnSliderMoved);
    connect(slider_, &TrackSlider::thumbReleased, this, &EditorWindow::OnSliderReleased);
    positionLabel_ = new QLabel(QStringLiteral("00:00:00"), this);
    positionLabel_->setObjectName("Label10");
    durationLabel_ = new QLabel(QStringLiteral("00:00:00"), this);
    durationLabel_->setObjectName("Label12");
    speedBox_ = new QComboBox(this);
    speedBox_->setObjectName("speed_box");
    for (const char* item : kSpeedItems) speedBox_->addItem(QLatin1String(item));
    // Changing the speed only changes the interval, which an active timer keeps using from its
    // next tick.
    connect(speedBox_, &QComboBox::currentIndexChanged, this,
            [this](int item) { playTimer_.setInterval(TickForSpeedItem(item)); });
    playback->addWidget(playButton_);
    playback->addWidget(pauseButton_);
    playback->addWidget(stopButton_);
    playback->addWidget(slider_);
    playback->addWidget(positionLabel_);
    playback->addWidget(new QLabel(QStringLiteral("/"), this));
    playback->addWidget(durationLabel_);
    playback->addStretch(1);
    playback->addWidget(new QLabel(tr("Preview Speed:"), this));
    playback->addWidget(speedBox_);

    auto* keys = new QHBoxLayout;
    root->addLayout(keys);
    addKey_ = MakeButton("ADD_KEY", tr("Add key"), this, tr("Add a key at the playhead"));
    delKey_ = MakeButton("DEL_KEY", tr("Delete key"), this, tr("Delete the key at the playhead"));
    prevKey_ = MakeButton("PRV_KEY", tr("Previous key"), this);
    nextKey_ = MakeButton("NEXT_KEY", tr("Next key"), this);
    minutesButton_ = MakeButton("Min_BUTTON", tr("Minutes"), this, tr("Show seconds"));
    secondsButton_ = MakeButton("SEC_button", tr("Seconds"), this, tr("Show minutes"));
    for (QToolButton* b : {addKey_, delKey_, prevKey_, nextKey_, minutesButton_, secondsButton_})
        keys->addWidget(b);
    keys->addWidget(
        new QLabel(tr("You can press 'Shift' and drag key point to copy the key."), this));
    keys->addStretch(1);
    // The key buttons start disabled; ApplyKeyButtons sets them from the timeline's state once it
    // reports keyButtonsChanged.
    delKey_->setEnabled(false);
    prevKey_->setEnabled(false);
    nextKey_->setEnabled(false);

    timeline_ = new TimelineView(session_, layers_, kind_);
    timelineBox_ = MakeTimelineBox(timeline_, this);
    root->addWidget(timelineBox_);
    connect(timeline_, &TimelineView::keyButtonsChanged, this, &EditorWindow::ApplyKeyButtons);
    // A key is loaded inside Loading so that controls reacting to the new values do not write them
    // back into the layer.
    connect(timeline_, &TimelineView::keyLoadRequested, this, [this](int key, bool added) {
        TLayer* layer = EditedLayer();
        if (!layer) return;
        Loading([&] {
            if (added)
                LoadAddedKey(*layer, key);
            else
                LoadKey(*layer, key);
        });
    });
    connect(timeline_, &TimelineView::rulerPressed, this, [this] { RulerPressed(); });
    connect(timeline_, &TimelineView::seekRequested, this, &EditorWindow::OnSeekRequested);
    connect(timeline_, &TimelineView::released, this, &EditorWindow::OnReleased);

    // Nothing happens without an edited layer of this kind; otherwise the key is added at the
    // playhead, the preview is redrawn and the change is recorded.
    connect(addKey_, &QToolButton::clicked, this, [this] {
        if (!EditedLayer()) return;
        timeline_->AddKey();
        RenderPreview();
        emit changeFinished();
    });
    connect(delKey_, &QToolButton::clicked, this, [this] {
        if (!EditedLayer()) return;
        timeline_->DeleteKey();
        RenderPreview();
        emit changeFinished();
    });
    // Stepping uses the timeline's selected key plus or minus one; the timeline decides what an
    // index out of range does.
    connect(nextKey_, &QToolButton::clicked, this,
            [this] { timeline_->StepToKey(timeline_->Buttons().selectedKey + 1); });
    connect(prevKey_, &QToolButton::clicked, this,
            [this] { timeline_->StepToKey(timeline_->Buttons().selectedKey - 1); });
    // The button visible in the minutes scale switches to seconds and the other one switches back,
    // so each click flips the zoom and ShowScale swaps the buttons.
    connect(minutesButton_, &QToolButton::clicked, this, [this] {
        timeline_->SetScale(TimelineScale::Seconds);
        ShowScale();
    });
    connect(secondsButton_, &QToolButton::clicked, this, [this] {
        timeline_->SetScale(TimelineScale::Minutes);
        ShowScale();
    });
    ShowScale();
}

TLayer* EditorWindow::EditedLayer() const {
    return timeline_->EditedLayer();
}

// The earlier flag is restored rather than cleared, so a Loading nested inside another one leaves
// ControlsLoading set until the outer one ends.
void EditorWindow::Loading(const std::function<void()>& load) {
    const bool was = session_.ControlsLoading;
    session_.ControlsLoading = true;
    load();
    session_.ControlsLoading = was;
}

// Nothing is opened while the application is closing. Controls are reset under Loading before the
// decoder is touched, so a failed open still leaves them reset.
bool EditorWindow::Activate(const QString& videoPath, int64_t duration) {
    if (session_.AppClosing) return false;
    Loading([&] {
        slider_->SetOffset(0);
        ResetControls();
    });
    playButton_->show();
    pauseButton_->hide();
    ShowScale();

    // The duration is stored before opening, so the session's geometry and the slider arithmetic
    // already use it.
    session_.VideoDuration = duration;
    // On failure the decoder is closed and the message is postponed by the timer, so the caller
    // receives false before the dialog closes.
    if (!decoder_.Open(videoPath) || !decoder_.Seek(0)) {
        decoder_.Close();
        openErrorTimer_.start();
        return false;
    }
    // The display rotation is kept so that RenderPreview turns each picture upright.
    rotation_ = decoder_.Video().rotation;
    session_.PlayheadX = kTimelineMargin;
    session_.PlayheadTime = 0;
    session_.PlaceHandle();
    timelineBox_->horizontalScrollBar()->setValue(0);
    timeline_->Refresh();
    ShowFrameTime();
    durationLabel_->setText(FormatRunTime(duration));

    list_->Refill();
    // With layers present, the list is shown and SelectLayer(0) makes the first row current, which
    // loads it through OnListRowChanged; with none, no layer is current.
    if (layers_.Count() > 0) {
        list_->show();
        session_.CurrentLayerIndex = layers_.Count() - 1;
        list_->setFocus();
        SelectLayer(0);
    } else {
        session_.CurrentLayerIndex = -1;
    }
    RenderPreview();
    return true;
}

void EditorWindow::ShowOpenError() {
    message(this, QStringLiteral("Open File Error!"), windowTitle());
    close();
}

void EditorWindow::RenderPreview() {
    if (session_.AppClosing) return;
    // Turned upright as the conversion turns it, so the layers land where
    // they will in the output. The picture is ours alone: drawing on it
    // copies nothing.
    session_.PreviewFrame = UprightFrame(decoder_.CopyFrame(), rotation_);
    if (session_.PreviewFrame.isNull()) return;
    const int64_t time = session_.PlayheadLayerTime();
    // Layers are drawn from the last index to the first, so layer 0 is painted last and ends up on
    // top.
    for (int i = layers_.Count() - 1; i >= 0; --i) {
        TLayer& layer = layers_.At(i);
        if (layer.Enabled) layer.Render(session_.PreviewFrame, 0, time);
    }
    display_->Show(session_.PreviewFrame);
    // Test pictures are written only while not playing, so one file is written per still position
    // rather than one per tick.
    if (!previewDir_.isEmpty() && !Playing()) WritePreviewForTests(time);
}

void EditorWindow::WritePreviewForTests(int64_t time) const {
    // Whole or not at all: the reader waits for the name to appear.
    QSaveFile file(QDir(previewDir_).filePath(QStringLiteral("preview-%1.png").arg(time)));
    // The file is committed only when both opening and PNG encoding succeed; an uncommitted
    // QSaveFile is discarded, so no partial file ever appears under the final name.
    if (file.open(QIODevice::WriteOnly) && session_.PreviewFrame.save(&file, "PNG")) file.commit();
}

void EditorWindow::SeekPreview(int64_t time) {
    // A successful seek ends here; otherwise StepBackFromEnd retries through the same decoder seek
    // from the duration downwards.
    if (decoder_.Seek(time)) return;
    StepBackFromEnd(session_.VideoDuration, [this](int64_t t) { return decoder_.Seek(t); });
}

void EditorWindow::ShowFrameTime() {
    positionLabel_->setText(FormatRunTime(decoder_.FrameTime()));
}

void EditorWindow::Play() {
    playTimer_.start();
    playButton_->hide();
    pauseButton_->show();
}

void EditorWindow::Pause() {
    playTimer_.stop();
    playButton_->show();
    pauseButton_->hide();
}

// The slider and buttons are reset even when the decoder is closed or cannot seek to 0; only then
// does Stop return before moving the playhead.
void EditorWindow::Stop() {
    slider_->SetOffset(0);
    playTimer_.stop();
    playButton_->show();
    pauseButton_->hide();
    if (!decoder_.IsOpen() || !decoder_.Seek(0)) return;
    stopTimer_.start();
    // The playhead goes back to the timeline's left margin, which stands for time 0, and the
    // timeline scrolls to its start.
    session_.PlayheadX = kTimelineMargin;
    session_.PlayheadTime = 0;
    session_.PlaceHandle();
    timelineBox_->horizontalScrollBar()->setValue(0);
    timeline_->Refresh();
    ShowFrameTime();
    RenderPreview();
}

// Called by playTimer_ at the chosen speed; it does nothing until a file is open.
void EditorWindow::PlayTick() {
    if (!decoder_.IsOpen()) return;
    // At the end the preview starts again from the beginning; a file that
    // gives no picture even then ends playback rather than spinning.
    if (!decoder_.DecodeNextFrame()) {
        if (!decoder_.Rewind() || !decoder_.DecodeNextFrame()) {
            Pause();
            return;
        }
    }
    // During a drag the picture still advances, but the slider, playhead and preview are left to
    // the drag's handlers so the two do not fight.
    if (session_.MouseDragging) return;
    const int64_t t = decoder_.FrameTime();
    // The slider, the playhead and the label all follow the decoded frame's time rather than an
    // accumulated tick count.
    slider_->SetOffset(SliderOffsetForTime(t, session_.VideoDuration));
    session_.PlacePlayheadAtFrame(t);
    timeline_->AutoScroll();
    timeline_->Refresh();
    ShowFrameTime();
    RenderPreview();
}

// Playback is stopped only if it was running, and ResumeAfterDrag records that it should restart
// when the mouse is released.
void EditorWindow::PauseForSeek() {
    if (!playTimer_.isActive()) return;
    playTimer_.stop();
    session_.ResumeAfterDrag = true;
}

void EditorWindow::OnSeekRequested(int64_t time) {
    PauseForSeek();
    SeekPreview(time);
    RenderPreview();
    // The slider is set from the decoder's actual frame time, which can differ from `time` when
    // SeekPreview had to step back from the end.
    slider_->SetOffset(SliderOffsetForTime(decoder_.FrameTime(), session_.VideoDuration));
    ShowFrameTime();
}

// Playback resumes if a seek paused it; the change is recorded only when the drag moved keys.
void EditorWindow::OnReleased(bool keysChanged) {
    if (session_.ResumeAfterDrag) {
        playTimer_.start();
        session_.ResumeAfterDrag = false;
    }
    if (keysChanged) emit changeFinished();
}

void EditorWindow::RecordChange() {
    // With no history, every change is simply announced; with one, it is announced only if Record
    // accepts the snapshot.
    if (!history_ || history_->Record(layers_)) {
        document_.NotifyChanged();
        return;
    }
    // A refused snapshot is taken back at once, and ShowRestoredLayers then brings the list,
    // selection and preview in line with the restored layers.
    history_->Revert(layers_);
    ShowRestoredLayers();
    message(this,
            QStringLiteral("The watermark would be too large to save as a template: the change "
                           "was taken back."),
            windowTitle());
}

// Callers test this before adding a layer; at kMaxTemplateLayers or more it shows the limit and
// answers false.
bool EditorWindow::RoomForLayer() {
    if (layers_.Count() < kMaxTemplateLayers) return true;
    message(this, QStringLiteral("A watermark holds at most %1 layers.").arg(kMaxTemplateLayers),
            windowTitle());
    return false;
}

void EditorWindow::Undo() {
    // Ignored while a mouse button is held on a timeline, slider or preview, and when there is no
    // history or nothing left to undo.
    if (session_.MouseDragging || !history_ || !history_->CanUndo()) return;
    QString error;
    if (!history_->Undo(layers_, &error)) {
        message(this, QStringLiteral("This step cannot be undone: ") + error, windowTitle());
        return;
    }
    ShowRestoredLayers();
}

void EditorWindow::Redo() {
    if (session_.MouseDragging || !history_ || !history_->CanRedo()) return;
    QString error;
    // A failed redo leaves the layers to the history and only reports its error text; the list is
    // not refreshed.
    if (!history_->Redo(layers_, &error)) {
        message(this, QStringLiteral("This step cannot be redone: ") + error, windowTitle());
        return;
    }
    ShowRestoredLayers();
}

void EditorWindow::ShowRestoredLayers() {
    // The same place in the list where it still exists, else the top layer.
    const int current =
        layers_.IsEmpty() ? -1 : std::clamp(session_.CurrentLayerIndex, 0, layers_.Count() - 1);
    list_->Refill();
    list_->setVisible(layers_.Count() > 0);
    session_.CurrentLayerIndex = current;
    if (current >= 0) {
        // SelectLayer reloads the timeline through the list's row change, so Refresh is called
        // directly only when nothing can be selected.
        SelectLayer(current);
    } else {
        timeline_->Refresh();
    }
    RenderPreview();
    document_.NotifyChanged();
}

void EditorWindow::OnSliderPressed(int screenX) {
    session_.MouseDragging = true;
    session_.LastMousePos = QPoint(screenX, 0);
}

// Each move shifts the thumb by the pointer's movement since the last event, held to
// 0..kSliderTrack-1, and then seeks to the time for the new offset.
void EditorWindow::OnSliderMoved(int screenX) {
    if (!session_.MouseDragging) return;
    slider_->SetOffset(
        DraggedOffset(slider_->Offset(), screenX - session_.LastMousePos.x(), kSliderTrack - 1));
    session_.LastMousePos.setX(screenX);
    PauseForSeek();
    SeekPreview(SliderTimeForOffset(slider_->Offset(), session_.VideoDuration));
    // The playhead is placed at the frame the decoder actually reached, which can lie before the
    // slider's time near the end.
    session_.PlacePlayheadAtFrame(decoder_.FrameTime());
    timeline_->AutoScroll();
    timeline_->Refresh();
    ShowFrameTime();
    RenderPreview();
}

// When playback resumes, the next tick draws the picture; otherwise the preview is drawn once
// here.
void EditorWindow::OnSliderReleased() {
    session_.MouseDragging = false;
    if (session_.ResumeAfterDrag) {
        playTimer_.start();
        session_.ResumeAfterDrag = false;
    } else {
        RenderPreview();
    }
}

// Only the button named after the current scale is visible, and clicking it switches to the other
// scale.
void EditorWindow::ShowScale() {
    const bool minutes = session_.Scale == TimelineScale::Minutes;
    minutesButton_->setVisible(minutes);
    secondsButton_->setVisible(!minutes);
}

void EditorWindow::ApplyKeyButtons() {
    const KeyButtons& b = timeline_->Buttons();
    addKey_->setEnabled(b.add);
    delKey_->setEnabled(b.del);
    nextKey_->setEnabled(b.next);
    prevKey_->setEnabled(b.prev);
}

void EditorWindow::SelectLayer(int index) {
    // An index outside the list clears the selection; a negative one also clears the current
    // layer, while one too high keeps it.
    if (index < 0 || index >= list_->count()) {
        list_->setCurrentRow(-1);
        session_.CurrentLayerIndex = index < 0 ? -1 : session_.CurrentLayerIndex;
        return;
    }
    // setCurrentRow emits currentRowChanged only when the row actually changes, so the handler is
    // called directly for the row that is already current.
    if (list_->currentRow() == index)
        OnListRowChanged(index);  // the same item again still makes it current
    else
        list_->setCurrentRow(index);
}

void EditorWindow::OnListRowChanged(int row) {
    // Rows outside the layer list, such as the -1 of a cleared list, are ignored and leave the
    // current index unchanged.
    if (session_.AppClosing || row < 0 || row >= layers_.Count()) return;
    session_.CurrentLayerIndex = row;
    ReloadCurrentLayer();
}

void EditorWindow::ReloadCurrentLayer() {
    // The list's viewport is repainted so that the current layer's look is redrawn; the layer
    // itself is loaded only when it is of this editor's kind.
    list_->viewport()->update();
    if (TLayer* layer = EditedLayer()) Loading([&] { LoadLayer(*layer); });
    timeline_->Refresh();
}

void EditorWindow::DeleteLayer() {
    int index = session_.CurrentLayerIndex;
    if (index < 0 || index >= list_->count()) return;
    layers_.Remove(index);
    {
        const QSignalBlocker quiet(list_);
        delete list_->takeItem(index);
    }
    // The selection stays at the same index or moves to the new last row: deleting index 2 of 3
    // leaves 2 items, so index becomes 1; an emptied list gives -1.
    if (index > list_->count() - 1) --index;
    // A neighbour of another kind is not selected, so the editor is left with no current layer.
    if (index >= 0 && layers_.At(index).Kind() != kind_) index = -1;
    session_.CurrentLayerIndex = index;
    {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(index);
    }
    // Because the row was set with signals blocked, the reload is done here explicitly.
    ReloadCurrentLayer();
    RenderPreview();
    emit changeFinished();
}

void EditorWindow::MoveLayerUp() {
    const int index = session_.CurrentLayerIndex;
    // The first layer cannot move up. Swapping with index - 1 moves it one step later in drawing
    // order, and the selection follows the layer.
    if (index <= 0 || index >= layers_.Count()) return;
    layers_.Exchange(index, index - 1);
    SelectLayer(index - 1);
    RenderPreview();
    emit changeFinished();
}

void EditorWindow::MoveLayerDown() {
    const int index = session_.CurrentLayerIndex;
    // The last layer cannot move down; otherwise the layer swaps with index + 1 and stays
    // selected.
    if (index < 0 || index >= layers_.Count() - 1) return;
    layers_.Exchange(index, index + 1);
    SelectLayer(index + 1);
    RenderPreview();
    emit changeFinished();
}

void EditorWindow::SetFreezeOthers(bool frozen) {
    frozen_ = frozen;
    freezeOff_->setVisible(!frozen);
    freezeOn_->setVisible(frozen);
}

// Any release ends the Shift axis lock; only an actual drag records a change.
void EditorWindow::PreviewReleased(QPointF, Qt::MouseButton) {
    const bool dragged = session_.MouseDragging;
    session_.MouseDragging = false;
    session_.AxisLocked = false;
    if (dragged) emit changeFinished();
}

EditorWindow::DragStep EditorWindow::StepDrag(QPointF p, Qt::KeyboardModifiers mods) {
    EditorSession& s = session_;
    // Positions are rounded to whole frame pixels, so dx and dy are whole-pixel movements since
    // the previous step.
    const int x = int(RoundToInt(p.x())), y = int(RoundToInt(p.y()));
    DragStep step{x - s.LastMousePos.x(), y - s.LastMousePos.y(), true, true};
    if (mods & Qt::ShiftModifier) {
        if (!s.AxisLocked) {
            s.AxisLockOrigin = QPoint(x, y);
            s.AxisLocked = true;
        }
        // The axis comes from the whole movement since the Shift drag began, not from this step
        // alone: from an origin of (100,100) to (130,110), |10| < |30| selects x; equal movements
        // select y.
        step.alongX = std::abs(y - s.AxisLockOrigin.y()) < std::abs(x - s.AxisLockOrigin.x());
        step.alongY = !step.alongX;
    }
    s.LastMousePos = QPoint(x, y);
    return step;
}

EditorWindow::DragStep EditorWindow::DragPosition(double& posX, double& posY, QPointF p,
                                                  Qt::KeyboardModifiers mods) {
    const EditorSession& s = session_;
    // Without a preview picture nothing moves and the returned step has no axes, so callers can
    // tell nothing happened.
    if (s.PreviewFrame.isNull()) return {0, 0, false, false};
    const double W = s.PreviewFrame.width(), H = s.PreviewFrame.height();
    const DragStep step = StepDrag(p, mods);
    // Not held to the frame, only to the positions a template holds.
    if (step.alongX)
        posX = std::clamp((double(RoundToInt(posX / 100 * W)) + step.dx) / W * 100,
                          -kMaxTemplatePosition, kMaxTemplatePosition);
    if (step.alongY)
        posY = std::clamp((double(RoundToInt(posY / 100 * H)) + step.dy) / H * 100,
                          -kMaxTemplatePosition, kMaxTemplatePosition);
    return step;
}

void EditorWindow::ConnectValueSlider(TrackSlider* slider, int maxOffset,
                                      std::function<void(int dx)> dragged) {
    connect(slider, &TrackSlider::thumbPressed, this, [this](int screenX) {
        session_.MouseDragging = true;
        session_.LastMousePos = QPoint(screenX, 0);
    });
    connect(slider, &TrackSlider::thumbMoved, this,
            [this, slider, maxOffset, dragged](int screenX) {
                // Moves are ignored unless a press started a drag, and while the watermark has no
                // layers.
                if (!session_.MouseDragging || layers_.IsEmpty()) return;
                const int dx = screenX - session_.LastMousePos.x();
                slider->SetOffset(DraggedOffset(slider->Offset(), dx, maxOffset));
                session_.LastMousePos.setX(screenX);
                // `dragged` receives the raw pointer movement even when the thumb was held at an
                // end of its range.
                dragged(dx);
            });
    // Every release emits changeFinished, whether or not the thumb moved.
    connect(slider, &TrackSlider::thumbReleased, this, [this] {
        session_.MouseDragging = false;
        emit changeFinished();
    });
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // Playback is stopped first so that no further tick decodes or renders while the dialog
    // closes.
    playTimer_.stop();
    QDialog::closeEvent(event);
}
