// The text editor and its style dialog on a real short video (offscreen):
// new layers, the controls and their write-through to keys, dragging text on
// the preview, the placement buttons, the scrolling notice and the style
// dialog's Cancel.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "conversion/NewLayerDefaults.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/ControlMath.h"
#include "editors/PreviewDisplay.h"
#include "editors/TextEditor.h"
#include "editors/TextStyleDialog.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "editors/WatermarkHistory.h"
#include "layers/TextLayer.h"
#include "media/Decoder.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

}  // namespace

class TextEditorTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newLayersGoOnTopInTheDialogsFontAndAtRandomSpots();
    void slidersWriteTheLayerAndTheKeyUnderThePlayhead();
    void loadingALayerAndAKeyShowsTheirValues();
    void dragMovesTheTextAndShiftLocksTheLargerMovement();
    void onlyEnabledUntiledTextsAndNotFrozenOnesAreGrabbed();
    void placementButtonsAndAutoSize();
    void scrollingNoticeComesOnce();
    void styleDialogWritesLiveAndCancelRestoresEverything();
    void undoAndRedoFinishedChanges();
    void whatTheEditorMakesFitsATemplate();
    void keysStopAtWhatATemplateHolds();
    void aStepThatCannotBeReadBackIsToldNotSkipped();

  private:
    TTextLayer& Text(int i = 0) { return static_cast<TTextLayer&>(layers_.At(i)); }
    // A text layer as the editor makes it, with `lines`.
    static std::unique_ptr<TTextLayer> NewText(const QStringList& lines) {
        auto layer = std::make_unique<TTextLayer>(lines);
        layer->State = NewTextLayerState();
        return layer;
    }
    template <class T>
    T* Find(const char* name) {
        T* found = editor_->findChild<T*>(QLatin1String(name));
        if (!found) found = editor_->StyleDialog()->findChild<T*>(QLatin1String(name));
        return found;
    }
    void DragSlider(const char* name, int dx) {
        auto* slider = Find<TrackSlider>(name);
        emit slider->thumbPressed(500);
        emit slider->thumbMoved(500 + dx);
        emit slider->thumbReleased();
    }
    QPointF Centre(const TTextLayer& layer) {
        const TMyTEXT_LAYER& s = layer.State;
        return {(s.BoundsLeft + s.BoundsRight) / 2.0, (s.BoundsTop + s.BoundsBottom) / 2.0};
    }
    void Press(QPointF p, Qt::KeyboardModifiers m = {}) {
        editor_->Display()->pressed(p, Qt::LeftButton, m);
    }
    void Hover(QPointF p) { editor_->Display()->moved(p, Qt::NoButton, {}); }
    void DragTo(QPointF p, Qt::KeyboardModifiers m = {}) {
        editor_->Display()->moved(p, Qt::LeftButton, m);
    }
    void Release(QPointF p) { editor_->Display()->released(p, Qt::LeftButton); }

    QString video_;
    int64_t duration_ = 0;
    QTemporaryDir settingsDir_;
    std::unique_ptr<Settings> settings_;
    EditorSession session_;
    WatermarkDocument document_;
    WatermarkLayers& layers_ = document_.Layers();
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<TextEditor> editor_;
    QStringList notices_;
};

void TextEditorTest::initTestCase() {
    SetMediaLibraryMessages(false);
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "text-editor.mp4";
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.seconds = "2";
    QString errors;
    video_ = media_fixtures::MakeVideo(recipe, &errors);
    QVERIFY2(!video_.isEmpty(), qPrintable(errors));
    Decoder probe;
    QVERIFY(probe.Open(video_));
    duration_ = probe.File().duration;
}

void TextEditorTest::init() {
    QFile::remove(settingsDir_.filePath("Setup.ini"));
    settings_ = std::make_unique<Settings>(settingsDir_.filePath("Setup.ini"), settingsDir_.path());
    session_ = EditorSession{};
    layers_.Clear();
    decoder_ = std::make_unique<Decoder>();
    editor_ = std::make_unique<TextEditor>(session_, document_, *decoder_, *settings_);
    editor_->Random().seed(11);
    notices_.clear();
    editor_->notice = [this](QWidget*, const QString& text) { notices_ << text; };
    editor_->show();
    QVERIFY(editor_->Activate(video_, duration_));
}

