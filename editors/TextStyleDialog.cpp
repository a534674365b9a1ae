/*
 * Builds the modal style dialog that edits the text layer selected in the text editor, keeping its
 * own TextStyle in style_. Each control change goes through Changed, which reads every control
 * into style_, writes it to the layer with ApplyStyle, then re-renders the preview or reruns the
 * automatic size. Colours go through PickSwatch instead, since the swatches are never read back.
 * ShowStyle loads the controls under the showing_ guard so these handlers stay silent. exec first
 * takes a snapshot of the text, style and automatic-size ratios, which Cancel writes back into the
 * layer; OK only closes, because the changes are in the layer already.
 */
#include "editors/TextStyleDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>

#include "editors/ColourSwatch.h"
#include "editors/EditorSession.h"
#include "editors/TextEditor.h"
#include "layers/TextLayer.h"

namespace {

// Preset sizes only; the box is editable, so any digits may be typed and FontSizeFromText clamps
// them later.
const char* const kSizes[] = {"8",  "9",  "10", "11", "12", "14", "16",  "18",  "20", "22",
                              "24", "28", "36", "48", "72", "96", "128", "160", "200"};

QSpinBox* Spin(const char* name, int min, int max, int step, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(min, max);
    box->setSingleStep(step);
    return box;
}

QToolButton* Toggle(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setCheckable(true);
    return button;
}

}  // namespace

