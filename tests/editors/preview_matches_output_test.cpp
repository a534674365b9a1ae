// What the editors preview is what the conversion writes: a watermark made
// in the text, the image or the shape editor (a layer keyed at two times),
// saved as a
// template and drawn by `tessaly-batch render` at and between the keys,
// gives the editor's preview picture exactly. Both sides decode the same
// picture and draw on it with the same layer code, whose pixels depend only
// on its inputs, so any difference at all is a fault (a wrong key, animation
// frame, size or template field), not noise to allow for. The times are on
// the video's pictures (25 a second): the preview draws the layers at the
// playhead's time, the output at its picture's.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "conversion/WatermarkTemplate.h"
#include "editors/ImageEditor.h"
#include "editors/PreviewDisplay.h"
#include "editors/ShapeEditor.h"
#include "editors/TextEditor.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "media/Decoder.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

class PreviewMatchesOutputTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void keyedTextAtAndBetweenKeys();
    void keyedPictureAtAndBetweenKeys_data();
    void keyedPictureAtAndBetweenKeys();
    void keyedShapeAtAndBetweenKeys_data();
    void keyedShapeAtAndBetweenKeys();

  private:
    QString video_;
    int64_t duration_ = 0;
};

namespace {

// Moves the playhead of the seconds scale to `seconds` as a click does.
void ClickTimelineAt(TimelineView* timeline, double seconds) {
    const QPoint at(10 + int(seconds * 50), 30);
    QTest::mousePress(timeline, Qt::LeftButton, {}, at);
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, at);
}

QImage RenderWithBatch(const QString& mark, const QString& video, double seconds,
                       const QString& output, QString* errors) {
    QProcess batch;
    batch.start(TESSALY_BATCH, {"render", "--watermark", mark, "--at", QString::number(seconds),
                                video, "-o", output});
    if (!batch.waitForFinished(120000) || batch.exitCode() != 0) {
        *errors = QString::fromUtf8(batch.readAllStandardError());
        return {};
    }
    return QImage(output).convertToFormat(QImage::Format_RGB32);
}

// Mouse input on the shape editor's preview at frame point f.
QPoint DisplayPoint(PreviewDisplay* display, QPoint f, int frameWidth) {
    const QRectF r = display->FrameRect();
    const double scale = r.width() / frameWidth;
    return QPointF(r.left() + f.x() * scale, r.top() + f.y() * scale).toPoint();
}

void MouseOnPreview(PreviewDisplay* display, QEvent::Type type, QPoint f, int frameWidth,
                    Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = {}) {
    const QPoint at = DisplayPoint(display, f, frameWidth);
    QMouseEvent event(type, at, display->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(display, &event);
}

void ClickPreview(PreviewDisplay* display, QPoint f, int frameWidth,
                  Qt::MouseButton button = Qt::LeftButton) {
    MouseOnPreview(display, QEvent::MouseMove, f, frameWidth, Qt::NoButton);
    MouseOnPreview(display, QEvent::MouseButtonPress, f, frameWidth, button, button);
    MouseOnPreview(display, QEvent::MouseButtonRelease, f, frameWidth, button);
}

// Hovers, then drags with the left button in one step.
void DragOnPreview(PreviewDisplay* display, QPoint from, QPoint to, int frameWidth) {
    MouseOnPreview(display, QEvent::MouseMove, from, frameWidth, Qt::NoButton);
    MouseOnPreview(display, QEvent::MouseButtonPress, from, frameWidth, Qt::LeftButton,
                   Qt::LeftButton);
    MouseOnPreview(display, QEvent::MouseMove, to, frameWidth, Qt::NoButton, Qt::LeftButton);
    MouseOnPreview(display, QEvent::MouseButtonRelease, to, frameWidth, Qt::LeftButton);
}

void DragSlider(TrackSlider* slider, int dx) {
    emit slider->thumbPressed(0);
    emit slider->thumbMoved(dx);
    emit slider->thumbReleased();
}

// A still picture whose alpha fades from left to right over a colour ramp.
QString WriteFadingPng(const QString& path) {
    QImage image(60, 40, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(40 + 3 * x, 200 - 4 * y, 120, 40 + 3 * x));
    }
    return image.save(path) ? path : QString();
}

// Eight frames, two a second, looping.
QString WriteGif(const QString& path) {
    const auto run =
        media_fixtures::RunTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                           "testsrc=size=48x32:rate=2", "-frames:v",
                                                           "8", "-loop", "0", path});
    return run.ok ? path : QString();
}

// Saves the editor's watermark and compares the batch command's picture
// with the editor's preview at each time.
void ExpectOutputMatchesPreview(const EditorSession& session, TimelineView* timeline,
                                const WatermarkLayers& layers, const QString& video,
                                const QTemporaryDir& dir, std::initializer_list<double> times) {
    const QString mark = dir.filePath("mark.tessaly.json");
    QString error;
    QVERIFY2(SaveWatermarkTemplate(mark, layers, EffectSettings{}, &error), qPrintable(error));
    for (double t : times) {
        ClickTimelineAt(timeline, t);
        const QImage preview = session.PreviewFrame.convertToFormat(QImage::Format_RGB32);
        const QImage output = RenderWithBatch(
            mark, video, t, dir.filePath(QStringLiteral("at-%1.png").arg(t)), &error);
        QVERIFY2(!output.isNull(), qPrintable(error));
        QCOMPARE(output.size(), preview.size());
        QVERIFY2(output == preview, qPrintable(QStringLiteral("differs at %1 s").arg(t)));
    }
}

}  // namespace