void TextEditorTest::cleanup() {
    editor_.reset();
    decoder_.reset();
}

void TextEditorTest::newLayersGoOnTopInTheDialogsFontAndAtRandomSpots() {
    TextStyle style;
    style.fontName = QStringLiteral("DejaVu Sans");
    style.sizeText = QStringLiteral("24");
    style.textColor = MakeColor(0, 0, 255);
    style.lineSpacing = 7;
    style.strokeFillColor = MakeColor(1, 2, 3);
    style.bold = true;  // not taken: a new layer starts plain
    editor_->StyleDialog()->ShowStyle(style);

    Find<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("First\nline two"));
    editor_->AddTextLayer();
    QCOMPARE(Text(0).Lines, (QStringList{QStringLiteral("First"), QStringLiteral("line two")}));
    // The text box edits the selected layer; the next layer takes its text too.
    Find<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("Second"));
    QCOMPARE(Text(0).Lines, QStringList{QStringLiteral("Second")});
    editor_->AddTextLayer();
    QCOMPARE(layers_.Count(), 2);
    QCOMPARE(Text(0).Lines, QStringList{QStringLiteral("Second")});
    Find<QPlainTextEdit>("Memo1")->clear();  // no lines: the layer keeps its text
    QCOMPARE(Text(0).Lines, QStringList{QStringLiteral("Second")});
    QCOMPARE(session_.CurrentLayerIndex, 0);
    for (int i = 0; i < 2; ++i) {
        const TMyTEXT_LAYER& s = Text(i).State;
        QVERIFY(s.PosX >= 10 && s.PosX <= 49 && s.PosX == std::floor(s.PosX));
        QVERIFY(s.PosY >= 30 && s.PosY <= 69 && s.PosY == std::floor(s.PosY));
        QCOMPARE(QString::fromStdString(s.FontName), QStringLiteral("DejaVu Sans"));
        QCOMPARE(s.FontSize, 24);
        QCOMPARE(s.TextColor, MakeColor(0, 0, 255));
        QCOMPARE(s.LineSpacing, 7);
        QCOMPARE(s.StrokeFillColor, MakeColor(1, 2, 3));
        QCOMPARE(int(s.Bold), 0);
        QCOMPARE(int(s.Opacity), 255);
        QCOMPARE(int(s.AlignLeft), 1);
    }
    // The new layer was drawn: its bounds lie in the frame.
    QVERIFY(Text(0).State.BoundsRight > Text(0).State.BoundsLeft);

    style.sizeText = QStringLiteral("");  // not a number: 18 for a new layer
    editor_->StyleDialog()->ShowStyle(style);
    editor_->AddTextLayer();
    QCOMPARE(Text(0).State.FontSize, 18);
}

void TextEditorTest::slidersWriteTheLayerAndTheKeyUnderThePlayhead() {
    editor_->AddTextLayer();
    editor_->findChild<QToolButton*>("ADD_KEY")->click();  // a key at 0, under the playhead
    QCOMPARE(Text().State.SelectedKeyIndex, 0);

    DragSlider("Opacity_JD", -80);  // from the right end (160) to 80
    QCOMPARE(int(Text().State.Opacity), 128);
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("50"));
    QCOMPARE(int(Text().Keyframes[0]->Opacity), 128);

    Find<QSpinBox>("ROTATE_X")->setValue(3);
    DragSlider("Rotate_JD", 160);
    QCOMPARE(Text().State.Angle, 1080);
    QCOMPARE(Text().State.AngleSlider, 360);
    QCOMPARE(Text().Keyframes[0]->Angle, 1080);
    QCOMPARE(Find<QLabel>("Label6")->text(), QStringLiteral("360"));

    Find<QComboBox>("TITLE_box")->setCurrentIndex(1);
    DragSlider("TITLE_JD", 36);
    QCOMPARE(int(Text().State.TileMode), 1);
    QCOMPARE(Text().State.TileSpacing, 50);
    QCOMPARE(int(Text().Keyframes[0]->TileMode), 0);  // tiles are not animated

    Find<QDoubleSpinBox>("text_x")->setValue(33);
    QCOMPARE(Text().State.PosX, 33.0);
    QCOMPARE(Text().Keyframes[0]->PosX, 33.0);
}

