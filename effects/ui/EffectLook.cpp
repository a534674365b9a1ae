/*
 * Draws the playback glyphs into icons and supplies the window's style sheet. Glyphs are painted
 * on a 20-unit grid into pixmaps three times as dense: one in the ink colour for the normal state
 * and one in the groove colour for the disabled state. The style sheet's colours repeat the
 * header's palette constants, so a colour changed in one place must also be changed in the other.
 */
#include "effects/ui/EffectLook.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace effect_look {

namespace {

constexpr int kGrid = 20;      // glyphs are drawn on a 20 x 20 grid
constexpr qreal kDensity = 3;  // at three times that for high-density screens

QPixmap DrawGlyph(PlaybackGlyph glyph, const QColor& color) {
    // A 60 x 60 pixmap whose device pixel ratio of 3 lets the painter draw in 20-unit grid
    // coordinates.
    QPixmap pixmap(QSize(kGrid, kGrid) * kDensity);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(kDensity);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    switch (glyph) {
        case PlaybackGlyph::Play: {
            QPainterPath triangle;
            // The triangle's tip at 16.5, 10 lies on the grid's middle row, between corners 13
            // units apart.
            triangle.moveTo(6, 3.5);
            triangle.lineTo(16.5, 10);
            triangle.lineTo(6, 16.5);
            triangle.closeSubpath();
            p.drawPath(triangle);
            break;
        }
        case PlaybackGlyph::Pause:
            // Two bars 3.5 units wide with a 3-unit gap, centred on the grid.
            p.drawRoundedRect(QRectF(5, 4, 3.5, 12), 1, 1);
            p.drawRoundedRect(QRectF(11.5, 4, 3.5, 12), 1, 1);
            break;
        case PlaybackGlyph::Stop:
            // A 10-unit square centred on the 20-unit grid.
            p.drawRoundedRect(QRectF(5, 5, 10, 10), 1.5, 1.5);
            break;
    }
    return pixmap;
}

}  // namespace

QIcon PlaybackIcon(PlaybackGlyph glyph) {
    QIcon icon;
    icon.addPixmap(DrawGlyph(glyph, kInk), QIcon::Normal);
    icon.addPixmap(DrawGlyph(glyph, kGroove), QIcon::Disabled);
    return icon;
}

QString StyleSheet() {
    // Rules selected by object name or by the role property apply only to widgets given that name
    // or property.
    return QStringLiteral(R"(
QDialog { background: #f4f6f9; }
QLabel { color: #333b48; }
QLabel[role="caption"] { color: #6b7483; }
QLabel#Label1 { color: #333b48; font-weight: bold; }
QPushButton { background: white; color: #333b48; border: 1px solid #cfd5de; border-radius: 6px;
              padding: 5px 14px; min-width: 64px; }
QPushButton:hover { background: #e8effd; border-color: #c9d8f8; }
QPushButton:pressed { background: #d5e2fb; }
QPushButton#OK_BUTTON { background: #2f6fed; color: white; border-color: #2f6fed;
                        font-weight: bold; }
QPushButton#OK_BUTTON:hover { background: #2a62d2; border-color: #2a62d2; }
QToolButton { background: white; border: 1px solid #cfd5de; border-radius: 14px; }
QToolButton:hover { background: #e8effd; border-color: #c9d8f8; }
QToolButton:pressed { background: #d5e2fb; }
)");
}

}  // namespace effect_look
