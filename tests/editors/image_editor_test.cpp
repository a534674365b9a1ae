// The image editor on a real short video (offscreen): the current picture
// and choosing pictures, new layers, the size sliders and their lock, the
// automatic size, the anchors, loading layers and keys, picking and
// dragging pictures on the preview, and undo.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "editors/ImageEditor.h"
#include "editors/LayerListView.h"
#include "editors/PictureThumbnail.h"
#include "editors/PreviewDisplay.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "editors/WatermarkHistory.h"
#include "layers/ImageLayer.h"
#include "layers/PictureFile.h"
#include "layers/image/DefaultPicture.h"
#include "media/Decoder.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Returns the path only when the save succeeds, so initTestCase can check for an empty string.
QString WritePng(const QString& path, int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path) ? path : QString();
}

// A three-frame animation written by the ffmpeg CLI in `format`.
QString WriteAnimation(const QString& path, const QString& format) {
    // Runs ffmpeg's testsrc source at 24 x 16 and keeps three frames.
    // keepLoopingFollowsTheCurrentPicture expects that width and FrameCount 3.
    const auto run = media_fixtures::RunTool(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=24x16:rate=10", "-frames:v", "3",
         "-plays", "0", "-f", format, path});
    return run.ok ? path : QString();
}

}  // namespace

class ImageEditorTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsWithTheLogoOrTheRememberedPicture();
    void newLayersTakeTheCurrentPictureOnTopAtRandomSpots();
    void choosingReplacesTheLayersPictureOnlyWhenItLoads();
    void keepLoopingFollowsTheCurrentPicture();
    void sizeSlidersLockAndWriteTheKey();
    void autoSizeFollowsEachSizeMove();
    void anchorsPlaceByTheDrawnSize();
    void loadingALayerAndAKeyShowsTheirValues();
    void onlyEnabledUntiledPicturesAreDragged();
    void undoCoversPictureChanges();

  private:
    // Valid only while layer i is an image layer; every test here adds only image layers.
    TImageLayer& Image(int i = 0) { return static_cast<TImageLayer&>(layers_.At(i)); }
    template <class T>
    T* Find(const char* name) {
        // findChild returns null when no child has that object name, so a renamed control gives
        // null here.
        return editor_->findChild<T*>(QLatin1String(name));
    }
    // Emits the slider's press, move and release signals as a user drag would. 500 is not an
    // offset: the tests read dx as a change of offset, e.g. +21 takes WIDTH_JD from 21 (100 %) to
    // 42 (200 %).
    void DragSlider(const char* name, int dx) {
        auto* slider = Find<TrackSlider>(name);
        emit slider->thumbPressed(500);
        emit slider->thumbMoved(500 + dx);
        emit slider->thumbReleased();
    }
    void Choose(const QString& path) {
        // Makes choosePicture answer with path, then presses VaskButton10, which asks it.
        editor_->choosePicture = [path](QWidget*) { return std::optional<QString>(path); };
        Find<QToolButton>("VaskButton10")->click();
    }
    // Middle of the layer's Bounds fields. onlyEnabledUntiledPicturesAreDragged renders before
    // reading them.
    QPointF Centre(const TImageLayer& layer) {
        const TMyImage_LAYER& s = layer.State;
        return {(s.BoundsLeft + s.BoundsRight) / 2.0, (s.BoundsTop + s.BoundsBottom) / 2.0};
    }
    void Press(QPointF p, Qt::KeyboardModifiers m = {}) {
        // These emit the display's pointer signals directly, with the given buttons and modifiers,
        // in preview coordinates.
        editor_->Display()->pressed(p, Qt::LeftButton, m);
    }
    void Hover(QPointF p) { editor_->Display()->moved(p, Qt::NoButton, {}); }
    void DragTo(QPointF p, Qt::KeyboardModifiers m = {}) {
        editor_->Display()->moved(p, Qt::LeftButton, m);
    }
    void Release(QPointF p) { editor_->Display()->released(p, Qt::LeftButton); }
    void MakeEditor() {
        editor_ = std::make_unique<ImageEditor>(session_, document_, *decoder_, *settings_);
        // A fixed seed makes the random spots of new layers repeat from run to run.
        editor_->Random().seed(5);
        editor_->show();
    }

    QString video_;
    int64_t duration_ = 0;
    // Holds the pictures and each test's Setup.ini; QTemporaryDir removes them when the fixture
    // goes.
    QTemporaryDir dir_;
    // red_ is 40 x 20 opaque red, wide_ is 64 x 16 half-transparent blue, and gif_ and apng_ are
    // 24 x 16 three-frame animations.
    QString red_, wide_, gif_, apng_;
    std::unique_ptr<Settings> settings_;
    EditorSession session_;
    WatermarkDocument document_;
    WatermarkLayers& layers_ = document_.Layers();
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<ImageEditor> editor_;
};