void PreviewMatchesOutputTest::initTestCase() {
    SetMediaLibraryMessages(false);
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "preview-vs-output.mp4";
    recipe.seconds = "4";
    QString errors;
    video_ = media_fixtures::MakeVideo(recipe, &errors);
    QVERIFY2(!video_.isEmpty(), qPrintable(errors));
    Decoder probe;
    QVERIFY(probe.Open(video_));
    duration_ = probe.File().duration;
}

void PreviewMatchesOutputTest::keyedTextAtAndBetweenKeys() {
    QTemporaryDir dir;
    Settings settings(dir.filePath("Setup.ini"), dir.path());
    EditorSession session;
    WatermarkDocument document;
    WatermarkLayers& layers = document.Layers();
    Decoder decoder;
    TextEditor editor(session, document, decoder, settings);
    editor.show();
    QVERIFY(editor.Activate(video_, duration_));
    editor.Timeline()->SetScale(TimelineScale::Seconds);
    editor.AddTextLayer();
    auto* x = editor.findChild<QDoubleSpinBox*>("text_x");
    auto* addKey = editor.findChild<QToolButton*>("ADD_KEY");
    auto* opacity = editor.findChild<TrackSlider*>("Opacity_JD");

    ClickTimelineAt(editor.Timeline(), 1.0);
    addKey->click();
    x->setValue(12);
    ClickTimelineAt(editor.Timeline(), 3.0);
    addKey->click();
    x->setValue(55);
    DragSlider(opacity, -60);  // 160 -> 100: opacity 159

    ExpectOutputMatchesPreview(session, editor.Timeline(), layers, video_, dir,
                               {1.0, 2.0, 2.4, 3.0, 3.6});
    if (QTest::currentTestFailed()) return;
    // Between the keys the text really moved and faded.
    ClickTimelineAt(editor.Timeline(), 2.0);
    const TMyTEXT_LAYER& state = static_cast<TTextLayer&>(layers.At(0)).State;
    QCOMPARE(state.PosX, 33.5);
    QVERIFY(state.Opacity > 159 && state.Opacity < 255);
}

void PreviewMatchesOutputTest::keyedPictureAtAndBetweenKeys_data() {
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<int>("blend");
    QTest::newRow("still PNG with alpha, turned") << false << false << 0;
    QTest::newRow("animated GIF, tiled, Screen") << true << true << 4;
}

void PreviewMatchesOutputTest::keyedPictureAtAndBetweenKeys() {
    QFETCH(bool, animated);
    QFETCH(bool, tiled);
    QFETCH(int, blend);
    QTemporaryDir dir;
    const QString picture =
        animated ? WriteGif(dir.filePath("turn.gif")) : WriteFadingPng(dir.filePath("fade.png"));
    QVERIFY(!picture.isEmpty());
    Settings settings(dir.filePath("Setup.ini"), dir.path());
    EditorSession session;
    WatermarkDocument document;
    Decoder decoder;
    ImageEditor editor(session, document, decoder, settings);
    editor.show();
    QVERIFY(editor.Activate(video_, duration_));
    editor.Timeline()->SetScale(TimelineScale::Seconds);
    editor.choosePicture = [picture](QWidget*) { return std::optional<QString>(picture); };
    editor.ChoosePicture();
    QCOMPARE(editor.CurrentPictureAnimated(), animated);
    editor.AddImageLayer();
    auto* x = editor.findChild<QDoubleSpinBox*>("IMAGE_x");
    auto* y = editor.findChild<QDoubleSpinBox*>("IMAGE_y");
    auto* addKey = editor.findChild<QToolButton*>("ADD_KEY");
    auto* width = editor.findChild<TrackSlider*>("WIDTH_JD");
    editor.findChild<QComboBox*>("Effect_box")->setCurrentIndex(blend);
    if (tiled) {
        editor.findChild<QComboBox*>("TITLE_box")->setCurrentIndex(1);
        DragSlider(editor.findChild<TrackSlider*>("TITLE_JD"), 20);
    }

    ClickTimelineAt(editor.Timeline(), 1.0);
    addKey->click();
    x->setValue(10);
    y->setValue(15);
    DragSlider(width, -6);  // 100 % -> 71 %, the height locked along
    ClickTimelineAt(editor.Timeline(), 3.0);
    addKey->click();
    x->setValue(60);
    y->setValue(55);
    DragSlider(width, 12);  // 71 % -> 129 %
    DragSlider(editor.findChild<TrackSlider*>("Rotate_JD"), 30);
    DragSlider(editor.findChild<TrackSlider*>("Opacity_JD"), -50);

    ExpectOutputMatchesPreview(session, editor.Timeline(), document.Layers(), video_, dir,
                               {1.0, 2.0, 2.4, 3.0, 3.6});
    if (QTest::currentTestFailed()) return;
    // Between the keys the picture really moved, grew, turned and faded,
    // and an animation plays from the first key.
    const auto& layer = static_cast<const TImageLayer&>(document.Layers().At(0));
    const TMyImage_LAYER& key = *layer.Keyframes[1];
    ClickTimelineAt(editor.Timeline(), 2.0);
    QCOMPARE(layer.State.PosX, 35.0);
    QCOMPARE(layer.State.WidthPercent, 100);
    QVERIFY(key.Angle != 0 && layer.State.Angle != 0 && layer.State.Angle != key.Angle);
    QVERIFY(layer.State.Opacity > key.Opacity && layer.State.Opacity < 255);
    QCOMPARE(layer.CurrentFrame, animated ? 2 : 0);
    ClickTimelineAt(editor.Timeline(), 3.6);
    QCOMPARE(layer.CurrentFrame, animated ? 5 : 0);
}