void TextEditorTest::loadingALayerAndAKeyShowsTheirValues() {
    editor_->AddTextLayer();
    TMyTEXT_LAYER& s = Text().State;
    s.Opacity = 255;
    s.AngleSlider = 360;
    s.Angle = 1080;
    s.TileSpacing = 50;
    s.PosX = 12.5;
    Text().AddKeyframe();
    s.AngleSlider = 0;
    s.Angle = 77;
    editor_->SelectLayer(0);
    QCOMPARE(Find<TrackSlider>("Opacity_JD")->Offset(), 160);
    QCOMPARE(Find<QLabel>("Label5")->text(), QStringLiteral("100"));
    QCOMPARE(Find<TrackSlider>("Rotate_JD")->Offset(), 0);
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 1);  // at 0 degrees, whatever Angle holds
    QCOMPARE(Find<TrackSlider>("TITLE_JD")->Offset(), 36);
    QCOMPARE(Find<QDoubleSpinBox>("text_x")->value(), 12.5);

    // Pressing the key's marker loads its values.
    editor_->Timeline()->StepToKey(0);
    QCOMPARE(Find<TrackSlider>("Rotate_JD")->Offset(), 160);
    QCOMPARE(Find<QSpinBox>("ROTATE_X")->value(), 3);
    QCOMPARE(Find<QLabel>("Label6")->text(), QStringLiteral("360"));
}

void TextEditorTest::dragMovesTheTextAndShiftLocksTheLargerMovement() {
    editor_->AddTextLayer();
    const QPointF start = Centre(Text());
    Hover(start);
    Press(start);
    const double x0 = Text().State.PosX, y0 = Text().State.PosY;
    DragTo(start + QPointF(32, 24));  // a tenth of the frame each way
    Release(start + QPointF(32, 24));
    const double px = std::nearbyint(x0 / 100 * kWidth), py = std::nearbyint(y0 / 100 * kHeight);
    QCOMPARE(Text().State.PosX, (px + 32) / kWidth * 100);
    QCOMPARE(Text().State.PosY, (py + 24) / kHeight * 100);
    QCOMPARE(Find<QDoubleSpinBox>("text_x")->value(), std::round(Text().State.PosX * 1e4) / 1e4);
    QVERIFY(!session_.MouseDragging);

    struct Step {
        QPointF move;
        bool xMoves, yMoves;
    } steps[] = {{{10, 4}, true, false}, {{4, 10}, false, true}, {{7, 7}, false, true}};
    for (const Step& step : steps) {
        const QPointF from = Centre(Text());
        Hover(from);
        Press(from, Qt::ShiftModifier);
        DragTo(from, Qt::ShiftModifier);  // the first Shift step sets the origin
        const double bx = Text().State.PosX, by = Text().State.PosY;
        DragTo(from + step.move, Qt::ShiftModifier);
        Release(from + step.move);
        QCOMPARE(Text().State.PosX != bx, step.xMoves);
        QCOMPARE(Text().State.PosY != by, step.yMoves);
        QVERIFY(!session_.AxisLocked);
    }
}

void TextEditorTest::onlyEnabledUntiledTextsAndNotFrozenOnesAreGrabbed() {
    editor_->AddTextLayer();
    editor_->AddTextLayer();  // index 0, in front
    // Both on one spot: index 0 is tested first.
    for (int i = 0; i < 2; ++i) {
        Text(i).State.PosX = 20;
        Text(i).State.PosY = 50;
    }
    editor_->RenderPreview();
    const QPointF spot = Centre(Text(0));
    editor_->SelectLayer(1);
    Hover(spot);
    Press(spot);
    Release(spot);
    QCOMPARE(session_.CurrentLayerIndex, 0);

    // Frozen on layer 1: the one in front no longer intercepts the press.
    editor_->SelectLayer(1);
    editor_->SetFreezeOthers(true);
    Press(spot);
    Release(spot);
    QCOMPARE(session_.CurrentLayerIndex, 1);
    editor_->SetFreezeOthers(false);

    Text(0).Enabled = 0;
    Press(spot);
    Release(spot);
    QCOMPARE(session_.CurrentLayerIndex, 1);
    Text(1).State.TileMode = 1;
    editor_->SelectLayer(0);
    Press(spot);
    Release(spot);
    QCOMPARE(session_.CurrentLayerIndex, 0);  // nothing grabbable: unchanged
}

