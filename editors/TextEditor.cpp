/*
 * A text-watermark editor: builds a grid of controls wired to handlers that write the selected
 * text layer's live state, then re-render the preview. Position, opacity and rotation also go into
 * the selected key; tile and scrolling settings stay on the live state only. LoadLayer and LoadKey
 * fill the controls from a layer or a key. Most handlers return early while
 * Session().ControlsLoading is set, so showing values does not write them back. A press on the
 * preview selects the text under it, and a drag moves the selected layer; AddTextLayer puts a new
 * layer on top at a random position, in the style dialog's current style.
 */
#include "editors/TextEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <chrono>
#include <optional>

#include "conversion/NewLayerDefaults.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/ControlMath.h"
#include "editors/LayerListView.h"
#include "editors/PreviewDisplay.h"
#include "editors/TextStyleDialog.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "layers/Geometry.h"
#include "layers/TextLayer.h"
#include "settings/Settings.h"

namespace {

// Percent; text may stand outside the frame, as far as a template holds.
constexpr double kPositionRange = kMaxTemplatePosition;

// Shown by ScrollEnableClicked the first time scrolling is checked while the settings still hold
// "0" for the scroll tip.
const char* const kScrollNotice =
    "After activated the \"Scrolling\" function, you will can not \n"
    "use \"Tile\" and \"Distorted Text\" function.";

// Each value label starts at "0" and keeps at least 36 px, so the column beside a slider holds its
// width as the number changes; the object name lets it be found by name.
QLabel* ValueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(36);
    return label;
}

// The text cut to what a template holds: its first lines, each cut to the
// longest a line may be. Null when it already fits.
std::optional<QString> CutToTemplate(const QString& text) {
    // Splitting on '\n' makes a trailing newline an extra, empty line, and it counts toward the
    // limit; empty text splits to one empty line, which fits, so null comes back.
    QStringList lines = text.split(u'\n');
    // Only the first kMaxTemplateTextLines lines are kept; with one line more than the limit, the
    // last line is dropped and the result is non-null even if every line is short.
    bool cut = lines.size() > kMaxTemplateTextLines;
    if (cut) lines.resize(kMaxTemplateTextLines);
    for (QString& line : lines) {
        if (line.size() <= kMaxTemplateLineLength) continue;
        line.truncate(kMaxTemplateLineLength);
        cut = true;
    }
    if (!cut) return std::nullopt;
    return lines.join(u'\n');
}

}  // namespace

// The random generator is seeded from the steady clock, so new layers land at different places
// from run to run.
TextEditor::TextEditor(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                       Settings& settings, QWidget* parent)
    : EditorWindow(session, document, decoder, LayerKind::Text, parent),
      settings_(settings),
      random_(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    setObjectName("TADD_TEXT_Form");
    setWindowTitle(QStringLiteral("Text Watermark"));
    // The default notice is a modal information box; as a member it can be replaced, and
    // ScrollEnableClicked calls only this.
    notice = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("Tips"), text);
    };
    style_ = new TextStyleDialog(*this);
    Build();
}

TextEditor::~TextEditor() = default;