void ImageEditorTest::initTestCase() {
    SetMediaLibraryMessages(false);
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "image-editor.mp4";
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.seconds = "2";
    QString errors;
    video_ = media_fixtures::MakeVideo(recipe, &errors);
    QVERIFY2(!video_.isEmpty(), qPrintable(errors));
    Decoder probe;
    QVERIFY(probe.Open(video_));
    duration_ = probe.File().duration;
    red_ = WritePng(dir_.filePath("red.png"), 40, 20, QColor(255, 0, 0));
    wide_ = WritePng(dir_.filePath("wide.png"), 64, 16, QColor(0, 0, 255, 128));
    gif_ = WriteAnimation(dir_.filePath("turn.gif"), "gif");
    apng_ = WriteAnimation(dir_.filePath("turn.apng"), "apng");
    QVERIFY(!red_.isEmpty() && !wide_.isEmpty() && !gif_.isEmpty() && !apng_.isEmpty());
}

void ImageEditorTest::init() {
    // Removing the file gives each test a Settings with no remembered logo.
    QFile::remove(dir_.filePath("Setup.ini"));
    settings_ = std::make_unique<Settings>(dir_.filePath("Setup.ini"), dir_.path());
    session_ = EditorSession{};
    layers_.Clear();
    decoder_ = std::make_unique<Decoder>();
    MakeEditor();
    // Every test starts activated on the video with no layers.
    QVERIFY(editor_->Activate(video_, duration_));
}

void ImageEditorTest::cleanup() {
    // The editor goes before the decoder it was built on.
    editor_.reset();
    decoder_.reset();
}

void ImageEditorTest::startsWithTheLogoOrTheRememberedPicture() {
    QCOMPARE(editor_->CurrentPicturePath(), QString());
    QCOMPARE(editor_->CurrentPicture(), DefaultPicture().picture);
    QCOMPARE(editor_->CurrentPictureMask(), DefaultPicture().mask);
    QCOMPARE(Find<PictureThumbnail>("PaintBox1")->Picture().width(), 64);
    // The logo is our own: opaque in the middle, clear in the corners.
    QCOMPARE(int(DefaultPicture().mask.Row(32)[3 * 32]), 255);
    QCOMPARE(int(DefaultPicture().mask.Row(0)[0]), 0);
    // Activation without layers shows the resets.
    QCOMPARE(Find<TrackSlider>("Opacity_JD")->Offset(), 160);
    QCOMPARE(Find<TrackSlider>("Rotate_JD")->Offset(), 0);
    QCOMPARE(Find<TrackSlider>("WIDTH_JD")->Offset(), 21);
    QCOMPARE(Find<TrackSlider>("HEIGHT_JD")->Offset(), 21);
    QCOMPARE(Find<QLabel>("Label15")->text(), QStringLiteral("100"));
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("0"));
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 1);

    settings_->SetLogo(red_);
    // MakeEditor replaces the editor, and the new one reads the remembered logo from settings_.
    MakeEditor();
    QCOMPARE(editor_->CurrentPicturePath(), red_);
    QCOMPARE(editor_->CurrentPicture().Width(), 40);
    // A remembered name that no longer reads keeps the logo.
    settings_->SetLogo(dir_.filePath("gone.png"));
    MakeEditor();
    QCOMPARE(editor_->CurrentPicturePath(), QString());
    QCOMPARE(editor_->CurrentPicture(), DefaultPicture().picture);
}