TextStyleDialog::TextStyleDialog(TextEditor& editor) : QDialog(&editor), editor_(editor) {
    setObjectName("TTEXT_setup_Form");
    setWindowTitle(QStringLiteral("Font"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // ShowStyle with the default TextStyle sets the starting controls, so a first new layer takes
    // those defaults unless the user changes them.
    pickColor = AskColour;
    Build();
    ShowStyle(style_);
}

void TextStyleDialog::Build() {
    auto* grid = new QGridLayout(this);
    int row = 0;

    font_ = new QComboBox(this);
    font_->setObjectName("font_list1");
    QStringList families = QFontDatabase::families();
    // Arial is the default font name, so it is added when the system lacks it and the combo can
    // still select it.
    if (!families.contains(QStringLiteral("Arial"))) families << QStringLiteral("Arial");
    families.sort(Qt::CaseInsensitive);
    font_->addItems(families);
    size_ = new QComboBox(this);
    size_->setObjectName("fontsizeBox");
    size_->setEditable(true);
    for (const char* size : kSizes) size_->addItem(QLatin1String(size));
    // Digits only, as many as the largest size needs.
    size_->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), size_));
    grid->addWidget(new QLabel(tr("Font"), this), row, 0);
    grid->addWidget(font_, row, 1, 1, 3);
    grid->addWidget(size_, row++, 4);

    bold_ = Toggle("checkbox16", tr("B"), this);
    italic_ = Toggle("CheckBox9", tr("I"), this);
    const char* alignNames[] = {"SpeedButton5", "SpeedButton6", "SpeedButton7"};
    const QString alignTexts[] = {tr("Left"), tr("Centre"), tr("Right")};
    // The group is exclusive, so checking one alignment button unchecks the other two; Bold and
    // Italic stay independent.
    auto* alignGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        align_[i] = Toggle(alignNames[i], alignTexts[i], this);
        alignGroup->addButton(align_[i], i);
    }
    textColor_ = new ColourSwatch("Shape12", this);
    auto* styleRow = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(bold_), static_cast<QWidget*>(italic_)})
        styleRow->addWidget(w);
    for (QToolButton* b : align_) styleRow->addWidget(b);
    styleRow->addWidget(new QLabel(tr("Colour"), this));
    styleRow->addWidget(textColor_);
    styleRow->addStretch(1);
    grid->addLayout(styleRow, row++, 0, 1, 5);

    // Line spacing and shadow distance may be negative, letter spacing may not, and scale is a
    // percentage from 1 to 500.
    lineSpacing_ = Spin("LabeledEdit1", -10000, 10000, 5, this);
    charSpacing_ = Spin("bsSkinSpinEdit1", 0, 10000, 5, this);
    scaleX_ = Spin("Scale_w", 1, 500, 5, this);
    scaleY_ = Spin("Scale_h", 1, 500, 5, this);
    scaleX_->setSuffix(QStringLiteral("%"));
    scaleY_->setSuffix(QStringLiteral("%"));
    grid->addWidget(new QLabel(tr("Line spacing"), this), row, 0);
    grid->addWidget(lineSpacing_, row, 1);
    grid->addWidget(new QLabel(tr("Letter spacing"), this), row, 2);
    grid->addWidget(charSpacing_, row++, 3);
    grid->addWidget(new QLabel(tr("Scale"), this), row, 0);
    grid->addWidget(scaleX_, row, 1);
    grid->addWidget(scaleY_, row++, 3);

    auto* shadowBox = new QGroupBox(tr("Shadow"), this);
    auto* shadowRow = new QHBoxLayout(shadowBox);
    shadow_ = new QCheckBox(tr("Enable"), shadowBox);
    shadow_->setObjectName("CheckBox14");
    shadowDistance_ = Spin("edit2", -10000, 10000, 1, shadowBox);
    shadowColor_ = new ColourSwatch("Shape43", shadowBox);
    shadowRow->addWidget(shadow_);
    shadowRow->addWidget(new QLabel(tr("Distance"), shadowBox));
    shadowRow->addWidget(shadowDistance_);
    shadowRow->addWidget(shadowColor_);
    grid->addWidget(shadowBox, row++, 0, 1, 5);

    auto* strokeBox = new QGroupBox(tr("Outline"), this);
    auto* strokeRow = new QHBoxLayout(strokeBox);
    stroke_ = new QCheckBox(tr("Enable"), strokeBox);
    stroke_->setObjectName("TEXTStroke");
    strokeWidth_ = Spin("bsSkinSpinEdit2", 1, 10000, 1, strokeBox);
    strokeFilled_ = new QCheckBox(tr("Fill"), strokeBox);
    strokeFilled_->setObjectName("CheckBox2");
    strokeFillColor_ = new ColourSwatch("Shape1", strokeBox);
    strokeRow->addWidget(stroke_);
    strokeRow->addWidget(new QLabel(tr("Width"), strokeBox));
    strokeRow->addWidget(strokeWidth_);
    strokeRow->addWidget(strokeFilled_);
    strokeRow->addWidget(strokeFillColor_);
    grid->addWidget(strokeBox, row++, 0, 1, 5);

    auto* circleBox = new QGroupBox(tr("Ellipse"), this);
    auto* circleRow = new QHBoxLayout(circleBox);
    circle_ = new QCheckBox(tr("Enable"), circleBox);
    circle_->setObjectName("TEXT3D");
    circleRow->addWidget(circle_);
    const char* circleNames[] = {"circle_box1", "circle_box2", "circle_box3", "circle_box4"};
    for (int i = 0; i < 4; ++i) {
        // The first two boxes are radii starting at 1, and the last two are the shown start and
        // end angles, allowed within one turn either way.
        circleBox_[i] = i < 2 ? Spin(circleNames[i], 1, 10000, 1, circleBox)
                              : Spin(circleNames[i], -359, 359, 1, circleBox);
        circleRow->addWidget(circleBox_[i]);
    }
    grid->addWidget(circleBox, row++, 0, 1, 5);

    auto* bottom = new QHBoxLayout;
    const char* symbolNames[] = {"SpeedButton8", "SpeedButton1", "SpeedButton2"};
    const QString symbols[] = {QStringLiteral("\u00A9"), QStringLiteral("\u00AE"),
                               QStringLiteral("\u2122")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(symbolNames[i]));
        button->setText(symbols[i]);
        button->setToolTip(tr("Add Symbol"));
        bottom->addWidget(button);
        // The symbol is copied into the lambda, since symbols is a local array that is gone once
        // Build returns.
        const QString symbol = symbols[i];
        connect(button, &QToolButton::clicked, this,
                [this, symbol] { editor_.AppendToText(symbol); });
    }
    bottom->addStretch(1);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("ADD_TEXT_BUTTON");
    // Default button, so Enter in the dialog presses OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("VaskButton1");
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, row++, 0, 1, 5);
    connect(ok, &QPushButton::clicked, this, &TextStyleDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &TextStyleDialog::Cancel);

    // Fields the automatic size depends on re-run it; the rest re-render.
    const auto sized = [this] { Changed(true); };
    const auto plain = [this] { Changed(false); };
    connect(font_, &QComboBox::currentTextChanged, this, sized);
    connect(size_, &QComboBox::currentTextChanged, this, sized);
    for (QSpinBox* box : {lineSpacing_, charSpacing_, scaleX_, scaleY_, shadowDistance_})
        connect(box, &QSpinBox::valueChanged, this, sized);
    for (QToolButton* b : {bold_, italic_, align_[0], align_[1], align_[2]})
        connect(b, &QToolButton::toggled, this, plain);
    for (QCheckBox* box : {shadow_, strokeFilled_}) connect(box, &QCheckBox::toggled, this, plain);
    connect(strokeWidth_, &QSpinBox::valueChanged, this, plain);
    for (QSpinBox* box : circleBox_) connect(box, &QSpinBox::valueChanged, this, plain);
    // Outline and ellipse exclude each other.
    connect(stroke_, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking the other box fires its own toggled(false), which calls Changed once before
        // this lambda's own call does.
        if (on) circle_->setChecked(false);
        Changed(false);
    });
    connect(circle_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) stroke_->setChecked(false);
        Changed(false);
    });
    textColor_->released = [this](Qt::MouseButton b) {
        // A right-button release does nothing; any other button opens the picker for that field.
        if (b != Qt::RightButton) PickSwatch(textColor_, &TextStyle::textColor);
    };
    shadowColor_->released = [this](Qt::MouseButton b) {
        if (b != Qt::RightButton) PickSwatch(shadowColor_, &TextStyle::shadowColor);
    };
    strokeFillColor_->released = [this](Qt::MouseButton b) {
        if (b != Qt::RightButton) PickSwatch(strokeFillColor_, &TextStyle::strokeFillColor);
    };
}

