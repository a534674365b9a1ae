/*
 * Shows a layer colour as a filled icon on a fixed-size button and passes each mouse release to
 * the owner's callback. AskColour and the two converters turn that release into a dialog choice
 * and back into a layer colour.
 */
#include "editors/ColourSwatch.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPixmap>

ColourSwatch::ColourSwatch(const char* name, QWidget* parent) : QToolButton(parent) {
    setObjectName(QLatin1String(name));
    setFixedSize(36, 20);
}

void ColourSwatch::ShowColour(TColor color) {
    colour_ = color;
    QPixmap fill(size());
    fill.fill(ToQColor(color));
    setIcon(QIcon(fill));
    // At the fixed 36 by 20 size the icon is 30 by 14, leaving 3 pixels of button on each side.
    setIconSize(size() - QSize(6, 6));
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
    QToolButton::mouseReleaseEvent(event);
    if (released) released(event->button());
}

QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c) {
    return MakeColor(c.red(), c.green(), c.blue());
}

std::optional<QColor> AskColour(QWidget* parent, const QColor& initial) {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // A cancelled dialog yields an invalid colour, reported as nothing.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}
