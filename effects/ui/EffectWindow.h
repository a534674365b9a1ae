#pragma once
// "Effect": the modal window in which the user sets the effect settings
// while the selected video plays before (left) and after (right) the
// effects. It edits the settings of the watermark document, so a change
// shows everywhere at once; Cancel puts back what it found when it opened.

#include <QDialog>
#include <QImage>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "effects/EffectSettings.h"
#include "effects/ui/EffectSliders.h"

class Decoder;
class EffectChip;
class OldFilm;
class WatermarkDocument;
struct EffectContext;
class FillBar;
class PreviewBox;
class QLabel;
class QPushButton;
class QToolButton;
class SliderKnob;
class SwitchPicture;

class EffectWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 658;
    static constexpr int kHeight = 550;
    static constexpr int kTickMs = 30;             // preview playback step (`PLAY_Timer`)
    static constexpr int kOpenErrorDelayMs = 500;  // before "Open File Error!"
    static constexpr const char* kOpenError = "Open File Error!";
    static constexpr const char* kMessageCaption = "Tips";

    // Shows a message box; replaceable so that tests can answer it.
    using Message =
        std::function<void(QWidget* parent, const QString& text, const QString& caption)>;

    // Previews come from `decoder` (the main window's); the selected video
    // stays open in it after the window closes. The window edits
    // `document`'s effect settings and filters its preview in `effects`
    // (the user-interface thread's context, over those settings), whose
    // old-film picture comes from `film`. All must outlive the window.
    EffectWindow(Decoder& decoder, WatermarkDocument& document, EffectContext& effects,
                 OldFilm& film, QWidget* parent = nullptr);
    ~EffectWindow() override;

    void SetMessage(Message message) { message_ = std::move(message); }

    // Activates the window for the selected job's file, centres it on the
    // screen and shows it modally; returns when it closes.
    void OpenFor(const QString& sourcePath, int64_t durationMicroseconds);
    // The activation alone, without showing the window. False when the file
    // cannot be opened or its first picture decoded: then the decoder is
    // closed, and half a second later the error is shown and the window
    // closes.
    bool Activate(const QString& sourcePath, int64_t durationMicroseconds);

    // Selects the effect the value slider edits, as its selector button does.
    void SelectEffect(int index);
    int SelectedEffect() const { return static_cast<int>(selected_); }

    // Window state, as the controls show it.
    int ValueKnobX() const;
    int PositionKnobX() const;
    int PositionBarWidth() const;
    QString ValueText() const;
    bool IsPlaying() const { return playTimer_.isActive(); }
    const EffectSettings& SavedSettings() const { return saved_; }
    // The left preview's picture (the frame as decoded), its time, and the
    // right preview's (the same frame after the effects).
    const QImage& PreviewFrame() const { return previewFrame_; }
    int64_t PreviewFrameTime() const { return previewTime_; }
    const QImage& EffectPreview() const { return effectPreview_; }

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void BuildPreviews();
    void BuildPlayback();
    void BuildSelectors();
    void BuildValueSlider();
    void BuildSwitches();
    void BuildButtons();

    // Takes the decoder's current picture (decoding one more when it holds
    // none), shows it on the left and its effect result on the right.
    void Refresh();
    void ShowEffectResult();
    // The next picture, starting again at the first at the end of the video.
    bool DecodeNextPicture();

    void MovePositionKnob(int knob);
    void MoveValueKnob(int knob);
    void ShowValue();
    void ShowSwitches();
    void ShowPlayButton(bool playShown);

    // Handlers of the controls.
    void Play();
    void Pause();
    void Stop();
    void PlayTick();
    void PauseForDrag();
    void ResumeAfterDrag();
    void PositionKnobDragged(int left);
    void ValueKnobDragged(int left);
    void SetMirror(bool on);
    void SetFlip(bool on);
    void ResetSelected();
    void ResetAll();
    void Cancel();
    void ShowOpenError();

    Decoder& decoder_;
    WatermarkDocument& document_;
    EffectContext& effects_;
    OldFilm& film_;
    Message message_;
    QTimer playTimer_;
    QTimer openErrorTimer_;

    effect_sliders::AdjustableEffect selected_ = effect_sliders::AdjustableEffect::Brightness;
    EffectSettings saved_;
    int64_t duration_ = 0;
    QImage previewFrame_;
    int64_t previewTime_ = -1;
    QImage effectPreview_;
    bool resumeAfterDrag_ = false;

    PreviewBox* before_ = nullptr;        // the frame as decoded (`Image32`)
    PreviewBox* after_ = nullptr;         // the frame with the effects (`Image`)
    SliderKnob* positionKnob_ = nullptr;  // preview position knob (`JD_Button`)
    FillBar* positionBar_ = nullptr;      // preview position bar (`JD_WIDTH`)
    QToolButton* playButton_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    // The effect buttons: each picks the effect the value slider sets
    // (`VaskButton0..8`).
    std::array<EffectChip*, effect_sliders::kEffectCount> selectors_{};
    QLabel* effectName_ = nullptr;
    SliderKnob* valueKnob_ = nullptr;  // the selected effect's value knob (`EJD_BUTTON`)
    FillBar* valueBar_ = nullptr;
    QLabel* valueLabel_ = nullptr;  // the selected effect's value (`Label1`)
    // The mirror and flip switches, one picture shown per state: off
    // (`Image_sp1`, `Image_cz1`) and on (`Image_sp2`, `Image_cz2`).
    SwitchPicture* mirrorOff_ = nullptr;
    SwitchPicture* mirrorOn_ = nullptr;
    SwitchPicture* flipOff_ = nullptr;
    SwitchPicture* flipOn_ = nullptr;
};
