/*
 * Builds the Effect dialog from fixed-position widgets, wires each control to a handler, and runs
 * the live preview of the watermark document's effect settings. Activate rewinds the shared
 * decoder and old-film clip, snapshots the settings for Cancel and decodes the first picture.
 * Refresh copies the decoder's current frame into the left preview, then runs the effect filter
 * with a scoped sink that captures the right preview. Every edit writes straight into the
 * document's settings, redraws and notifies the document. While playing, a 30 ms timer decodes the
 * next picture and moves the position knob, except during a drag, which pauses playback until it
 * ends.
 */
#include "effects/ui/EffectWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "effects/ApplyEffects.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "effects/ui/EffectControls.h"
#include "effects/ui/EffectLook.h"
#include "media/Decoder.h"
#include "media/SeekBack.h"

using namespace effect_sliders;

namespace {

// The layout. Knob positions are the knobs' left edges, so the grooves run
// from the left end of the travel to the right end plus one knob; the rest
// of the window lines up with the position groove.
constexpr int kContentLeft = kPositionKnobMin;
// With the static assert below, 37 + kContentRight = 658, so kContentRight is 621 and a knob is 14
// pixels wide.
constexpr int kContentRight = kPositionKnobMax + SliderKnob::kSize;
constexpr int kPreviewGap = 12;
// (621 - 37 - 12) / 2 = 286, so the left preview spans 37..323 and the right one 335..621, leaving
// the 12-pixel gap between them.
constexpr int kPreviewWidth = (kContentRight - kContentLeft - kPreviewGap) / 2;
constexpr int kPreviewHeight = 215;
constexpr int kCaptionTop = 8;
constexpr QRect kBeforeRect{kContentLeft, 30, kPreviewWidth, kPreviewHeight};
constexpr QRect kAfterRect{kContentRight - kPreviewWidth, 30, kPreviewWidth, kPreviewHeight};
constexpr int kPositionKnobTop = 256;
constexpr int kPlaybackTop = 280;
constexpr int kPlaybackSize = 30;
constexpr int kTopRule = 324;
constexpr int kSelectorTop = 338;
constexpr int kSelectorWidth = 110;
constexpr int kSelectorHeight = 30;
constexpr int kSelectorGap = 8;
constexpr int kSelectorsPerRow = 5;
constexpr int kValueKnobTop = 422;
constexpr int kSwitchTop = 456;
constexpr int kBottomRule = 494;
constexpr int kButtonTop = 506;
constexpr int kButtonHeight = 30;
constexpr int kGrooveHeight = 4;
// These checks tie the layout to the window's fixed size, so changing either side fails to compile
// instead of shifting the margins.
static_assert(kContentRight + kContentLeft == EffectWindow::kWidth, "even side margins");
static_assert(kButtonTop + kButtonHeight + 14 == EffectWindow::kHeight, "bottom margin");

// Centres the 4-pixel groove on a knob: (14 - 4) / 2 = 5, so a knob at top 256 has its groove at
// 261.
int GrooveTop(int knobTop) {
    return knobTop + (SliderKnob::kSize - kGrooveHeight) / 2;
}

// The label is parented to the window, so Qt deletes it with the window and the result may be
// ignored.
QLabel* Caption(const QString& text, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("caption"));
    label->setGeometry(geometry);
    return label;
}

void HorizontalRule(int y, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #dde2ea;"));
    rule->setGeometry(kContentLeft, y, kContentRight - kContentLeft, 1);
}

QPushButton* MakeButton(const char* name, const QString& text, const QRect& geometry,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // In a dialog, push buttons default to auto-default and would take the Enter key when focused;
    // turning it off leaves OK as the only default button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(geometry);
    return button;
}

QToolButton* MakePlaybackButton(const char* name, effect_look::PlaybackGlyph glyph,
                                const QString& tip, int x, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(effect_look::PlaybackIcon(glyph));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(x, kPlaybackTop, kPlaybackSize, kPlaybackSize);
    return button;
}