// Rows are counted with row++ as widgets are placed, so inserting a control shifts everything
// below it; each widget gets an object name to be found by.
void TextEditor::Build() {
    QWidget* area = ControlsArea();
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;

    auto* add = new QToolButton(area);
    add->setObjectName("ADD_TEXT_BUTTON");
    add->setText(tr("Add"));
    add->setToolTip(tr("Add a text watermark"));
    grid->addWidget(new QLabel(tr("Click the 'Add' button to start ->"), area), row, 0, 1, 3);
    grid->addWidget(add, row++, 3);
    connect(add, &QToolButton::clicked, this, &TextEditor::AddTextLayer);

    memo_ = new QPlainTextEdit(QStringLiteral("NEW TEXT WATERMARK"), area);
    memo_->setObjectName("Memo1");
    memo_->setFixedHeight(64);
    grid->addWidget(memo_, row++, 0, 1, 4);
    connect(memo_, &QPlainTextEdit::textChanged, this, &TextEditor::TextChanged);

    auto* font = new QToolButton(area);
    font->setObjectName("Font_Button");
    font->setText(tr("Font..."));
    grid->addWidget(font, row, 3);
    connect(font, &QToolButton::clicked, this, &TextEditor::OpenStyleDialog);

    textX_ = new QDoubleSpinBox(area);
    textX_->setObjectName("text_x");
    textY_ = new QDoubleSpinBox(area);
    textY_->setObjectName("text_y");
    // Both boxes take percent of the frame, from -kPositionRange to +kPositionRange with 4
    // decimals, so a position may lie outside the frame.
    for (QDoubleSpinBox* box : {textX_, textY_}) {
        box->setRange(-kPositionRange, kPositionRange);
        box->setDecimals(4);
        box->setSingleStep(1);
        box->setSuffix(QStringLiteral(" %"));
        connect(box, &QDoubleSpinBox::valueChanged, this, &TextEditor::PositionChanged);
    }
    textX_->setValue(10);
    textY_->setValue(50);
    grid->addWidget(new QLabel(QStringLiteral("X:="), area), row, 0);
    grid->addWidget(textX_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y:="), area), row, 0);
    grid->addWidget(textY_, row++, 1);

    opacity_ = new TrackSlider(kOpacityTrack, area);
    opacity_->setObjectName("Opacity_JD");
    opacityLabel_ = ValueLabel("Label5", area);
    grid->addWidget(new QLabel(tr("Opacity"), area), row, 0);
    grid->addWidget(opacity_, row, 1, 1, 2);
    grid->addWidget(opacityLabel_, row++, 3);
    // The slider's int argument is ignored; the handler reads Offset() from the slider itself.
    ConnectValueSlider(opacity_, kOpacityTrack,
                       [this](int) { OpacityDragged(opacity_->Offset()); });

    rotation_ = new TrackSlider(kRotationTrack, area);
    rotation_->setObjectName("Rotate_JD");
    rotationLabel_ = ValueLabel("Label6", area);
    rotateTimes_ = new QSpinBox(area);
    rotateTimes_->setObjectName("ROTATE_X");
    rotateTimes_->setRange(1, kRotateTimesMax);
    rotateTimes_->setPrefix(QStringLiteral("x "));
    grid->addWidget(new QLabel(tr("Rotation"), area), row, 0);
    grid->addWidget(rotation_, row, 1, 1, 2);
    grid->addWidget(rotationLabel_, row++, 3);
    grid->addWidget(rotateTimes_, row++, 1);
    ConnectValueSlider(rotation_, kRotationTrack,
                       [this](int) { RotationDragged(rotation_->Offset()); });
    // A new rotation count recomputes the angle from the unchanged slider offset, then emits
    // changeFinished, which RotationDragged itself never emits.
    connect(rotateTimes_, &QSpinBox::valueChanged, this, [this] {
        RotationDragged(rotation_->Offset());
        emit changeFinished();
    });

    tileMode_ = new QComboBox(area);
    tileMode_->setObjectName("TITLE_box");
    tileMode_->addItems({QStringLiteral("General"), QStringLiteral("Tile")});
    tile_ = new TrackSlider(kTileTrack, area);
    tile_->setObjectName("TITLE_JD");
    tileLabel_ = ValueLabel("Label9", area);
    grid->addWidget(tileMode_, row, 0);
    grid->addWidget(tile_, row, 1, 1, 2);
    grid->addWidget(tileLabel_, row++, 3);
    // Index 0 is "General" and index 1 is "Tile"; TileChanged maps index 1 to TileMode.
    connect(tileMode_, &QComboBox::currentIndexChanged, this, [this] {
        TileChanged();
        emit changeFinished();
    });
    ConnectValueSlider(tile_, kTileTrack, [this](int) { TileChanged(); });

    scroll_ = new QCheckBox(tr("Enable Scrolling"), area);
    scroll_->setObjectName("CheckBox14");
    scrollLength_ = new QSpinBox(area);
    scrollLength_->setObjectName("bsSkinSpinEdit1");
    scrollLength_->setRange(1, 10000);
    scrollLength_->setValue(200);
    scrollDirection_ = new QComboBox(area);
    scrollDirection_->setObjectName("SCROLL_HVBox");
    scrollDirection_->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    scrollInterval_ = new QSpinBox(area);
    scrollInterval_->setObjectName("bsSkinSpinEdit2");
    scrollInterval_->setRange(1, 100);
    scrollInterval_->setValue(50);
    scrollLoop_ = new QCheckBox(tr("Loop"), area);
    scrollLoop_->setObjectName("CheckBox3");
    scrollFadeIn_ = new QCheckBox(tr("Fade in"), area);
    scrollFadeIn_->setObjectName("checkbox1");
    scrollFadeOut_ = new QCheckBox(tr("Fade out"), area);
    scrollFadeOut_->setObjectName("checkbox2");
    grid->addWidget(scroll_, row, 0, 1, 2);
    grid->addWidget(scrollDirection_, row++, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Length (px)"), area), row, 0);
    grid->addWidget(scrollLength_, row, 1);
    grid->addWidget(new QLabel(tr("ms / px"), area), row, 2);
    grid->addWidget(scrollInterval_, row++, 3);
    grid->addWidget(scrollLoop_, row, 0);
    grid->addWidget(scrollFadeIn_, row, 1);
    grid->addWidget(scrollFadeOut_, row++, 2);
    // Only the enable box goes through ScrollEnableClicked, for the one-time notice; the others go
    // straight to ScrollingChanged, which rereads all seven controls at once.
    connect(scroll_, &QCheckBox::toggled, this, &TextEditor::ScrollEnableClicked);
    connect(scrollLength_, &QSpinBox::valueChanged, this, &TextEditor::ScrollingChanged);
    connect(scrollDirection_, &QComboBox::currentIndexChanged, this, &TextEditor::ScrollingChanged);
    connect(scrollInterval_, &QSpinBox::valueChanged, this, &TextEditor::ScrollingChanged);
    for (QCheckBox* box : {scrollLoop_, scrollFadeIn_, scrollFadeOut_})
        connect(box, &QCheckBox::toggled, this, &TextEditor::ScrollingChanged);

    autoSize_ = new QCheckBox(tr("Auto text size to adapt each videos."), area);
    autoSize_->setObjectName("AutoSizeCheck");
    grid->addWidget(autoSize_, row++, 0, 1, 4);
    connect(autoSize_, &QCheckBox::toggled, this, &TextEditor::AutoSizeClicked);

    auto* placement = new QGridLayout;
    // Button b (1 to 9) sits at row (b-1)/3, column (b-1)%3, with the arrow kArrows[b-1]; for
    // example b = 6 lands at row 1, column 2 (the right arrow), and Place gets the 1-based b.
    static const char* const kArrows[] = {"↖", "↑", "↗", "←", "•", "→", "↙", "↓", "↘"};
    for (int b = 1; b <= 9; ++b) {
        auto* button = new QToolButton(area);
        button->setObjectName(QStringLiteral("VaskButton%1").arg(b));
        button->setText(QString::fromUtf8(kArrows[b - 1]));
        button->setFixedSize(26, 22);
        placement->addWidget(button, (b - 1) / 3, (b - 1) % 3);
        connect(button, &QToolButton::clicked, this, [this, b] { Place(b); });
    }
    grid->addLayout(placement, row++, 0, 1, 2);
    // The stretch row below the controls takes the spare height, keeping the controls packed at
    // the top.
    grid->setRowStretch(row, 1);
}

// Null when nothing is edited or the edited layer is not a text layer.
TTextLayer* TextEditor::SelectedTextLayer() const {
    return dynamic_cast<TTextLayer*>(EditedLayer());
}

// Null when no text layer is selected or the key index falls outside Keyframes, for example -1
// when no key is chosen.
TMyTEXT_LAYER* TextEditor::SelectedKey() const {
    TTextLayer* layer = SelectedTextLayer();
    if (!layer) return nullptr;
    const int key = layer->State.SelectedKeyIndex;
    if (key < 0 || key >= static_cast<int>(layer->Keyframes.size())) return nullptr;
    return layer->Keyframes[static_cast<size_t>(key)].get();
}

void TextEditor::ResetControls() {
    opacity_->SetOffset(kOpacityTrack);
    rotation_->SetOffset(0);
    tile_->SetOffset(0);
    opacityLabel_->setText(QStringLiteral("0"));
    rotationLabel_->setText(QStringLiteral("0"));
    tileLabel_->setText(QStringLiteral("0"));
    rotateTimes_->setValue(1);
}

// The rotation count is derived from the full angle and the slider angle, then clamped to the spin
// box range 1..kRotateTimesMax, so an angle that would give 0 or a huge count still shows a valid
// count.
void TextEditor::ShowRotationAndOpacity(int opacity, int angleSlider, int64_t angle) {
    opacity_->SetOffset(OpacityOffset(opacity));
    opacityLabel_->setText(QString::number(OpacityLabel(opacity)));
    rotation_->SetOffset(RotationOffset(angleSlider));
    rotationLabel_->setText(QString::number(angleSlider));
    rotateTimes_->setValue(static_cast<int>(
        std::clamp<int64_t>(RotateTimesFor(angle, angleSlider), 1, kRotateTimesMax)));
}

// Layers of other kinds are ignored. Every control is set from the live State; the boolean tile
// mode and scroll direction become combo indexes 0 or 1.
void TextEditor::LoadLayer(TLayer& layer) {
    auto* text = dynamic_cast<TTextLayer*>(&layer);
    if (!text) return;
    const TMyTEXT_LAYER& s = text->State;
    memo_->setPlainText(text->Lines.join(u'\n'));
    textX_->setValue(s.PosX);
    textY_->setValue(s.PosY);
    ShowRotationAndOpacity(s.Opacity, s.AngleSlider, s.Angle);
    tile_->SetOffset(TileOffset(s.TileSpacing));
    tileLabel_->setText(QString::number(s.TileSpacing));
    tileMode_->setCurrentIndex(s.TileMode ? 1 : 0);
    scroll_->setChecked(s.ScrollEnabled);
    scrollLength_->setValue(static_cast<int>(s.ScrollLength));
    scrollDirection_->setCurrentIndex(s.ScrollDirection ? 1 : 0);
    scrollInterval_->setValue(static_cast<int>(s.ScrollInterval));
    scrollLoop_->setChecked(s.ScrollLoop);
    scrollFadeIn_->setChecked(s.ScrollFadeIn);
    scrollFadeOut_->setChecked(s.ScrollFadeOut);
    autoSize_->setChecked(s.AutoSize);
    style_->ShowStyle(StyleOf(s));
}

// A key carries only position, opacity and rotation, so only those controls change; an
// out-of-range key is ignored.
void TextEditor::LoadKey(TLayer& layer, int key) {
    auto* text = dynamic_cast<TTextLayer*>(&layer);
    if (!text || key < 0 || key >= static_cast<int>(text->Keyframes.size())) return;
    const TMyTEXT_LAYER& k = *text->Keyframes[static_cast<size_t>(key)];
    textX_->setValue(k.PosX);
    textY_->setValue(k.PosY);
    ShowRotationAndOpacity(k.Opacity, k.AngleSlider, k.Angle);
}

void TextEditor::AddTextLayer() {
    // Nothing is added when RoomForLayer refuses.
    if (!RoomForLayer()) return;
    const QStringList lines = Text();
    auto layer = std::make_unique<TTextLayer>(lines);
    TMyTEXT_LAYER& s = layer->State;
    s = NewTextLayerState();
    // PosX is drawn from 10..49 and PosY from 30..69 percent; a draw of 0 for each gives (10, 30).
    s.PosX = 10 + std::uniform_int_distribution<int>(0, 39)(random_);
    s.PosY = 30 + std::uniform_int_distribution<int>(0, 39)(random_);
    const TextStyle& style = style_->Style();
    s.TextColor = style.textColor;
    s.FontName = style.fontName.toStdString();
    s.FontSize = FontSizeFromText(style.sizeText, 18);
    s.LineSpacing = style.lineSpacing;
    s.StrokeFillColor = style.strokeFillColor;
    // The new layer goes on top, index 0, so the session index, the list and the selection all
    // point at 0 before the timeline and the preview refresh.
    Layers().InsertTop(std::move(layer));
    Session().CurrentLayerIndex = 0;
    List()->Refill();
    List()->show();
    List()->setFocus();
    SelectLayer(0);
    Timeline()->Refresh();
    RenderPreview();
    emit changeFinished();
}

QStringList TextEditor::Text() const {
    const QString text = memo_->toPlainText();
    // An empty box gives no lines rather than one empty line; "a\nb" gives two lines.
    return text.isEmpty() ? QStringList{} : text.split(u'\n');
}

void TextEditor::SetText(const QStringList& lines) {
    memo_->setPlainText(lines.join(u'\n'));
}

// The caret is moved to the end first, so the symbol is always appended, wherever the caret was;
// the insertion fires textChanged and so TextChanged.
void TextEditor::AppendToText(const QString& symbol) {
    QTextCursor cursor = memo_->textCursor();
    cursor.movePosition(QTextCursor::End);
    memo_->setTextCursor(cursor);
    memo_->insertPlainText(symbol);
}

void TextEditor::TextChanged() {
    if (Session().ControlsLoading) return;
    // Typed or pasted past what a template holds: the rest is cut off, so
    // every text the box shows can be saved and read back.
    if (const std::optional<QString> cut = CutToTemplate(memo_->toPlainText())) {
        Loading([&] {
            memo_->setPlainText(*cut);
            memo_->moveCursor(QTextCursor::End);
        });
    }
    // An empty box leaves the layer's lines as they were, so a text layer keeps at least its last
    // text.
    const QStringList lines = Text();
    TTextLayer* layer = SelectedTextLayer();
    if (lines.isEmpty() || !layer) return;
    layer->Lines = lines;
    List()->viewport()->update();
    RenderPreview();
    emit changeFinished();
}

// Writes both the live state and the selected key, so moving while a key is selected edits that
// key too.
void TextEditor::PositionChanged() {
    if (Session().ControlsLoading) return;
    TTextLayer* layer = SelectedTextLayer();
    if (!layer) return;
    layer->State.PosX = textX_->value();
    layer->State.PosY = textY_->value();
    if (TMyTEXT_LAYER* key = SelectedKey()) {
        key->PosX = layer->State.PosX;
        key->PosY = layer->State.PosY;
    }
    RenderPreview();
    emit changeFinished();
}

// Called on each slider move; it emits no changeFinished itself. The label shows OpacityLabel of
// the stored byte, not the raw offset.
void TextEditor::OpacityDragged(int offset) {
    TTextLayer* layer = SelectedTextLayer();
    if (!layer) return;
    layer->State.Opacity = static_cast<uint8_t>(OpacityForOffset(offset));
    opacityLabel_->setText(QString::number(OpacityLabel(layer->State.Opacity)));
    if (TMyTEXT_LAYER* key = SelectedKey()) key->Opacity = layer->State.Opacity;
    RenderPreview();
}

// The stored angle depends on the rotation count as well as the offset, while AngleSlider depends
// on the offset alone; both go to the selected key too.
void TextEditor::RotationDragged(int offset) {
    if (Session().ControlsLoading) return;
    TTextLayer* layer = SelectedTextLayer();
    if (!layer) return;
    layer->State.Angle = AngleForOffset(offset, rotateTimes_->value());
    layer->State.AngleSlider = AngleSliderForOffset(offset);
    rotationLabel_->setText(QString::number(layer->State.AngleSlider));
    if (TMyTEXT_LAYER* key = SelectedKey()) {
        key->Angle = layer->State.Angle;
        key->AngleSlider = layer->State.AngleSlider;
    }
    RenderPreview();
}

// Tile settings go to the live state only, never to a key.
void TextEditor::TileChanged() {
    if (Session().ControlsLoading) return;
    TTextLayer* layer = SelectedTextLayer();
    if (!layer) return;
    layer->State.TileMode = tileMode_->currentIndex() == 1;
    layer->State.TileSpacing = TileSpacingForOffset(tile_->Offset());
    tileLabel_->setText(QString::number(layer->State.TileSpacing));
    RenderPreview();
}

// Settings hold "0" until the notice has been shown, then "1". Checking the box during a load
// still shows it; ScrollingChanged then returns early while loading.
void TextEditor::ScrollEnableClicked(bool checked) {
    // The notice comes once per settings file, even when a layer is loaded.
    if (checked && settings_.ScrollTip() == QLatin1String("0")) {
        notice(this, QLatin1String(kScrollNotice));
        settings_.SetScrollTip(QStringLiteral("1"));
    }
    ScrollingChanged();
}

void TextEditor::ScrollingChanged() {
    if (Session().ControlsLoading) return;
    TTextLayer* layer = SelectedTextLayer();
    if (!layer) return;
    TMyTEXT_LAYER& s = layer->State;
    s.ScrollEnabled = scroll_->isChecked();
    s.ScrollLength = scrollLength_->value();
    s.ScrollDirection = scrollDirection_->currentIndex();
    s.ScrollInterval = scrollInterval_->value();
    s.ScrollLoop = scrollLoop_->isChecked();
    s.ScrollFadeIn = scrollFadeIn_->isChecked();
    s.ScrollFadeOut = scrollFadeOut_->isChecked();
    RenderPreview();
    emit changeFinished();
}

// Read by callers so they can decide whether to call RerunAutoSize.
bool TextEditor::AutoSizeChecked() const {
    return autoSize_->isChecked();
}

void TextEditor::RerunAutoSize() {
    AutoSizeClicked();
}

// Needs both a selected text layer and a preview frame; without a frame the ratios cannot be
// derived, and nothing changes.
void TextEditor::AutoSizeClicked() {
    if (Session().ControlsLoading) return;
    TTextLayer* layer = SelectedTextLayer();
    const QImage& frame = Session().PreviewFrame;
    if (!layer || frame.isNull()) return;
    TMyTEXT_LAYER& s = layer->State;
    s.AutoSize = autoSize_->isChecked();
    // Held to what a template holds; only a huge font on a tiny video
    // reaches the bound.
    s.AutoFontRatio = std::min(double(s.FontSize) / frame.width(), kMaxTemplateSizeRatio);
    // Line spacing may be negative, so its ratio is clamped on both sides, while the font ratio is
    // only capped from above.
    s.AutoLineSpacingRatio = std::clamp(double(s.LineSpacing) / frame.height(),
                                        -kMaxTemplateSizeRatio, kMaxTemplateSizeRatio);
    RenderPreview();
    emit changeFinished();
}

// Button numbers 1..9 follow the grid built in Build. The result is rounded to whole percent and
// written through the spin boxes, whose valueChanged runs PositionChanged, writing the layer and
// the selected key.
void TextEditor::Place(int button) {
    TTextLayer* layer = SelectedTextLayer();
    const QImage& frame = Session().PreviewFrame;
    if (!layer || frame.isNull()) return;
    const TMyTEXT_LAYER& s = layer->State;
    const QPointF p = TextPlacement(button, frame.width(), frame.height(), s.FontSize, s.TextWidth,
                                    s.TextHeight, s.LineHeight);
    textX_->setValue(double(RoundToInt(p.x())));
    textY_->setValue(double(RoundToInt(p.y())));
    RenderPreview();
    emit changeFinished();
}

// Playback is paused before the modal style dialog opens, so no frame advances while it is up.
void TextEditor::OpenStyleDialog() {
    if (Playing()) Pause();
    style_->exec();
}

// Layers are scanned from index 0, the top where new layers go, so the topmost hit wins; disabled,
// tiled and unpickable layers are skipped, and the bounds are inclusive.
int TextEditor::PickTextAt(QPointF framePoint) const {
    for (int i = 0; i < Layers().Count(); ++i) {
        const auto* text = dynamic_cast<const TTextLayer*>(&Layers().At(i));
        if (!text || !text->Enabled || text->State.TileMode != 0 || !MayPick(i)) continue;
        const TMyTEXT_LAYER& s = text->State;
        if (framePoint.x() >= s.BoundsLeft && framePoint.x() <= s.BoundsRight &&
            framePoint.y() >= s.BoundsTop && framePoint.y() <= s.BoundsBottom)
            return i;
    }
    return -1;
}

// Any mouse button starts a drag; a press off every text keeps the current selection. The press
// point is stored rounded to whole pixels.
void TextEditor::PreviewPressed(QPointF p, Qt::MouseButton, Qt::KeyboardModifiers) {
    EditorSession& s = Session();
    s.MouseDragging = true;
    const int hit = PickTextAt(p);
    if (hit >= 0) SelectLayer(hit);
    s.LastMousePos = QPoint(int(RoundToInt(p.x())), int(RoundToInt(p.y())));
}

void TextEditor::PreviewMoved(QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    EditorSession& s = Session();
    // Without a button, or before a press has started a drag, a move only re-tests the hover, and
    // overText_ then decides whether a later drag moves anything.
    if (buttons == Qt::NoButton || !s.MouseDragging) {
        overText_ = PickTextAt(p) >= 0;
        Display()->setCursor(overText_ ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    TTextLayer* layer = SelectedTextLayer();
    // A drag begun away from any text moves nothing, even with a text layer selected.
    if (!layer || !overText_ || s.PreviewFrame.isNull()) return;
    TMyTEXT_LAYER& state = layer->State;
    DragPosition(state.PosX, state.PosY, p, mods);
    // The boxes are set inside Loading so they follow the drag; the key is written directly below,
    // and no changeFinished is emitted while moving.
    Loading([&] {
        textX_->setValue(state.PosX);
        textY_->setValue(state.PosY);
    });
    if (TMyTEXT_LAYER* key = SelectedKey()) {
        key->PosX = state.PosX;
        key->PosY = state.PosY;
    }
    RenderPreview();
}
