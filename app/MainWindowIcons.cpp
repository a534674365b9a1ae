/*
 * Draws each main-window button picture with a QPainter into a transparent pixmap and wraps it as
 * a QIcon. MakeMainIcon renders the same kind twice: once in the given colour for the normal
 * state, and once with alpha 80 for the disabled state. Render sizes the pixmap, scales the
 * painter and sets the device pixel ratio. Draw holds the geometry of every kind in 24-unit grid
 * coordinates, with one round-capped 1.8-unit pen for all strokes.
 */
#include "app/MainWindowIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every coordinate in Draw is in this grid, with (0,0) top-left and (24,24) bottom-right.
constexpr int kLogical = 24;  // drawn on a 24 x 24 grid
// Render makes the pixmap 24 * 3 = 72 device pixels per side; the pixel ratio of 3 makes it report
// a logical 24 x 24. The 1.8-unit pen becomes 5.4 device pixels.
constexpr qreal kScale = 3;   // at three times that for high-density screens

// Shapes start hollow; fill switches the brush to the pen colour for every shape drawn after it in
// the same case. So a case draws its outlines before calling fill: AddImage draws its frame and
// hills first, and only the sun dot comes out solid. Each Render uses a fresh painter, so the
// brush never carries over to another icon.
void Draw(QPainter& p, MainIcon kind, const QColor& color) {
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto fill = [&] { p.setBrush(color); };
    switch (kind) {
        // A page whose top-right corner is cut from (14,3) to (19,8), with a plus centred at
        // (12.5,13.5) and arms of 3.5 units.
        case MainIcon::AddFiles: {
            QPainterPath page;
            page.moveTo(6, 3);
            page.lineTo(14, 3);
            page.lineTo(19, 8);
            page.lineTo(19, 21);
            page.lineTo(6, 21);
            page.closeSubpath();
            p.drawPath(page);
            p.drawLine(QPointF(12.5, 10), QPointF(12.5, 17));
            p.drawLine(QPointF(9, 13.5), QPointF(16, 13.5));
            break;
        }
        // A lid at y 6 with a handle up to y 3, then an open-topped body path, left unclosed so no
        // line crosses the top, and two inner ribs.
        case MainIcon::Remove: {
            p.drawLine(QPointF(4, 6), QPointF(20, 6));
            p.drawLine(QPointF(9, 6), QPointF(10, 3));
            p.drawLine(QPointF(10, 3), QPointF(14, 3));
            p.drawLine(QPointF(14, 3), QPointF(15, 6));
            QPainterPath bin;
            bin.moveTo(6, 6);
            bin.lineTo(7, 21);
            bin.lineTo(17, 21);
            bin.lineTo(18, 6);
            p.drawPath(bin);
            p.drawLine(QPointF(10, 10), QPointF(10, 17));
            p.drawLine(QPointF(14, 10), QPointF(14, 17));
            break;
        }
        // A T whose bar has short drops at both ends and whose stem ends in a foot.
        case MainIcon::AddText:
            p.drawLine(QPointF(5, 5), QPointF(19, 5));
            p.drawLine(QPointF(12, 5), QPointF(12, 20));
            p.drawLine(QPointF(9, 20), QPointF(15, 20));
            p.drawLine(QPointF(5, 5), QPointF(5, 8));
            p.drawLine(QPointF(19, 5), QPointF(19, 8));
            break;
        case MainIcon::AddImage: {
            p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
            QPainterPath hills;
            hills.moveTo(3.5, 18);
            hills.lineTo(9, 11);
            hills.lineTo(13, 15);
            hills.lineTo(16, 12);
            hills.lineTo(20.5, 17);
            p.drawPath(hills);
            fill();
            p.drawEllipse(QPointF(15.5, 8.5), 1.3, 1.3);
            break;
        }
        // The circle spans x 9 to 21 and y 3 to 15, so it overlaps the square (x 3 to 13, y 10 to
        // 20) in their shared corner.
        case MainIcon::AddShape:
            p.drawRect(QRectF(3, 10, 10, 10));
            p.drawEllipse(QPointF(15, 9), 6, 6);
            break;
        // A wand line, then a filled eight-point star; the two small dots drawn after fill are
        // solid as well.
        case MainIcon::Effects: {
            p.drawLine(QPointF(4, 20), QPointF(14, 10));
            QPainterPath star;
            star.moveTo(17, 2.5);
            star.lineTo(18.2, 5.8);
            star.lineTo(21.5, 7);
            star.lineTo(18.2, 8.2);
            star.lineTo(17, 11.5);
            star.lineTo(15.8, 8.2);
            star.lineTo(12.5, 7);
            star.lineTo(15.8, 5.8);
            star.closeSubpath();
            fill();
            p.drawPath(star);
            p.drawEllipse(QPointF(7, 6), 0.8, 0.8);
            p.drawEllipse(QPointF(20, 16), 0.8, 0.8);
            break;
        }
        // The ring is drawn before fill, so it stays hollow around the solid triangle.
        case MainIcon::Run: {
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            QPainterPath tri;
            tri.moveTo(9.5, 7.5);
            tri.lineTo(17, 12);
            tri.lineTo(9.5, 16.5);
            tri.closeSubpath();
            fill();
            p.drawPath(tri);
            break;
        }
        // Eight ticks at 45-degree steps. save and restore undo the translate and rotate each
        // time, so the rotations do not add up. Each tick runs from radius 6.5, the ring's edge,
        // out to 9.5.
        case MainIcon::Options: {
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(12, 12);
                p.rotate(45.0 * i);
                p.drawLine(QPointF(0, -6.5), QPointF(0, -9.5));
                p.restore();
            }
            p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            break;
        }
        case MainIcon::OutputFolder: {
            QPainterPath folder;
            folder.moveTo(3, 6);
            folder.lineTo(9, 6);
            folder.lineTo(11, 8);
            folder.lineTo(21, 8);
            folder.lineTo(21, 19);
            folder.lineTo(3, 19);
            folder.closeSubpath();
            p.drawPath(folder);
            p.drawLine(QPointF(9, 13.5), QPointF(15, 13.5));
            p.drawLine(QPointF(12.5, 11), QPointF(15, 13.5));
            p.drawLine(QPointF(12.5, 16), QPointF(15, 13.5));
            break;
        }
        case MainIcon::LatestVersion:
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            p.drawLine(QPointF(12, 6.5), QPointF(12, 16.5));
            p.drawLine(QPointF(8, 12.5), QPointF(12, 16.5));
            p.drawLine(QPointF(16, 12.5), QPointF(12, 16.5));
            break;
        // Filled triangle pointing right.
        case MainIcon::Play: {
            QPainterPath tri;
            tri.moveTo(7, 4.5);
            tri.lineTo(19, 12);
            tri.lineTo(7, 19.5);
            tri.closeSubpath();
            fill();
            p.drawPath(tri);
            break;
        }
        // fill comes first, so both bars are solid.
        case MainIcon::Pause:
            fill();
            p.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
            p.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
            break;
        case MainIcon::Stop:
            fill();
            p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
            break;
        // Camera body, top bump and lens, all hollow.
        case MainIcon::Snapshot:
            p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
            p.drawLine(QPointF(8, 7), QPointF(9.5, 4.5));
            p.drawLine(QPointF(9.5, 4.5), QPointF(14.5, 4.5));
            p.drawLine(QPointF(14.5, 4.5), QPointF(16, 7));
            p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
            break;
        case MainIcon::SnapshotMenu: {
            QPainterPath tri;
            tri.moveTo(7, 9.5);
            tri.lineTo(17, 9.5);
            tri.lineTo(12, 15.5);
            tri.closeSubpath();
            fill();
            p.drawPath(tri);
            break;
        }
        // Sound and Mute share the speaker outline and differ only in what follows it.
        case MainIcon::Sound:
        case MainIcon::Mute: {
            QPainterPath speaker;
            speaker.moveTo(3, 9);
            speaker.lineTo(7, 9);
            speaker.lineTo(12, 4.5);
            speaker.lineTo(12, 19.5);
            speaker.lineTo(7, 15);
            speaker.lineTo(3, 15);
            speaker.closeSubpath();
            p.drawPath(speaker);
            if (kind == MainIcon::Sound) {
                // Qt arc angles are in sixteenths of a degree: the arc starts at -60 degrees and
                // sweeps 120, so it opens to the right of the speaker.
                p.drawArc(QRectF(10, 8, 8, 8), -60 * 16, 120 * 16);
                p.drawArc(QRectF(9, 4.5, 13, 15), -60 * 16, 120 * 16);
            } else {
                // Mute draws an X from x 15 to 21 where Sound has its waves.
                p.drawLine(QPointF(15, 9), QPointF(21, 15));
                p.drawLine(QPointF(21, 9), QPointF(15, 15));
            }
            break;
        }
    }
}

QPixmap Render(MainIcon kind, const QColor& color) {
    // 72 x 72 device pixels.
    QPixmap pixmap(int(kLogical * kScale), int(kLogical * kScale));
    // The pixmap starts uninitialised, so it is cleared to transparent to leave everything outside
    // the strokes see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    Draw(painter, kind, color);
    // Painting is finished before the pixmap's ratio is changed and it is returned.
    painter.end();
    pixmap.setDevicePixelRatio(kScale);
    return pixmap;
}

}  // namespace

QIcon MakeMainIcon(MainIcon kind, const QColor& color) {
    QIcon icon;
    icon.addPixmap(Render(kind, color), QIcon::Normal);
    QColor pale = color;
    // Alpha 80 of 255, about 31 % opacity, for the greyed-out look.
    pale.setAlpha(80);
    icon.addPixmap(Render(kind, pale), QIcon::Disabled);
    return icon;
}