// The context's preview sink points at one window only while its filter
// call runs.
class PreviewSinkScope {
  public:
    // Clears the sink on every exit from the scope, so later filter calls on the same context
    // never call back into this window.
    PreviewSinkScope(EffectContext& context, EffectPreviewSink sink) : context_(context) {
        context_.previewSink = std::move(sink);
    }
    ~PreviewSinkScope() { context_.previewSink = nullptr; }
    PreviewSinkScope(const PreviewSinkScope&) = delete;
    PreviewSinkScope& operator=(const PreviewSinkScope&) = delete;

  private:
    EffectContext& context_;
};

}  // namespace

// The building order fixes the stacking of overlapping widgets, and the initial state is set only
// after every control exists, since the state setters touch them.
EffectWindow::EffectWindow(Decoder& decoder, WatermarkDocument& document, EffectContext& effects,
                           OldFilm& film, QWidget* parent)
    : QDialog(parent), decoder_(decoder), document_(document), effects_(effects), film_(film) {
    setObjectName(QStringLiteral("Teffect_form"));
    setWindowTitle(QStringLiteral("Effect"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(effect_look::StyleSheet());

    // The default answer is a warning box; SetMessage replaces it.
    message_ = [](QWidget* parent, const QString& text, const QString& caption) {
        QMessageBox::warning(parent, caption, text);
    };
    playTimer_.setInterval(kTickMs);
    connect(&playTimer_, &QTimer::timeout, this, &EffectWindow::PlayTick);
    openErrorTimer_.setSingleShot(true);
    openErrorTimer_.setInterval(kOpenErrorDelayMs);
    connect(&openErrorTimer_, &QTimer::timeout, this, &EffectWindow::ShowOpenError);

    BuildPreviews();
    BuildPlayback();
    HorizontalRule(kTopRule, this);
    BuildSelectors();
    BuildValueSlider();
    BuildSwitches();
    HorizontalRule(kBottomRule, this);
    BuildButtons();

    // The same start state that Activate restores: position at the start, brightness selected,
    // switches as the document holds them, Play shown.
    MovePositionKnob(kPositionStart);
    SelectEffect(0);
    ShowSwitches();
    ShowPlayButton(true);
}

EffectWindow::~EffectWindow() = default;

void EffectWindow::BuildPreviews() {
    Caption(QStringLiteral("Original"), QRect(kBeforeRect.left(), kCaptionTop, 200, 18), this);
    Caption(QStringLiteral("With effects"), QRect(kAfterRect.left(), kCaptionTop, 200, 18), this);
    before_ = new PreviewBox(this);
    before_->setObjectName(QStringLiteral("Image32"));
    before_->setGeometry(kBeforeRect);
    after_ = new PreviewBox(this);
    after_->setObjectName(QStringLiteral("Image"));
    after_->setGeometry(kAfterRect);
}

void EffectWindow::BuildPlayback() {
    auto* groove = new SliderGroove(this);
    groove->setGeometry(kContentLeft, GrooveTop(kPositionKnobTop), kContentRight - kContentLeft,
                        kGrooveHeight);
    // Created before the knob, so the knob, a later sibling, is drawn above the filled bar.
    positionBar_ = new FillBar(this);
    positionBar_->setObjectName(QStringLiteral("JD_WIDTH"));
    positionKnob_ = new SliderKnob(this);
    positionKnob_->setObjectName(QStringLiteral("JD_Button"));
    connect(positionKnob_, &SliderKnob::DragStarted, this, &EffectWindow::PauseForDrag);
    connect(positionKnob_, &SliderKnob::Dragged, this, &EffectWindow::PositionKnobDragged);
    connect(positionKnob_, &SliderKnob::DragFinished, this, &EffectWindow::ResumeAfterDrag);

    using effect_look::PlaybackGlyph;
    // Play and Pause share one spot; ShowPlayButton keeps exactly one of them visible.
    playButton_ = MakePlaybackButton("Play_Button", PlaybackGlyph::Play, QStringLiteral("Play"),
                                     kContentLeft, this);
    pauseButton_ = MakePlaybackButton("Pause_Button", PlaybackGlyph::Pause, QStringLiteral("Pause"),
                                      kContentLeft, this);
    stopButton_ = MakePlaybackButton("Stop_Button", PlaybackGlyph::Stop, QStringLiteral("Stop"),
                                     kContentLeft + kPlaybackSize + 6, this);
    connect(playButton_, &QToolButton::clicked, this, &EffectWindow::Play);
    connect(pauseButton_, &QToolButton::clicked, this, &EffectWindow::Pause);
    connect(stopButton_, &QToolButton::clicked, this, &EffectWindow::Stop);
}

void EffectWindow::BuildSelectors() {
    for (int i = 0; i < kEffectCount; ++i) {
        // Five selectors per row: effect 7 lands in row 1, column 2, at x = 37 + 2 × 118 = 273 and
        // y = 338 + 38 = 376.
        auto* chip = new EffectChip(
            QString::fromLatin1(EffectRowOf(static_cast<AdjustableEffect>(i)).caption), this);
        chip->setObjectName(QStringLiteral("VaskButton%1").arg(i));
        const int row = i / kSelectorsPerRow, column = i % kSelectorsPerRow;
        chip->setGeometry(kContentLeft + column * (kSelectorWidth + kSelectorGap),
                          kSelectorTop + row * (kSelectorHeight + kSelectorGap), kSelectorWidth,
                          kSelectorHeight);
        connect(chip, &EffectChip::clicked, this, [this, i] { SelectEffect(i); });
        selectors_[static_cast<size_t>(i)] = chip;
    }
}

void EffectWindow::BuildValueSlider() {
    // Centres a 22-pixel label on the knob: 422 + 7 - 11 = 418.
    const int labelTop = kValueKnobTop + SliderKnob::kSize / 2 - 11;
    effectName_ = Caption(
        QString(), QRect(kContentLeft, labelTop, kValueKnobMin - 6 - kContentLeft, 22), this);
    auto* groove = new SliderGroove(this);
    // The groove runs from the left end of the travel to the right end plus a knob width: 524 + 14
    // - 108 = 430 pixels.
    groove->setGeometry(kValueKnobMin, GrooveTop(kValueKnobTop),
                        kValueKnobMax + SliderKnob::kSize - kValueKnobMin, kGrooveHeight);
    valueBar_ = new FillBar(this);
    valueKnob_ = new SliderKnob(this);
    valueKnob_->setObjectName(QStringLiteral("EJD_BUTTON"));
    connect(valueKnob_, &SliderKnob::DragStarted, this, &EffectWindow::PauseForDrag);
    connect(valueKnob_, &SliderKnob::Dragged, this, &EffectWindow::ValueKnobDragged);
    connect(valueKnob_, &SliderKnob::DragFinished, this, &EffectWindow::ResumeAfterDrag);
    valueLabel_ = new QLabel(this);
    valueLabel_->setObjectName(QStringLiteral("Label1"));
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 524 + 14 + 8 = 546, so the value label is 621 - 546 = 75 pixels wide, right-aligned against
    // the content edge.
    const int labelLeft = kValueKnobMax + SliderKnob::kSize + 8;
    valueLabel_->setGeometry(labelLeft, labelTop, kContentRight - labelLeft, 22);
}

void EffectWindow::BuildSwitches() {
    const QRect mirrorRect(kContentLeft, kSwitchTop, 110, 24);
    const QRect flipRect(kContentLeft + kSelectorWidth + kSelectorGap, kSwitchTop, 110, 24);
    auto make = [this](const char* name, const QString& caption, bool on, const QRect& rect) {
        auto* picture = new SwitchPicture(caption, on, this);
        picture->setObjectName(QLatin1String(name));
        picture->setGeometry(rect);
        return picture;
    };
    const QString mirror = QString::fromLatin1(EffectRowOf(&EffectSettings::MirrorOn).caption);
    const QString flip = QString::fromLatin1(EffectRowOf(&EffectSettings::FlipOn).caption);
    // Each switch is two pictures in the same rectangle; ShowSwitches shows the one matching the
    // setting, and clicking a picture sets the opposite state.
    mirrorOff_ = make("Image_sp1", mirror, false, mirrorRect);
    mirrorOn_ = make("Image_sp2", mirror, true, mirrorRect);
    flipOff_ = make("Image_cz1", flip, false, flipRect);
    flipOn_ = make("Image_cz2", flip, true, flipRect);
    connect(mirrorOff_, &SwitchPicture::clicked, this, [this] { SetMirror(true); });
    connect(mirrorOn_, &SwitchPicture::clicked, this, [this] { SetMirror(false); });
    connect(flipOff_, &SwitchPicture::clicked, this, [this] { SetFlip(true); });
    connect(flipOn_, &SwitchPicture::clicked, this, [this] { SetFlip(false); });
}

void EffectWindow::BuildButtons() {
    // Reset at 37 and Reset All at 141 on the left; OK at 421 and Cancel at 525 on the right.
    constexpr int kWide = 96, kGap = 8;
    auto* reset = MakeButton("RESET_BUTTON", QStringLiteral("Reset"),
                             QRect(kContentLeft, kButtonTop, kWide, kButtonHeight), this);
    auto* resetAll =
        MakeButton("RESETALL_BUTTON", QStringLiteral("Reset All"),
                   QRect(kContentLeft + kWide + kGap, kButtonTop, kWide, kButtonHeight), this);
    auto* cancel = MakeButton("CANCEL_BUTTON", QStringLiteral("Cancel"),
                              QRect(kContentRight - kWide, kButtonTop, kWide, kButtonHeight), this);
    auto* ok =
        MakeButton("OK_BUTTON", QStringLiteral("OK"),
                   QRect(kContentRight - 2 * kWide - kGap, kButtonTop, kWide, kButtonHeight), this);
    ok->setDefault(true);
    reset->setToolTip(QStringLiteral("Turn the selected effect off"));
    resetAll->setToolTip(QStringLiteral("Turn every effect off, mirror and flip included"));
    connect(reset, &QPushButton::clicked, this, &EffectWindow::ResetSelected);
    connect(resetAll, &QPushButton::clicked, this, &EffectWindow::ResetAll);
    // OK only closes, because edits are already in the document; Cancel must restore them.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &EffectWindow::Cancel);
}

// exec runs even when activation fails; the open-error timer then fires inside exec's event loop
// and closes the window.
void EffectWindow::OpenFor(const QString& sourcePath, int64_t durationMicroseconds) {
    Activate(sourcePath, durationMicroseconds);
    const QWidget* anchor = parentWidget();
    // Uses the parent's screen, else the primary one; with no screen at all the window stays where
    // it is.
    if (const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    exec();
}

// Timers stop first, so no tick or pending error from a previous showing touches the new file.
bool EffectWindow::Activate(const QString& sourcePath, int64_t durationMicroseconds) {
    playTimer_.stop();
    openErrorTimer_.stop();
    film_.RewindClip();

    MovePositionKnob(kPositionStart);
    SelectEffect(0);
    // The snapshot Cancel restores, taken before any edit in this showing.
    saved_ = document_.Effects();
    // The settings may have changed since the last showing (a loaded
    // watermark template carries them).
    ShowSwitches();
    ShowPlayButton(true);

    duration_ = durationMicroseconds;
    // Clears the previous file's pictures, so a failed open shows empty previews.
    previewFrame_ = QImage();
    previewTime_ = -1;
    effectPreview_ = QImage();
    before_->SetPicture(QImage());
    after_->SetPicture(QImage());
    // Each step runs only if the one before succeeded; a file that opens but yields no first
    // picture counts as a failure.
    if (decoder_.Open(sourcePath) && decoder_.Rewind() && decoder_.DecodeNextFrame()) {
        Refresh();
        return true;
    }
    decoder_.Close();
    openErrorTimer_.start();
    return false;
}

// Out-of-range indices are clamped, e.g. -3 selects 0 and 12 selects 8. selected_ must be set
// before MoveValueKnob, which reads its zero position.
void EffectWindow::SelectEffect(int index) {
    index = std::clamp(index, 0, kEffectCount - 1);
    selected_ = static_cast<AdjustableEffect>(index);
    MoveValueKnob(KnobFromValue(selected_, EffectValue(document_.Effects(), selected_)));
    ShowValue();
    effectName_->setText(QString::fromLatin1(EffectRowOf(selected_).caption));
    // Disabling the selected effect's button marks it as the current one.
    for (int i = 0; i < kEffectCount; ++i)
        selectors_[static_cast<size_t>(i)]->setEnabled(i != index);
}

int EffectWindow::ValueKnobX() const {
    return valueKnob_->x();
}

int EffectWindow::PositionKnobX() const {
    return positionKnob_->x();
}

int EffectWindow::PositionBarWidth() const {
    // A hidden bar counts as empty, whatever geometry it was last given.
    return positionBar_->isHidden() ? 0 : positionBar_->width();
}

QString EffectWindow::ValueText() const {
    return valueLabel_->text();
}

// Any way of hiding the dialog (OK, Cancel, error, close) stops playback and resets the button.
void EffectWindow::hideEvent(QHideEvent* event) {
    playTimer_.stop();
    ShowPlayButton(true);
    QDialog::hideEvent(event);
}

void EffectWindow::Refresh() {
    // A freshly rewound or sought decoder may hold no copied frame yet, so one more picture is
    // decoded.
    QImage frame = decoder_.CopyFrame();
    if (frame.isNull() && decoder_.IsOpen() && decoder_.DecodeNextFrame())
        frame = decoder_.CopyFrame();
    // Without a frame both previews keep their last pictures.
    if (frame.isNull()) return;
    previewFrame_ = frame;
    previewTime_ = decoder_.FrameTime();
    before_->SetPicture(previewFrame_);
    ShowEffectResult();
}

void EffectWindow::ShowEffectResult() {
    // With toFrame off the filter leaves this copy alone and hands its
    // result to the sink.
    QImage frame = previewFrame_;
    {
        PreviewSinkScope scope(
            effects_, [this](const WorkBitmap& result) { effectPreview_ = result.ToImage(); });
        ApplyEffects(frame, false, effects_);
    }
    // If the filter never calls the sink, the right preview keeps its previous picture.
    after_->SetPicture(effectPreview_);
}

// Wraps to the first picture only when the decoder reports the end and rewinds; any other failure
// returns false, and the tick is skipped.
bool EffectWindow::DecodeNextPicture() {
    if (!decoder_.IsOpen()) return false;
    if (decoder_.DecodeNextFrame()) return true;
    if (!decoder_.AtEnd() || !decoder_.Rewind()) return false;
    return decoder_.DecodeNextFrame();
}

void EffectWindow::MovePositionKnob(int knob) {
    positionKnob_->move(knob, kPositionKnobTop);
    // Knob 37 gives -1, so an empty, hidden bar; knob 300 gives a bar 262 pixels wide from 38.
    const int filled = knob - kPositionStart;
    positionBar_->setGeometry(kPositionStart, GrooveTop(kPositionKnobTop), std::max(filled, 0),
                              kGrooveHeight);
    positionBar_->setVisible(filled > 0);
}

// With brightness (zero at 316) and the knob at 200, the bar runs from 207 to 323; with the knob
// at 316, from equals to and the bar is hidden.
void EffectWindow::MoveValueKnob(int knob) {
    knob = ClampValueKnob(knob);
    valueKnob_->move(knob, kValueKnobTop);
    // Filled from the zero position to the knob, through their centres.
    const int zero = ZeroKnob(selected_);
    const int from = std::min(zero, knob) + SliderKnob::kSize / 2;
    const int to = std::max(zero, knob) + SliderKnob::kSize / 2;
    valueBar_->setGeometry(from, GrooveTop(kValueKnobTop), to - from, kGrooveHeight);
    valueBar_->setVisible(to > from);
}

void EffectWindow::ShowValue() {
    // The label shows the stored setting, not a value recomputed from the knob.
    valueLabel_->setText(QString::number(EffectValue(document_.Effects(), selected_)));
}

void EffectWindow::ShowSwitches() {
    const EffectSettings& settings = document_.Effects();
    // Any nonzero setting counts as on.
    mirrorOff_->setVisible(settings.MirrorOn == 0);
    mirrorOn_->setVisible(settings.MirrorOn != 0);
    flipOff_->setVisible(settings.FlipOn == 0);
    flipOn_->setVisible(settings.FlipOn != 0);
}

void EffectWindow::ShowPlayButton(bool playShown) {
    playButton_->setVisible(playShown);
    pauseButton_->setVisible(!playShown);
}

void EffectWindow::Play() {
    playTimer_.start();
    ShowPlayButton(false);
}

void EffectWindow::Pause() {
    playTimer_.stop();
    ShowPlayButton(true);
}

// The knob goes back to the start even when no file is open; the previews update only if the
// rewind and first decode succeed.
void EffectWindow::Stop() {
    MovePositionKnob(kPositionStart);
    playTimer_.stop();
    ShowPlayButton(true);
    if (decoder_.IsOpen() && decoder_.Rewind() && decoder_.DecodeNextFrame()) Refresh();
}

void EffectWindow::PlayTick() {
    // The player's frame pass may be inside the filter; try on the next tick.
    if (effects_.busy) return;
    if (!DecodeNextPicture()) return;
    // During a drag of either knob the position knob is not moved, so it never fights the user's
    // hand; at half the duration it goes to 37 + 571 / 2 = 322.
    if (!positionKnob_->IsDragging() && !valueKnob_->IsDragging())
        MovePositionKnob(PositionKnobForTime(decoder_.FrameTime(), duration_));
    Refresh();
}

void EffectWindow::PauseForDrag() {
    // Shared by both knobs: remembers whether the timer was running, so only a drag that
    // interrupted playback resumes it.
    resumeAfterDrag_ = playTimer_.isActive();
    playTimer_.stop();
}

void EffectWindow::ResumeAfterDrag() {
    // A drag that ends after the window has closed does not restart the timer.
    if (resumeAfterDrag_ && isVisible()) playTimer_.start();
    resumeAfterDrag_ = false;
}

void EffectWindow::PositionKnobDragged(int left) {
    const int knob = ClampPositionKnob(left);
    MovePositionKnob(knob);
    if (!decoder_.IsOpen()) return;
    // With a 57-second video, knob 323 seeks to (323 - 38) × 100000 µs = 28.5 s; if that seek
    // fails, StepBackFromEnd gets the duration and a seek callback.
    if (!decoder_.Seek(SeekTimeForKnob(knob, duration_)))
        StepBackFromEnd(duration_, [this](int64_t t) { return decoder_.Seek(t); });
    Refresh();
}

void EffectWindow::ValueKnobDragged(int left) {
    const int knob = ClampValueKnob(left);
    MoveValueKnob(knob);
    int32_t& value = EffectValue(document_.Effects(), selected_);
    const int32_t newValue = ValueFromKnob(selected_, knob);
    // Compared before the assignment, so a drag that stays on one value neither rebuilds scratches
    // nor notifies the document.
    const bool changed = newValue != value;
    value = newValue;
    ShowValue();
    if (selected_ == AdjustableEffect::OldFilm && changed)
        film_.RebuildScratches(value, previewFrame_.width());
    // Redrawn even when unchanged, so the right preview always matches the knob.
    Refresh();
    if (changed) document_.NotifyChanged();
}

void EffectWindow::SetMirror(bool on) {
    // Stored as 1 or 0, the values ShowSwitches reads.
    document_.Effects().MirrorOn = on ? 1 : 0;
    ShowSwitches();
    Refresh();
    document_.NotifyChanged();
}

void EffectWindow::SetFlip(bool on) {
    document_.Effects().FlipOn = on ? 1 : 0;
    ShowSwitches();
    Refresh();
    document_.NotifyChanged();
}

void EffectWindow::ResetSelected() {
    // Writes through the same reference the slider edits, then puts the knob at that effect's
    // zero.
    EffectValue(document_.Effects(), selected_) = 0;
    MoveValueKnob(ZeroKnob(selected_));
    ShowValue();
    Refresh();
    document_.NotifyChanged();
}

void EffectWindow::ResetAll() {
    // Default-constructed settings, mirror and flip included; the selected effect stays selected,
    // with its knob back at zero.
    document_.Effects() = EffectSettings{};
    MoveValueKnob(ZeroKnob(selected_));
    ShowValue();
    ShowSwitches();
    Refresh();
    document_.NotifyChanged();
}

void EffectWindow::Cancel() {
    // Puts back the snapshot from Activate; the notification is needed because every edit was
    // already live in the document.
    document_.Effects() = saved_;
    document_.NotifyChanged();
    reject();
}

void EffectWindow::ShowOpenError() {
    // A test's replacement message returns at once, and the window is then closed.
    message_(this, QLatin1String(kOpenError), QLatin1String(kMessageCaption));
    reject();
}
