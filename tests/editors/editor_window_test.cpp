// The editors' shared machinery on a real short video (offscreen): the
// preview, playback, the slider, the timeline's seeks, the layer list and
// the layer order.

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "editors/EditorWindow.h"
#include "editors/LayerListView.h"
#include "editors/PreviewDisplay.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "media/Decoder.h"
#include "media_fixtures.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A text-kind layer that fills a box and remembers the times it drew at.
class BoxLayer : public KeyframedLayer<TMyTEXT_LAYER> {
  public:
    // Render's loops include both edges, so QRect(10, 10, 20, 20) fills pixels 10 to 29 each way.
    BoxLayer(QRect box, QRgb colour) : KeyframedLayer(LayerKind::Text), box(box), colour(colour) {}
    // Records the time and output flag before drawing, so tests can see which picture time each
    // render used and whether it was the editor preview.
    void Render(QImage& frame, uint8_t forOutput, int64_t time) override {
        times.push_back(time);
        lastForOutput = forOutput;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) frame.setPixel(x, y, colour);
    }
    // The copy carries box, colour and the recorded times along.
    std::unique_ptr<TLayer> Clone() const override { return std::make_unique<BoxLayer>(*this); }

    QRect box;
    QRgb colour;
    std::vector<int64_t> times;
    int lastForOutput = -1;
};

}  // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void activationShowsTheFirstPictureAndTheTopLayer();
    void previewDrawsEnabledLayersWithIndexZeroOnTop();
    void playbackAdvancesThePlayheadAndLoops();
    void timelinePressSeeksToTheLayersTime();
    void speedBoxSetsTheTick();
    void eyeTogglesAndFreezeLimitsPicking();
    void layerOrderButtons();
    void aFileThatCannotBeOpenedClosesTheEditor();

  private:
    // Valid only while layer i is a BoxLayer. In layerOrderButtons the sign layer at index 0
    // shifts the boxes to 1 and 2.
    BoxLayer& Box(int i) { return static_cast<BoxLayer&>(layers_.At(i)); }

    QString video_;
    int64_t duration_ = 0;
    // init assigns a fresh session_ in place before a new window is built on it.
    EditorSession session_;
    WatermarkDocument document_;
    // Declared after document_, so the reference binds to an already constructed document. Moving
    // it above document_ would bind it too early.
    WatermarkLayers& layers_ = document_.Layers();
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<EditorWindow> window_;
    QStringList messages_;
};

void EditorWindowTest::initTestCase() {
    SetMediaLibraryMessages(false);
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "editor-window.mp4";
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.seconds = "2";
    QString errors;
    video_ = media_fixtures::MakeVideo(recipe, &errors);
    QVERIFY2(!video_.isEmpty(), qPrintable(errors));
    Decoder probe;
    QVERIFY(probe.Open(video_));
    duration_ = probe.File().duration;
    // The playback test needs 31 ticks of 40,000 to stay inside the file and 61 to run past its
    // end, so the file must last close to its full 2 s.
    QVERIFY(duration_ >= 1'960'000);
}

void EditorWindowTest::init() {
    session_ = EditorSession{};
    layers_.Clear();
    // Index 0 (red) lies over index 1 (blue) where they overlap.
    layers_.InsertTop(std::make_unique<BoxLayer>(QRect(10, 10, 20, 20), qRgb(0, 0, 255)));
    // InsertTop pushes to index 0, so the box inserted second ends at index 0.
    layers_.InsertTop(std::make_unique<BoxLayer>(QRect(20, 20, 20, 20), qRgb(255, 0, 0)));
    decoder_ = std::make_unique<Decoder>();
    // The window is for Text layers. layerOrderButtons relies on this when a delete leaves a sign
    // layer at the current index.
    window_ = std::make_unique<EditorWindow>(session_, document_, *decoder_, LayerKind::Text);
    messages_.clear();
    // Messages are collected instead of shown, so aFileThatCannotBeOpenedClosesTheEditor can wait
    // for them.
    window_->message = [this](QWidget*, const QString& text, const QString&) { messages_ << text; };
    window_->show();
}

void EditorWindowTest::cleanup() {
    // The window goes first because it was built on *decoder_.
    window_.reset();
    decoder_.reset();
}