void TextEditorTest::placementButtonsAndAutoSize() {
    editor_->AddTextLayer();
    editor_->findChild<QToolButton*>("VaskButton5")->click();
    const TMyTEXT_LAYER& s = Text().State;
    const QPointF centre =
        TextPlacement(5, kWidth, kHeight, s.FontSize, s.TextWidth, s.TextHeight, s.LineHeight);
    QCOMPARE(s.PosX, double(std::nearbyint(centre.x())));
    QCOMPARE(s.PosY, double(std::nearbyint(centre.y())));

    Find<QCheckBox>("AutoSizeCheck")->setChecked(true);
    QCOMPARE(int(s.AutoSize), 1);
    QCOMPARE(s.AutoFontRatio, 18.0 / kWidth);
    QCOMPARE(s.AutoLineSpacingRatio, 10.0 / kHeight);
    // A new size in the style dialog keeps the automatic size and its ratio.
    Find<QComboBox>("fontsizeBox")->setCurrentText(QStringLiteral("36"));
    QCOMPARE(s.FontSize, 36);
    QCOMPARE(int(s.AutoSize), 1);
    QCOMPARE(s.AutoFontRatio, 36.0 / kWidth);
}

void TextEditorTest::scrollingNoticeComesOnce() {
    editor_->AddTextLayer();
    auto* scroll = Find<QCheckBox>("CheckBox14");
    scroll->setChecked(true);
    QCOMPARE(notices_.size(), 1);
    QVERIFY(notices_[0].contains(QStringLiteral("\"Scrolling\"")));
    QCOMPARE(int(Text().State.ScrollEnabled), 1);
    QCOMPARE(settings_->ScrollTip(), QStringLiteral("1"));
    scroll->setChecked(false);
    scroll->setChecked(true);
    QCOMPARE(notices_.size(), 1);
}

void TextEditorTest::styleDialogWritesLiveAndCancelRestoresEverything() {
    editor_->AddTextLayer();
    Find<QCheckBox>("AutoSizeCheck")->setChecked(true);
    const TMyTEXT_LAYER before = Text().State;
    const QStringList textBefore = Text().Lines;
    TextStyleDialog* dialog = editor_->StyleDialog();
    dialog->pickColor = [](QWidget*, const QColor&) { return QColor(0, 255, 0); };

    dialog->Begin();  // as opening it does
    dialog->show();
    Find<QComboBox>("fontsizeBox")->setCurrentText(QStringLiteral("40"));
    QCOMPARE(Text().State.FontSize, 40);  // written at once
    Find<QToolButton>("checkbox16")->click();
    Find<QToolButton>("SpeedButton7")->click();
    QCOMPARE(int(Text().State.AlignRight), 1);
    QCOMPARE(int(Text().State.AlignLeft), 0);
    QTest::mouseClick(Find<QToolButton>("Shape12"), Qt::LeftButton);
    QCOMPARE(Text().State.TextColor, MakeColor(0, 255, 0));
    Find<QCheckBox>("TEXTStroke")->setChecked(true);
    Find<QCheckBox>("TEXT3D")->setChecked(true);  // the outline goes off
    QCOMPARE(int(Text().State.StrokeEnabled), 0);
    QCOMPARE(int(Text().State.CircleEnabled), 1);
    Find<QSpinBox>("circle_box3")->setValue(10);
    QCOMPARE(Text().State.CircleStartAngle, 170);
    Find<QToolButton>("SpeedButton8")->click();  // ©
    QCOMPARE(Text().Lines.last().right(1), QStringLiteral("\u00A9"));
    QVERIFY(Text().State.AutoFontRatio != before.AutoFontRatio);
    Find<QPushButton>("VaskButton1")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(Text().Lines, textBefore);
    QCOMPARE(Text().State, before);  // style and the automatic size ratios
    QCOMPARE(Find<QComboBox>("fontsizeBox")->currentText(), QStringLiteral("18"));

    dialog->Begin();
    dialog->show();
    Find<QToolButton>("CheckBox9")->click();
    Find<QPushButton>("ADD_TEXT_BUTTON")->click();
    QCOMPARE(int(Text().State.Italic), 1);  // OK keeps
}