void TextStyleDialog::ShowSwatch(ColourSwatch* swatch, TColor color) {
    swatch->ShowColour(color);
}

void TextStyleDialog::ShowStyle(TextStyle style) {
    // While showing_ is set, every signal the setters below raise reaches Changed or PickSwatch
    // and returns at once.
    showing_ = true;
    bold_->setChecked(style.bold);
    italic_->setChecked(style.italic);
    align_[std::clamp(style.alignment, 0, 2)]->setChecked(true);
    // setCurrentText only selects an existing item in the non-editable font list, so a layer's
    // font that is missing on this system is added first.
    if (font_->findText(style.fontName) < 0) font_->addItem(style.fontName);
    font_->setCurrentText(style.fontName);
    size_->setCurrentText(style.sizeText);
    ShowSwatch(textColor_, style.textColor);
    lineSpacing_->setValue(style.lineSpacing);
    charSpacing_->setValue(style.charSpacing);
    scaleX_->setValue(style.scaleX);
    scaleY_->setValue(style.scaleY);
    shadow_->setChecked(style.shadowEnabled);
    shadowDistance_->setValue(style.shadowDistance);
    ShowSwatch(shadowColor_, style.shadowColor);
    stroke_->setChecked(style.strokeEnabled);
    strokeWidth_->setValue(style.strokeWidth);
    strokeFilled_->setChecked(style.strokeFilled);
    ShowSwatch(strokeFillColor_, style.strokeFillColor);
    circle_->setChecked(style.circleEnabled);
    const int circle[] = {style.radiusX, style.radiusY, style.startBox, style.endBox};
    for (int i = 0; i < 4; ++i) circleBox_[i]->setValue(circle[i]);
    // Kept as the dialog's state, which Style() returns and the next ReadControls starts from.
    style_ = style;
    showing_ = false;
}

TextStyle TextStyleDialog::ReadControls() const {
    TextStyle s = style_;  // the swatches' colours are kept here
    s.bold = bold_->isChecked();
    s.italic = italic_->isChecked();
    // Right wins over centre; with no button checked the result is left.
    s.alignment = align_[2]->isChecked() ? 2 : align_[1]->isChecked() ? 1 : 0;
    s.fontName = font_->currentText();
    s.sizeText = size_->currentText();
    s.lineSpacing = lineSpacing_->value();
    s.charSpacing = charSpacing_->value();
    s.scaleX = scaleX_->value();
    s.scaleY = scaleY_->value();
    s.shadowEnabled = shadow_->isChecked();
    s.shadowDistance = shadowDistance_->value();
    s.strokeEnabled = stroke_->isChecked();
    s.strokeWidth = strokeWidth_->value();
    s.strokeFilled = strokeFilled_->isChecked();
    s.circleEnabled = circle_->isChecked();
    s.radiusX = circleBox_[0]->value();
    s.radiusY = circleBox_[1]->value();
    s.startBox = circleBox_[2]->value();
    s.endBox = circleBox_[3]->value();
    return s;
}