void EditorWindowTest::activationShowsTheFirstPictureAndTheTopLayer() {
    QVERIFY(window_->Activate(video_, duration_));
    QCOMPARE(session_.PreviewFrame.size(), QSize(kWidth, kHeight));
    QCOMPARE(session_.VideoDuration, duration_);
    // At time 0 the playhead sits at column 10, the margin the seek test also counts from.
    QCOMPARE(session_.PlayheadX, 10);
    QCOMPARE(window_->List()->count(), 2);
    QVERIFY(window_->List()->isVisible());
    QCOMPARE(session_.CurrentLayerIndex, 0);
    QCOMPARE(window_->PositionLabel()->text(), QStringLiteral("00:00:00"));
    QCOMPARE(window_->findChild<QLabel*>("Label12")->text(), QStringLiteral("00:00:02"));
    QCOMPARE(window_->Slider()->Offset(), 0);
}

void EditorWindowTest::previewDrawsEnabledLayersWithIndexZeroOnTop() {
    QVERIFY(window_->Activate(video_, duration_));
    const QImage& frame = session_.PreviewFrame;
    QCOMPARE(frame.pixel(25, 25), qRgb(255, 0, 0));  // both: the top one
    // (12, 12) lies only in the blue box, which spans 10 to 29.
    QCOMPARE(frame.pixel(12, 12), qRgb(0, 0, 255));
    QCOMPARE(Box(0).lastForOutput, 0);  // the editor's own preview
    Box(0).Enabled = 0;
    // After the flag change, RenderPreview redraws, and both the session's frame and the display's
    // copy show blue.
    window_->RenderPreview();
    QCOMPARE(frame.pixel(25, 25), qRgb(0, 0, 255));
    QCOMPARE(window_->Display()->Shown().pixel(25, 25), qRgb(0, 0, 255));
}

void EditorWindowTest::playbackAdvancesThePlayheadAndLoops() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->Play();
    QVERIFY(window_->Playing());
    window_->Pause();  // ticks are driven by hand below
    window_->PlayTick();
    QCOMPARE(Box(0).times.back(), 40'000);  // the second picture, at 25 fps
    // 31 ticks in all reach 31 x 40,000 = 1,240,000.
    for (int i = 0; i < 30; ++i) window_->PlayTick();
    QCOMPARE(Box(0).times.back(), 1'240'000);
    QVERIFY(window_->Slider()->Offset() > 0);
    QCOMPARE(window_->PositionLabel()->text(), QStringLiteral("00:00:01"));
    for (int i = 0; i < 30; ++i) window_->PlayTick();  // past the end: from the start again
    // 61 ticks would reach 2,440,000, past the roughly 2 s file, so the time has wrapped.
    QVERIFY(Box(0).times.back() < 1'000'000);

    window_->Stop();
    // Stop rewinds to time 0: column 10, slider 0 and a fresh render at 0.
    QCOMPARE(session_.PlayheadX, 10);
    QCOMPARE(window_->Slider()->Offset(), 0);
    QCOMPARE(Box(0).times.back(), 0);
}

void EditorWindowTest::timelinePressSeeksToTheLayersTime() {
    QVERIFY(window_->Activate(video_, duration_));
    window_->Timeline()->SetScale(TimelineScale::Seconds);  // 50 px a second
    TimelineView* view = window_->Timeline();
    // On this scale, x = 60 is (60 - 10) / 50 = 1 s past the margin.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(60, 30));  // 1 s
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, 30));
    QCOMPARE(Box(0).times.back(), 1'000'000);
    QCOMPARE(decoder_->FrameTime(), 1'000'000);
    QCOMPARE(window_->Slider()->Offset(), SliderOffsetForTime(1'000'000, duration_));
    QCOMPARE(window_->PositionLabel()->text(), QStringLiteral("00:00:01"));

    // A key added there is selected and enables its buttons.
    window_->findChild<QToolButton*>("ADD_KEY")->click();
    QCOMPARE(Box(0).Keyframes.size(), size_t{1});
    QCOMPARE(Box(0).Keyframes[0]->Time, 1'000'000);
    QVERIFY(!window_->findChild<QToolButton*>("ADD_KEY")->isEnabled());
    QVERIFY(window_->findChild<QToolButton*>("DEL_KEY")->isEnabled());
    window_->findChild<QToolButton*>("DEL_KEY")->click();
    QCOMPARE(Box(0).Keyframes.size(), size_t{0});
}