void ImageEditorTest::newLayersTakeTheCurrentPictureOnTopAtRandomSpots() {
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();  // no picture chosen: the logo
    QCOMPARE(Image().FileName, QString());
    QCOMPARE(Image().Picture, DefaultPicture().picture);

    Choose(red_);
    QCOMPARE(editor_->CurrentPicturePath(), red_);
    // Choosing also remembers the path as the logo.
    QCOMPARE(settings_->Logo(), red_);
    // Controls set before adding are not taken by the new layer.
    Find<QComboBox>("Effect_box")->setCurrentIndex(4);
    Find<QComboBox>("TITLE_box")->setCurrentIndex(1);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    // Three clicks give three layers; the newest is index 0 and current.
    QCOMPARE(layers_.Count(), 3);
    QCOMPARE(session_.CurrentLayerIndex, 0);
    for (int i = 0; i < 2; ++i) {
        const TMyImage_LAYER& s = Image(i).State;
        QCOMPARE(Image(i).FileName, red_);
        QCOMPARE(Image(i).Picture.Width(), 40);
        // The seeded random spots are whole percents from 40 to 59.
        QVERIFY(s.PosX >= 40 && s.PosX <= 59 && s.PosX == std::floor(s.PosX));
        QVERIFY(s.PosY >= 40 && s.PosY <= 59 && s.PosY == std::floor(s.PosY));
        QCOMPARE(s.WidthPercent, 100);
        QCOMPARE(s.HeightPercent, 100);
        QCOMPARE(s.Opacity, 255);
        QCOMPARE(s.BlendMode, 0);
        QCOMPARE(int(s.TileMode), 0);
        QCOMPARE(int(Image(i).KeepLooping), 1);
    }
    // Loading the new layer shows its values.
    QCOMPARE(Find<QComboBox>("Effect_box")->currentIndex(), 0);
    QCOMPARE(Find<QComboBox>("TITLE_box")->currentIndex(), 0);
    QCOMPARE(Image(0).State.BoundsRight - Image(0).State.BoundsLeft, 40);  // drawn
}

void ImageEditorTest::choosingReplacesTheLayersPictureOnlyWhenItLoads() {
    Choose(red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    // Playback pauses while the picture is chosen and goes on after.
    editor_->Play();
    bool playingWhileChoosing = true;
    editor_->choosePicture = [&](QWidget*) {
        playingWhileChoosing = editor_->Playing();
        return std::optional<QString>(wide_);
    };
    // A double click on the thumbnail asks choosePicture, as the button does.
    Find<PictureThumbnail>("PaintBox1")->doubleClicked();
    QVERIFY(!playingWhileChoosing);
    QVERIFY(editor_->Playing());
    editor_->Pause();
    QCOMPARE(Image().FileName, wide_);
    QCOMPARE(Image().Picture.Width(), 64);
    // The auto-size ratios are picture size over frame size: 64 / 320 and 16 / 240.
    QCOMPARE(Image().State.AutoSizeRatio, 64.0 / kWidth);
    QCOMPARE(Image().State.AutoSizeRatioY, 16.0 / kHeight);
    QCOMPARE(Find<PictureThumbnail>("PaintBox1")->Picture().width(), 64);

    // A file that cannot be read and a cancelled choice change nothing.
    const QString junk = media_fixtures::WriteScratchFile("junk.png", "not a picture");
    for (const std::optional<QString>& answer :
         {std::optional<QString>(junk), std::optional<QString>()}) {
        editor_->choosePicture = [answer](QWidget*) { return answer; };
        Find<QToolButton>("VaskButton10")->click();
        QCOMPARE(editor_->CurrentPicturePath(), wide_);
        QCOMPARE(settings_->Logo(), wide_);
        QCOMPARE(Image().FileName, wide_);
        QCOMPARE(Image().Picture.Width(), 64);
    }

    // Selecting a layer shows its picture, but the next layer still takes
    // the chosen one.
    Choose(red_);
    // Choosing replaces the picture of the current layer, index 0.
    QCOMPARE(Image().FileName, red_);
    layers_.InsertTop(std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), wide_));
    editor_->List()->Refill();
    editor_->SelectLayer(0);
    // CurrentPicture follows the selected layer; CurrentPicturePath does not.
    QCOMPARE(editor_->CurrentPicture().Width(), 64);
    QCOMPARE(editor_->CurrentPicturePath(), red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    QCOMPARE(Image().FileName, red_);
}