void TextEditorTest::undoAndRedoFinishedChanges() {
    WatermarkHistory history;
    history.Reset(layers_);
    editor_->SetHistory(&history);
    auto* undo = editor_->findChild<QAction*>("Undo");
    auto* redo = editor_->findChild<QAction*>("Redo");
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));

    editor_->AddTextLayer();
    const double placed = Text().State.PosX;
    Find<QDoubleSpinBox>("text_x")->setValue(33);
    // A press on the ruler only seeks: no step.
    QTest::mousePress(editor_->Timeline(), Qt::LeftButton, {}, QPoint(12, 30));
    QTest::mouseRelease(editor_->Timeline(), Qt::LeftButton, {}, QPoint(12, 30));
    QCOMPARE(history.UndoSteps(), size_t{2});

    undo->trigger();
    QCOMPARE(Text().State.PosX, placed);
    QCOMPARE(Find<QDoubleSpinBox>("text_x")->value(), placed);  // the controls follow
    undo->trigger();
    QCOMPARE(layers_.Count(), 0);
    QCOMPARE(session_.CurrentLayerIndex, -1);
    undo->trigger();  // nothing more
    QCOMPARE(layers_.Count(), 0);
    redo->trigger();
    redo->trigger();
    QCOMPARE(layers_.Count(), 1);
    QCOMPARE(Text().State.PosX, 33.0);

    for (int i = 1; i <= 150; ++i) Find<QDoubleSpinBox>("text_x")->setValue(i);
    QVERIFY2(history.UndoSteps() >= 100, qPrintable(QString::number(history.UndoSteps())));
    for (int i = 0; i < 100; ++i) undo->trigger();
    QCOMPARE(Text().State.PosX, 50.0);
    // A new change after undoing drops what could be redone.
    Find<QDoubleSpinBox>("text_x")->setValue(7);
    QVERIFY(!history.CanRedo());
}

// Everything a user can type, drag or add stays inside what a template holds,
// so the watermark saves and reads back.
void TextEditorTest::whatTheEditorMakesFitsATemplate() {
    QStringList messages;
    editor_->message = [&](QWidget*, const QString& text, const QString&) { messages << text; };
    editor_->AddTextLayer();

    // Pasted text past the line count and a line past the line length is cut.
    QStringList many;
    for (int i = 0; i < kMaxTemplateTextLines + 20; ++i) many << QStringLiteral("line %1").arg(i);
    many[3] = QString(kMaxTemplateLineLength + 5, u'x');
    auto* memo = Find<QPlainTextEdit>("Memo1");
    memo->setPlainText(many.join(u'\n'));
    QCOMPARE(Text().Lines.size(), kMaxTemplateTextLines);
    QCOMPARE(Text().Lines[3].size(), kMaxTemplateLineLength);
    QCOMPARE(Text().Lines.last(), QStringLiteral("line %1").arg(kMaxTemplateTextLines - 1));
    QCOMPARE(memo->toPlainText(), Text().Lines.join(u'\n'));  // the box shows what is kept

    // The size box: digits only, as many as the largest size needs; letters
    // are dropped, Backspace and Delete edit as in any text box.
    QLineEdit* size = Find<QComboBox>("fontsizeBox")->lineEdit();
    size->clear();
    QTest::keyClicks(size, QStringLiteral("12a3"));
    QCOMPARE(size->text(), QStringLiteral("123"));
    QTest::keyClick(size, Qt::Key_Backspace);
    QCOMPARE(size->text(), QStringLiteral("12"));
    QCOMPARE(Text().State.FontSize, 12);
    QTest::keyClicks(size, QStringLiteral("99999999"));
    QCOMPARE(size->text(), QStringLiteral("129999"));
    QCOMPARE(Text().State.FontSize, kMaxTemplateFontSize);

    // A drag far past the frame stops at the furthest position a template holds.
    const QPointF from = Centre(Text());
    Hover(from);
    Press(from);
    DragTo(from + QPointF(1e9, -1e9));
    Release(from + QPointF(1e9, -1e9));
    QCOMPARE(Text().State.PosX, kMaxTemplatePosition);
    QCOMPARE(Text().State.PosY, -kMaxTemplatePosition);

    // Layers up to the most a template holds, then a message and no more.
    while (layers_.Count() < kMaxTemplateLayers)
        layers_.InsertTop(NewText({QStringLiteral("filler")}));
    editor_->AddTextLayer();
    QCOMPARE(layers_.Count(), kMaxTemplateLayers);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QString::number(kMaxTemplateLayers)), qPrintable(messages[0]));

    QTemporaryDir dir;
    const QString path = dir.filePath("limits.tessaly.json");
    QString error;
    QVERIFY2(SaveWatermarkTemplate(path, layers_, EffectSettings{}, &error), qPrintable(error));
    std::optional<LoadedTemplate> loaded = LoadWatermarkTemplate(path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QCOMPARE(loaded->layers.Count(), kMaxTemplateLayers);
}