void EditorWindowTest::speedBoxSetsTheTick() {
    QCOMPARE(window_->TickInterval(), EditorWindow::kFirstTickMs);
    auto* speed = window_->findChild<QComboBox*>("speed_box");
    // Indices 0 to 5 of speed_box map to these tick intervals in ms.
    const int expected[] = {33, 40, 42, 66, 125, 250};
    for (int i = 5; i >= 0; --i) {
        speed->setCurrentIndex(i);
        QCOMPARE(window_->TickInterval(), expected[i]);
    }
}

void EditorWindowTest::eyeTogglesAndFreezeLimitsPicking() {
    QVERIFY(window_->Activate(video_, duration_));
    QWidget* viewport = window_->List()->viewport();
    // Item 0's eye is at (20, 20), so one 46 px row lower reaches item 1's.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(20, 46 + 20));  // item 1's eye
    QCOMPARE(int(layers_.At(1).Enabled), 0);
    // Layer 1 (blue) is now hidden, so (12, 12), which only it covers, is no longer blue.
    QCOMPARE(session_.PreviewFrame.pixel(12, 12) == qRgb(0, 0, 255), false);
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(20, 20));  // right: nothing
    QCOMPARE(int(layers_.At(0).Enabled), 1);

    QVERIFY(window_->MayPick(1));
    window_->findChild<QToolButton*>("lock_1")->click();
    // lock_1 turns freezing on, so only the current layer may be picked; lock_2 turns it off
    // again.
    QVERIFY(window_->FreezeOthers());
    QVERIFY(window_->MayPick(session_.CurrentLayerIndex));
    QVERIFY(!window_->MayPick(session_.CurrentLayerIndex == 0 ? 1 : 0));
    window_->findChild<QToolButton*>("lock_2")->click();
    QVERIFY(!window_->FreezeOthers());
}

void EditorWindowTest::layerOrderButtons() {
    // The sign goes to index 0, so red is at 1 and blue at 2.
    layers_.InsertTop(std::make_unique<TSignLayer>(TShapeKind::Rectangle));  // another kind
    QVERIFY(window_->Activate(video_, duration_));
    // Every finished change is announced by the document, once.
    QSignalSpy changed(&document_, &WatermarkDocument::changed);
    BoxLayer* red = &Box(1);
    window_->SelectLayer(1);
    // Selecting alone does not emit changed; each move that reorders emits it once.
    QCOMPARE(changed.count(), 0);
    window_->MoveLayerUp();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(&layers_.At(0), static_cast<TLayer*>(red));
    QCOMPARE(session_.CurrentLayerIndex, 0);
    window_->MoveLayerUp();  // already on top
    QCOMPARE(session_.CurrentLayerIndex, 0);
    window_->MoveLayerDown();
    window_->MoveLayerDown();
    QCOMPARE(&layers_.At(2), static_cast<TLayer*>(red));
    QCOMPARE(session_.CurrentLayerIndex, 2);

    window_->DeleteLayer();  // the last one: the one before is a box, of our kind
    QCOMPARE(layers_.Count(), 2);
    QCOMPARE(session_.CurrentLayerIndex, 1);
    window_->SelectLayer(1);
    window_->MoveLayerUp();  // the box above the shape
    window_->SelectLayer(0);
    window_->DeleteLayer();  // index 0 stays in range and is the shape: none current
    QCOMPARE(layers_.Count(), 1);
    QCOMPARE(session_.CurrentLayerIndex, -1);
    // With no current layer, DeleteLayer removes nothing.
    window_->DeleteLayer();
    QCOMPARE(layers_.Count(), 1);
    window_->SelectLayer(0);
    window_->DeleteLayer();
    QCOMPARE(layers_.Count(), 0);
    QCOMPARE(session_.CurrentLayerIndex, -1);
    QCOMPARE(window_->List()->count(), 0);
}

void EditorWindowTest::aFileThatCannotBeOpenedClosesTheEditor() {
    QVERIFY(!window_->Activate(media_fixtures::ScratchPath("missing.mp4"), duration_));
    QVERIFY(messages_.isEmpty());  // shown a moment later
    QTRY_COMPARE(messages_, QStringList{QStringLiteral("Open File Error!")});
    QVERIFY(!window_->isVisible());
}

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