void ImageEditorTest::keepLoopingFollowsTheCurrentPicture() {
    auto* keepLoop = Find<QCheckBox>("KEEPLOOP");
    QVERIFY(!keepLoop->isEnabled());  // the logo is still
    Choose(gif_);
    QVERIFY(editor_->CurrentPictureAnimated());
    QVERIFY(keepLoop->isEnabled());
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    QCOMPARE(Image().FrameCount, 3);
    // Unchecking writes KeepLooping to the current layer at once.
    keepLoop->setChecked(false);
    QCOMPARE(int(Image().KeepLooping), 0);

    // An animated PNG is not a GIF: it shows still, and loads.
    Choose(apng_);
    QCOMPARE(editor_->CurrentPicturePath(), apng_);
    QCOMPARE(editor_->CurrentPicture().Width(), 24);
    QCOMPARE(Image().FileName, apng_);
    // A still current picture: disabled, even with an animated layer selected.
    Choose(red_);
    layers_.InsertTop(std::make_unique<TImageLayer>(WorkBitmap(), WorkBitmap(), gif_));
    editor_->List()->Refill();
    editor_->SelectLayer(0);
    QVERIFY(Image().Animated);
    QVERIFY(!keepLoop->isEnabled());
}

void ImageEditorTest::sizeSlidersLockAndWriteTheKey() {
    Choose(red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    editor_->findChild<QToolButton*>("ADD_KEY")->click();
    QVERIFY(Find<QToolButton>("SIZE_LOCK")->isChecked());  // down at start

    // Each step sets the lock, drags one slider by dx offsets and gives both percents expected
    // after it. Steps run in order on the same layer and key.
    struct Step {
        const char* slider;
        int dx;
        bool locked;
        int width, height;  // percent afterwards
    } steps[] = {
        {"WIDTH_JD", 21, true, 200, 200},    // both to the right end
        {"HEIGHT_JD", 5, true, 200, 200},    // past the end: neither moves
        {"HEIGHT_JD", -21, true, 100, 100},  // back together
        {"WIDTH_JD", -21, false, 0, 100},    // unlocked: only the one dragged
        {"HEIGHT_JD", -15, true, 0, 29},     // the width cannot follow below 0
    };
    for (const Step& step : steps) {
        Find<QToolButton>("SIZE_LOCK")->setChecked(step.locked);
        DragSlider(step.slider, step.dx);
        QCOMPARE(Image().State.WidthPercent, step.width);
        // The last step drags height from offset 21 to 6: 6 x 100 / 21 = 28.6, shown as 29.
        QCOMPARE(Image().State.HeightPercent, step.height);
        QCOMPARE(Find<QLabel>("Label15")->text(), QString::number(step.width));
        QCOMPARE(Find<QLabel>("Label18")->text(), QString::number(step.height));
        // Each drag also writes the key added at the playhead, index 0.
        QCOMPARE(Image().Keyframes[0]->WidthPercent, step.width);
        QCOMPARE(Image().Keyframes[0]->HeightPercent, step.height);
    }
    QVERIFY(Image().State.DrawnWidth >= 1);  // 0 % still draws a pixel
}

void ImageEditorTest::autoSizeFollowsEachSizeMove() {
    Choose(red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    auto* autoSize = Find<QCheckBox>("AutoSizeCheck");
    // Checking auto size disables the height slider and takes the ratio from the drawn size: 40 /
    // 320 and 20 / 240.
    autoSize->setChecked(true);
    QVERIFY(!Find<TrackSlider>("HEIGHT_JD")->isEnabled());
    QCOMPARE(int(Image().State.AutoSize), 1);
    QCOMPARE(Image().State.AutoSizeRatio, 40.0 / kWidth);
    QCOMPARE(Image().State.AutoSizeRatioY, 20.0 / kHeight);
    // 200 % draws four times as large; the ratio is taken from that.
    DragSlider("WIDTH_JD", 21);
    QVERIFY(autoSize->isChecked());
    QCOMPARE(int(Image().State.AutoSize), 1);
    // 40 x 4 = 160 and 20 x 4 = 80, over the 320 x 240 frame; the box stays checked through the
    // drag.
    QCOMPARE(Image().State.AutoSizeRatio, 160.0 / kWidth);
    QCOMPARE(Image().State.AutoSizeRatioY, 80.0 / kHeight);
    autoSize->setChecked(false);
    QVERIFY(Find<TrackSlider>("HEIGHT_JD")->isEnabled());
    QCOMPARE(int(Image().State.AutoSize), 0);
}

void ImageEditorTest::anchorsPlaceByTheDrawnSize() {
    Choose(red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    struct Case {
        int button;
        double x, y;
    } cases[] = {
        {1, 5, 5},
        {5, 44, 46},  // round(140 / 320 x 100) = 44, round(110 / 240 x 100) = 46
        {9, 88, 92},  // round(87.5) = 88, round(91.67) = 92
    };
    // Each anchor button sets PosX and PosY in whole percents of the frame, and the spin boxes
    // show them. After button 9, 88 % of 320 is 281.6, and the left edge is expected at 282 with
    // the right at 282 + 40.
    for (const Case& c : cases) {
        Find<QToolButton>(qPrintable(QStringLiteral("VaskButton%1").arg(c.button)))->click();
        QCOMPARE(Image().State.PosX, c.x);
        QCOMPARE(Image().State.PosY, c.y);
        QCOMPARE(Find<QDoubleSpinBox>("IMAGE_x")->value(), c.x);
        QCOMPARE(Find<QDoubleSpinBox>("IMAGE_y")->value(), c.y);
    }
    // The bottom right anchor puts the picture's edge at the frame's.
    QCOMPARE(Image().State.BoundsRight, 282 + 40);
}

void ImageEditorTest::loadingALayerAndAKeyShowsTheirValues() {
    Choose(red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    TMyImage_LAYER& s = Image().State;
    s.WidthPercent = 150;
    s.HeightPercent = 50;
    s.Opacity = 128;
    s.AngleSlider = 90;
    s.Angle = 450;
    s.PosX = 12.5;
    s.BlendMode = 7;
    s.TileSpacing = 50;
    s.AutoSize = 1;
    Image().KeepLooping = 0;
    // State is set by hand, and AddKeyframe takes these values into a key. The width and angle set
    // just after make State differ from that key.
    Image().AddKeyframe();
    s.WidthPercent = 100;
    s.AngleSlider = 0;
    // SelectLayer loads State into the controls: height 50 gives 10.5 offsets, opacity 128 gives
    // 80, tile spacing 50 gives 36, and AngleSlider 0 shows a multiplier of 1.
    editor_->SelectLayer(0);
    QCOMPARE(Find<TrackSlider>("WIDTH_JD")->Offset(), 21);
    QCOMPARE(Find<TrackSlider>("HEIGHT_JD")->Offset(), 10);  // round(10.5), halves to even
    QCOMPARE(Find<QLabel>("Label18")->text(), QStringLiteral("50"));
    QCOMPARE(Find<TrackSlider>("Opacity_JD")->Offset(), 80);
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("50"));
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 1);
    QCOMPARE(Find<QDoubleSpinBox>("IMAGE_x")->value(), 12.5);
    QCOMPARE(Find<QComboBox>("Effect_box")->currentIndex(), 7);
    QCOMPARE(Find<TrackSlider>("TITLE_JD")->Offset(), 36);
    QVERIFY(Find<QCheckBox>("AutoSizeCheck")->isChecked());
    QVERIFY(!Find<QCheckBox>("KEEPLOOP")->isChecked());
    QCOMPARE(s.BlendMode, 7);  // loading wrote nothing else

    // Stepping to the key loads its values: width 150 gives 31.5 offsets, angle 90 gives 90 x 160
    // / 360 = 40, and 450 / 90 = 5 turns.
    editor_->Timeline()->StepToKey(0);
    QCOMPARE(Find<TrackSlider>("WIDTH_JD")->Offset(), 32);  // round(31.5)
    QCOMPARE(Find<QLabel>("Label15")->text(), QStringLiteral("150"));
    QCOMPARE(Find<TrackSlider>("Rotate_JD")->Offset(), 40);
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 5);
    QCOMPARE(Find<QLabel>("Label6")->text(), QStringLiteral("90"));
}

void ImageEditorTest::onlyEnabledUntiledPicturesAreDragged() {
    Choose(red_);
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();  // index 0, in front
    for (int i = 0; i < 2; ++i) {
        // Both layers sit at the same spot, so index 0, drawn in front, covers layer 1.
        Image(i).State.PosX = 25;
        Image(i).State.PosY = 50;
    }
    // Rendered before Centre reads the bounds.
    editor_->RenderPreview();
    const QPointF spot = Centre(Image(0));
    editor_->SelectLayer(1);
    Hover(spot);
    QCOMPARE(editor_->Display()->cursor().shape(), Qt::SizeAllCursor);
    // Layer 1 is selected, but the press picks index 0, the front layer under the point.
    Press(spot);
    QCOMPARE(session_.CurrentLayerIndex, 0);
    DragTo(spot + QPointF(32, 24));  // a tenth of the frame each way
    Release(spot + QPointF(32, 24));
    // Dragging 32 px of 320 and 24 px of 240 adds 10 to each percent: 25 + 10 and 50 + 10.
    QCOMPARE(Image(0).State.PosX, 35.0);
    QCOMPARE(Image(0).State.PosY, 60.0);
    QCOMPARE(Find<QDoubleSpinBox>("IMAGE_x")->value(), 35.0);
    QVERIFY(!session_.MouseDragging);

    // Layer 1 alone at the spot now; hidden or tiled it is not picked.
    for (auto hide :
         {+[](TImageLayer& l) { l.Enabled = 0; }, +[](TImageLayer& l) { l.State.TileMode = 1; }}) {
        // Unary + turns each captureless lambda into a function pointer, so both share one type in
        // the braced list. Each pass restores layer 1 before hiding it one way.
        editor_->SelectLayer(0);
        Image(1).Enabled = 1;
        Image(1).State.TileMode = 0;
        hide(Image(1));
        Hover(spot);
        // With nothing pickable under the pointer, the cursor is the arrow and the press leaves
        // index 0 current.
        QCOMPARE(editor_->Display()->cursor().shape(), Qt::ArrowCursor);
        Press(spot);
        Release(spot);
        QCOMPARE(session_.CurrentLayerIndex, 0);
    }
}

void ImageEditorTest::undoCoversPictureChanges() {
    WatermarkHistory history;
    // The history starts from the present layers and records through SetHistory.
    history.Reset(layers_);
    editor_->SetHistory(&history);
    Choose(red_);
    QCOMPARE(history.UndoSteps(), size_t{0});  // no layer to change yet
    Find<QToolButton>("ADD_TEXT_BUTTON")->click();
    Choose(wide_);
    DragSlider("WIDTH_JD", 10);
    Find<QComboBox>("Effect_box")->setCurrentIndex(3);
    // Adding, choosing wide_, the width drag and the blend mode make four steps.
    QCOMPARE(history.UndoSteps(), size_t{4});

    auto* undo = editor_->findChild<QAction*>("Undo");
    // Undo runs back from the newest step: blend mode, then width, then picture, and the controls
    // follow.
    undo->trigger();
    QCOMPARE(Image().State.BlendMode, 0);
    QCOMPARE(Find<QComboBox>("Effect_box")->currentIndex(), 0);
    undo->trigger();
    QCOMPARE(Image().State.WidthPercent, 100);
    undo->trigger();
    QCOMPARE(Image().FileName, red_);
    QCOMPARE(Image().Picture.Width(), 40);
    // Redo reapplies the picture step just undone.
    editor_->findChild<QAction*>("Redo")->trigger();
    QCOMPARE(Image().FileName, wide_);
    QCOMPARE(Image().Picture.Width(), 64);
}

QTEST_MAIN(ImageEditorTest)
#include "image_editor_test.moc"