// Keys: ADD_KEY and a Shift-copy stop at the most keys a layer may have; a
// finished change that would make the template larger than a template file
// may be is taken back.
void TextEditorTest::keysStopAtWhatATemplateHolds() {
    editor_->AddTextLayer();
    TimelineView* timeline = editor_->Timeline();
    timeline->SetScale(TimelineScale::Seconds);
    const auto move = [timeline](QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, p, timeline->mapToGlobal(p), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(timeline, &event);
    };
    TTextLayer& text = Text();
    text.State.Time = 1000000;  // the existing keys lie off the playhead
    for (int i = 1; i < kMaxTemplateKeyframes; ++i) text.AddKeyframe();
    auto* addKey = editor_->findChild<QToolButton*>("ADD_KEY");
    timeline->Refresh();
    QVERIFY(addKey->isEnabled());
    addKey->click();  // the last one that fits, at 0
    QCOMPARE(text.KeyframeCount(), size_t(kMaxTemplateKeyframes));
    QCOMPARE(text.KeyTime(0), int64_t{0});
    move({40, 30}, Qt::NoButton);
    QTest::mousePress(timeline, Qt::LeftButton, {}, QPoint(40, 30));  // off the keys
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, QPoint(40, 30));
    QVERIFY(!addKey->isEnabled());
    timeline->AddKey();
    QCOMPARE(text.KeyframeCount(), size_t(kMaxTemplateKeyframes));
    // Shift on the key at 0 and a drag: no copy, and the key stays.
    move({12, 46}, Qt::NoButton);
    QTest::mousePress(timeline, Qt::LeftButton, Qt::ShiftModifier, QPoint(12, 46));
    move({22, 46}, Qt::LeftButton);
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, QPoint(22, 46));
    QCOMPARE(text.KeyframeCount(), size_t(kMaxTemplateKeyframes));
    QCOMPARE(text.KeyTime(0), int64_t{0});

    // So many text keys make a file larger than a template may be: with
    // undo on, the next finished change takes the watermark back to the
    // last one that fits, and says so.
    QStringList messages;
    editor_->message = [&](QWidget*, const QString& text, const QString&) { messages << text; };
    WatermarkLayers small;
    small.InsertTop(NewText({QStringLiteral("small")}));
    WatermarkHistory history;
    history.Reset(small);
    editor_->SetHistory(&history);
    Find<QDoubleSpinBox>("text_x")->setValue(21);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(layers_.Count(), 1);
    QCOMPARE(Text().Lines, QStringList{QStringLiteral("small")});
    QCOMPARE(Text().KeyframeCount(), size_t{0});
    QVERIFY(!history.CanUndo());
}

// A step the template reader refuses is reported, and undo does not pass
// over it to an older one.
void TextEditorTest::aStepThatCannotBeReadBackIsToldNotSkipped() {
    QStringList messages;
    editor_->message = [&](QWidget*, const QString& text, const QString&) { messages << text; };
    QStringList tooMany;
    for (int i = 0; i <= kMaxTemplateTextLines; ++i) tooMany << QStringLiteral("x");
    editor_->AddTextLayer();
    Text().Lines = tooMany;  // as no control makes it
    WatermarkHistory history;
    history.Reset(layers_);
    editor_->SetHistory(&history);
    Find<QDoubleSpinBox>("text_x")->setValue(40);
    QCOMPARE(history.UndoSteps(), size_t{1});

    editor_->findChild<QAction*>("Undo")->trigger();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("Lines")), qPrintable(messages[0]));
    QCOMPARE(Text().State.PosX, 40.0);  // nothing changed
    QCOMPARE(history.UndoSteps(), size_t{1});
    QVERIFY(!history.CanRedo());

    QString error;
    QVERIFY(!history.Undo(layers_, &error));
    QVERIFY(error.contains(QString::number(kMaxTemplateTextLines)));
}

QTEST_MAIN(TextEditorTest)
#include "text_editor_test.moc"
