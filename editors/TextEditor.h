#pragma once
// The text editor ("Text Watermark"): creates text layers, edits their
// text, places them by mouse or by number, sets opacity, rotation, tiles,
// scrolling and automatic size, and animates position, opacity and
// rotation with keys. Font and colours are set in its style dialog.

#include <QStringList>
#include <random>

#include "editors/EditorWindow.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class Settings;
class TTextLayer;
class TextStyleDialog;
class TrackSlider;

class TextEditor : public EditorWindow {
    Q_OBJECT
  public:
    TextEditor(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
               Settings& settings, QWidget* parent = nullptr);
    ~TextEditor() override;

    // `ADD_TEXT_BUTTON`: a new text layer of `Memo1`'s lines at a random
    // spot, in the style dialog's font, size, spacing and colours, on top.
    void AddTextLayer();
    // The nine placement buttons, 1 top left .. 9 bottom right.
    void Place(int button);
    // `Font_Button`: stops playback for good and opens the style dialog.
    void OpenStyleDialog();

    // For the style dialog: the selected text layer, the text box, and the
    // automatic size, which is worked out again after a change of size.
    TTextLayer* SelectedTextLayer() const;
    QStringList Text() const;
    void SetText(const QStringList& lines);
    void AppendToText(const QString& symbol);
    bool AutoSizeChecked() const;
    void RerunAutoSize();

    TextStyleDialog* StyleDialog() const { return style_; }
    // The random spots of new layers, seedable for tests.
    std::mt19937& Random() { return random_; }
    // How the one-time scrolling notice is shown.
    std::function<void(QWidget* parent, const QString& text)> notice;

  protected:
    void ResetControls() override;
    void LoadLayer(TLayer& layer) override;
    void LoadKey(TLayer& layer, int key) override;
    void PreviewPressed(QPointF p, Qt::MouseButton button, Qt::KeyboardModifiers) override;
    void PreviewMoved(QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) override;

  private:
    void Build();
    void ShowRotationAndOpacity(int opacity, int angleSlider, int64_t angle);
    // Change handlers: nothing while loading or without a text layer.
    void TextChanged();
    void PositionChanged();
    void OpacityDragged(int offset);
    void RotationDragged(int offset);
    void TileChanged();
    void ScrollingChanged();
    void ScrollEnableClicked(bool checked);
    void AutoSizeClicked();
    // The key under the playhead, to write animated fields into too.
    TMyTEXT_LAYER* SelectedKey() const;
    int PickTextAt(QPointF framePoint) const;

    Settings& settings_;
    TextStyleDialog* style_ = nullptr;
    std::mt19937 random_;
    bool overText_ = false;  // the move cursor: a press there drags the text

    QPlainTextEdit* memo_ = nullptr;
    QDoubleSpinBox* textX_ = nullptr;
    QDoubleSpinBox* textY_ = nullptr;
    TrackSlider* opacity_ = nullptr;
    QLabel* opacityLabel_ = nullptr;
    TrackSlider* rotation_ = nullptr;
    QLabel* rotationLabel_ = nullptr;
    QSpinBox* rotateTimes_ = nullptr;
    QComboBox* tileMode_ = nullptr;
    TrackSlider* tile_ = nullptr;
    QLabel* tileLabel_ = nullptr;
    QCheckBox* scroll_ = nullptr;
    QSpinBox* scrollLength_ = nullptr;
    QComboBox* scrollDirection_ = nullptr;
    QSpinBox* scrollInterval_ = nullptr;
    QCheckBox* scrollLoop_ = nullptr;
    QCheckBox* scrollFadeIn_ = nullptr;
    QCheckBox* scrollFadeOut_ = nullptr;
    QCheckBox* autoSize_ = nullptr;
};
