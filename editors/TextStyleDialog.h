#pragma once
// The text style dialog ("Font"): font, size, bold, italic, alignment,
// spacing, scale, colour, shadow, outline and text along an ellipse of the
// text layer selected in the text editor. Every control writes into the
// layer at once and the editor's preview follows; OK keeps the changes,
// Cancel puts back the text and the style as they were when it opened.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

#include "editors/TextStyle.h"

class ColourSwatch;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolButton;
class TextEditor;

class TextStyleDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TextStyleDialog(TextEditor& editor);

    // What the controls show (the dialog's own state: it persists between
    // openings and a new text layer takes its font, size, line spacing and
    // colours).
    const TextStyle& Style() const { return style_; }
    // Loads the controls from a text layer (the editor sets ControlsLoading).
    void ShowStyle(TextStyle style);

    // Opens modally, after taking the snapshot Cancel restores (Begin).
    int exec() override;
    void Begin();
    void Ok();
    void Cancel();

    // How a colour is picked; tests answer without a window. Empty when the
    // user cancels.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> pickColor;

  private:
    void Build();
    TextStyle ReadControls() const;
    // A control changed: the style into the layer, then the preview (or the
    // automatic size for the fields it depends on).
    void Changed(bool affectsAutoSize);
    void PickSwatch(ColourSwatch* swatch, TColor TextStyle::*field);
    void ShowSwatch(ColourSwatch* swatch, TColor color);

    TextEditor& editor_;
    TextStyle style_;
    bool showing_ = false;  // the controls are being set: no handler writes
    struct Snapshot {
        QStringList text;
        TextStyle style;
        double autoFontRatio = 0;
        double autoLineSpacingRatio = 0;
    };
    std::optional<Snapshot> snapshot_;

    QToolButton* bold_ = nullptr;
    QToolButton* italic_ = nullptr;
    QToolButton* align_[3] = {};
    QComboBox* font_ = nullptr;
    QComboBox* size_ = nullptr;
    ColourSwatch* textColor_ = nullptr;
    QSpinBox* lineSpacing_ = nullptr;
    QSpinBox* charSpacing_ = nullptr;
    QSpinBox* scaleX_ = nullptr;
    QSpinBox* scaleY_ = nullptr;
    QCheckBox* shadow_ = nullptr;
    QSpinBox* shadowDistance_ = nullptr;
    ColourSwatch* shadowColor_ = nullptr;
    QCheckBox* stroke_ = nullptr;
    QSpinBox* strokeWidth_ = nullptr;
    QCheckBox* strokeFilled_ = nullptr;
    ColourSwatch* strokeFillColor_ = nullptr;
    QCheckBox* circle_ = nullptr;
    QSpinBox* circleBox_[4] = {};
};
