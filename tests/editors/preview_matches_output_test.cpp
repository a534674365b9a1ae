// What the text editor previews is what the conversion writes: a watermark
// made in the editor (a text keyed at two times), saved as a template and
// drawn by `tessaly-batch render` at and between the keys, gives the
// editor's preview picture exactly.

#include <QDoubleSpinBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "conversion/WatermarkTemplate.h"
#include "editors/TextEditor.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "layers/TextLayer.h"
#include "media/Decoder.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

class PreviewMatchesOutputTest : public QObject {
    Q_OBJECT

  private slots:
    void keyedTextAtAndBetweenKeys();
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

}  // namespace

void PreviewMatchesOutputTest::keyedTextAtAndBetweenKeys() {
    SetMediaLibraryMessages(false);
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "preview-vs-output.mp4";
    recipe.seconds = "4";
    QString errors;
    const QString video = media_fixtures::MakeVideo(recipe, &errors);
    QVERIFY2(!video.isEmpty(), qPrintable(errors));
    Decoder probe;
    QVERIFY(probe.Open(video));

    QTemporaryDir dir;
    Settings settings(dir.filePath("Setup.ini"), dir.path());
    EditorSession session;
    WatermarkDocument document;
    WatermarkLayers& layers = document.Layers();
    Decoder decoder;
    TextEditor editor(session, document, decoder, settings);
    editor.show();
    QVERIFY(editor.Activate(video, probe.File().duration));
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
    emit opacity->thumbPressed(0);
    emit opacity->thumbMoved(-60);  // 160 -> 100: opacity 159
    emit opacity->thumbReleased();

    const QString mark = dir.filePath("mark.tessaly.json");
    QString error;
    QVERIFY2(SaveWatermarkTemplate(mark, layers, EffectSettings{}, &error), qPrintable(error));

    for (double t : {1.0, 2.0, 2.4, 3.0, 3.6}) {
        ClickTimelineAt(editor.Timeline(), t);
        const QImage preview = session.PreviewFrame.convertToFormat(QImage::Format_RGB32);
        const QImage output = RenderWithBatch(
            mark, video, t, dir.filePath(QStringLiteral("at-%1.png").arg(t)), &errors);
        QVERIFY2(!output.isNull(), qPrintable(errors));
        QCOMPARE(output.size(), preview.size());
        QVERIFY2(output == preview, qPrintable(QStringLiteral("differs at %1 s").arg(t)));
    }
    // Between the keys the text really moved and faded.
    ClickTimelineAt(editor.Timeline(), 2.0);
    const TMyTEXT_LAYER& state = static_cast<TTextLayer&>(layers.At(0)).State;
    QCOMPARE(state.PosX, 33.5);
    QVERIFY(state.Opacity > 159 && state.Opacity < 255);
}

QTEST_MAIN(PreviewMatchesOutputTest)
#include "preview_matches_output_test.moc"
