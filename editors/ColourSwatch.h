#pragma once
// A colour swatch of the editors: a small button filled with a layer
// colour that asks for a new colour when a mouse button is released on it.
// Which buttons ask is the owner's choice. Colours are layer colours
// (0x00BBGGRR); the dialog speaks QColor.

#include <QColor>
#include <QToolButton>
#include <functional>
#include <optional>

#include "layers/Color.h"

class ColourSwatch : public QToolButton {
    Q_OBJECT
  public:
    ColourSwatch(const char* name, QWidget* parent);

    void ShowColour(TColor color);
    TColor Colour() const { return colour_; }

    // After a release of `button` on the swatch.
    std::function<void(Qt::MouseButton button)> released;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TColor colour_ = 0;
};

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The colour dialog: the colour confirmed, or nothing when cancelled.
std::optional<QColor> AskColour(QWidget* parent, const QColor& initial);