void TextStyleDialog::Changed(bool affectsAutoSize) {
    // Controls set by ShowStyle, or while the editor loads a layer, must not write back into the
    // layer.
    if (showing_ || editor_.Session().ControlsLoading) return;
    // style_ is updated before the layer check, so with no text layer selected the changes still
    // stay in the dialog for the next new layer.
    style_ = ReadControls();
    TTextLayer* layer = editor_.SelectedTextLayer();
    if (!layer) return;
    ApplyStyle(style_, layer->State);
    // Only size-related fields rerun the automatic size, and only when its box is checked; every
    // other case just renders.
    if (affectsAutoSize && editor_.AutoSizeChecked())
        editor_.RerunAutoSize();
    else
        editor_.RenderPreview();
    // The signal is the editor's own, so listeners of the editor hear of each style edit.
    emit editor_.changeFinished();
}

void TextStyleDialog::PickSwatch(ColourSwatch* swatch, TColor TextStyle::*field) {
    if (showing_ || editor_.Session().ControlsLoading) return;
    // No colour (the user cancelled) leaves style_, the swatch and the layer as they were.
    const std::optional<QColor> chosen = pickColor(this, ToQColor(style_.*field));
    if (!chosen) return;
    // The member pointer picks which of the three colours is set, e.g. &TextStyle::shadowColor.
    // style_ and the swatch change even with no layer selected.
    style_.*field = FromQColor(*chosen);
    ShowSwatch(swatch, style_.*field);
    if (TTextLayer* layer = editor_.SelectedTextLayer()) {
        ApplyStyle(style_, layer->State);
        editor_.RenderPreview();
        emit editor_.changeFinished();
    }
}

void TextStyleDialog::Begin() {
    Snapshot snapshot{editor_.Text(), ReadControls()};
    // Without a selected layer the ratios stay 0; Cancel then does not use the snapshot, since it
    // needs a layer.
    if (const TTextLayer* layer = editor_.SelectedTextLayer()) {
        snapshot.autoFontRatio = layer->State.AutoFontRatio;
        snapshot.autoLineSpacingRatio = layer->State.AutoLineSpacingRatio;
    }
    snapshot_ = snapshot;
}

int TextStyleDialog::exec() {
    Begin();
    const int result = QDialog::exec();
    // The snapshot is cleared after the dialog closes, so a Cancel outside an open session only
    // rejects.
    snapshot_.reset();
    return result;
}

void TextStyleDialog::Ok() {
    // Every change already reached the layer as it was made, so OK only closes.
    accept();
}

void TextStyleDialog::Cancel() {
    TTextLayer* layer = editor_.SelectedTextLayer();
    // Without a layer, or without a snapshot from exec or Begin, there is nothing to restore.
    if (!layer || !snapshot_) {
        reject();
        return;
    }
    EditorSession& session = editor_.Session();
    const bool was = session.ControlsLoading;
    // ControlsLoading stays set while the text box and controls are reset, so the editor's text
    // handler and Changed do not write half-restored values into the layer. Afterwards the
    // previous value is put back rather than false.
    session.ControlsLoading = true;
    editor_.SetText(snapshot_->text);
    ShowStyle(snapshot_->style);
    session.ControlsLoading = was;
    // An empty snapshot text leaves the layer's lines as they are.
    if (!snapshot_->text.isEmpty()) layer->Lines = snapshot_->text;
    ApplyStyle(snapshot_->style, layer->State);
    // The automatic size follows the restored size, not the cancelled one.
    layer->State.AutoFontRatio = snapshot_->autoFontRatio;
    layer->State.AutoLineSpacingRatio = snapshot_->autoLineSpacingRatio;
    editor_.RenderPreview();
    emit editor_.changeFinished();
    reject();
}