void PreviewMatchesOutputTest::keyedShapeAtAndBetweenKeys_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("option");        // a check box of the kind, checked before drawing
    QTest::addColumn<QList<QPoint>>("points");  // left presses, then a right press
    QTest::addColumn<QPoint>("grab");           // on the shape, away from its points
    QTest::addColumn<int>("turn");              // rotation slider offset at the second key
    QTest::newRow("closed filled line")
        << "line_radio"
        << "line_close" << QList<QPoint>{{40, 40}, {120, 50}, {80, 110}} << QPoint(80, 45) << 0;
    QTest::newRow("curve with an arrow")
        << "BZ_RADIO"
        << "curve_arrow" << QList<QPoint>{{30, 200}, {90, 196}, {150, 200}} << QPoint(60, 199) << 0;
    QTest::newRow("filled rectangle, turned")
        << "R_RADIO"
        << "R_FILL" << QList<QPoint>{{100, 60}, {200, 140}} << QPoint(150, 60) << 30;
}

void PreviewMatchesOutputTest::keyedShapeAtAndBetweenKeys() {
    QFETCH(QString, radio);
    QFETCH(QString, option);
    QFETCH(QList<QPoint>, points);
    QFETCH(QPoint, grab);
    QFETCH(int, turn);
    QTemporaryDir dir;
    EditorSession session;
    WatermarkDocument document;
    Decoder decoder;
    ShapeEditor editor(session, document, decoder);
    editor.show();
    QVERIFY(editor.Activate(video_, duration_));
    editor.Timeline()->SetScale(TimelineScale::Seconds);
    const int width = session.PreviewFrame.width();
    PreviewDisplay* display = editor.Display();
    editor.findChild<QRadioButton*>(radio)->setChecked(true);
    editor.findChild<QCheckBox*>(option)->setChecked(true);
    if (radio == "line_radio") editor.findChild<QCheckBox*>("line_fill")->setChecked(true);
    editor.AddShape();
    for (const QPoint& p : points) ClickPreview(display, p, width);
    if (editor.DrawnShape()) ClickPreview(display, points.back(), width, Qt::RightButton);
    QCOMPARE(document.Layers().Count(), 1);
    const auto& shape = static_cast<const TSignLayer&>(document.Layers().At(0));
    QCOMPARE(shape.State.Points.size(), size_t(points.size()));
    auto* addKey = editor.findChild<QToolButton*>("ADD_KEY");

    ClickTimelineAt(editor.Timeline(), 1.0);
    addKey->click();
    ClickTimelineAt(editor.Timeline(), 3.0);
    addKey->click();
    DragOnPreview(display, grab, grab + QPoint(100, 20), width);
    if (turn != 0) DragSlider(editor.findChild<TrackSlider*>("Rotate_JD"), turn);
    DragSlider(editor.findChild<TrackSlider*>("Opacity_JD"), -50);
    // The handles are the editor's own aid, never drawn into the output.
    ClickPreview(display, {310, 5}, width);
    QCOMPARE(shape.ShowHandles, 0);

    ExpectOutputMatchesPreview(session, editor.Timeline(), document.Layers(), video_, dir,
                               {1.0, 2.0, 2.4, 3.0, 3.6});
    if (QTest::currentTestFailed()) return;
    // Between the keys the shape really moved, faded and turned.
    const TMySign_LAYER& first = *shape.Keyframes[0];
    const TMySign_LAYER& second = *shape.Keyframes[1];
    QCOMPARE(FixedToFloat(second.Points[0].X) - FixedToFloat(first.Points[0].X), 100.0);
    ClickTimelineAt(editor.Timeline(), 2.0);
    QCOMPARE(FixedToFloat(shape.State.Points[0].Y), FixedToFloat(first.Points[0].Y) + 10);
    QVERIFY(shape.State.Opacity > second.Opacity && shape.State.Opacity < 255);
    if (turn != 0)
        QVERIFY(second.Angle != 0 && std::abs(shape.State.Angle) > 0 &&
                std::abs(shape.State.Angle) < std::abs(second.Angle));
}

QTEST_MAIN(PreviewMatchesOutputTest)
#include "preview_matches_output_test.moc"
