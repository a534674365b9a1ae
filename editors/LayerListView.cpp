/*
 * Draws each layer as a fixed-height card through a private item delegate and turns presses on a
 * card's eye into toggles of the layer's Enabled flag. The items carry no data: Refill makes one
 * empty item per layer and the delegate reads layer i from Layers() while painting row i, so the
 * list must be refilled whenever layers are added, removed or reordered. The eye drawn at (9, 10),
 * 25 px square, is the area OnEye tests, so the two change together.
 */
#include "editors/LayerListView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

constexpr int kIcon = 25;

// The eye (open or struck through) and the three kind icons, drawn small.
void PaintEye(QPainter& p, QRect r, bool open) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    QPainterPath lid;
    lid.moveTo(r.left() + 2, r.center().y());
    lid.quadTo(r.center().x(), r.top() + 3, r.right() - 2, r.center().y());
    lid.quadTo(r.center().x(), r.bottom() - 3, r.left() + 2, r.center().y());
    p.drawPath(lid);
    if (open) {
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(r.center()) + QPointF(0.5, 0.5), 3.5, 3.5);
    } else {
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(r.topLeft() + QPoint(4, 4), r.bottomRight() - QPoint(4, 4));
    }
    p.restore();
}

void PaintKindIcon(QPainter& p, QRect r, LayerKind kind) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 30, 0), 2));
    switch (kind) {
        case LayerKind::Text: {
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(18);
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
            break;
        }
        case LayerKind::Image:
            p.drawRect(r.adjusted(3, 5, -3, -5));
            p.drawLine(r.left() + 5, r.bottom() - 7, r.center().x(), r.center().y() - 1);
            p.drawLine(r.center().x(), r.center().y() - 1, r.right() - 5, r.bottom() - 7);
            break;
        case LayerKind::Sign:
            p.drawEllipse(r.adjusted(4, 4, -10, -10));
            p.drawRect(r.adjusted(10, 10, -3, -3));
            break;
    }
    p.restore();
}

class LayerCardDelegate : public QStyledItemDelegate {
  public:
    explicit LayerCardDelegate(LayerListView* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, LayerListView::kItemHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        WatermarkLayers& layers = list_->Layers();
        // Rows come from the widget's items, not the layers, so a row with no layer behind it,
        // before Refill catches up, is left unpainted.
        if (index.row() < 0 || index.row() >= layers.Count()) return;
        const TLayer& layer = layers.At(index.row());
        const QRect r = option.rect;
        // The layer list is shared by every kind of layer, but a card is shown selected only in
        // the editor of its own layer's kind.
        const bool selected =
            (option.state & QStyle::State_Selected) && layer.Kind() == list_->EditorKind();
        p->fillRect(r, selected ? QColor(0, 0, 255) : QColor(235, 235, 235));
        p->setPen(QColor(188, 188, 188));
        p->setBrush(Qt::white);
        p->drawRect(r.adjusted(5, 5, -6, -6));
        p->setPen(QColor(150, 30, 0));
        p->drawRect(r.adjusted(6, 6, -7, -7));
        p->setPen(QColor(220, 220, 220));
        p->drawLine(r.left() + 61, r.top() + 7, r.left() + 61, r.top() + 39);

        // The eye covers x 9..33 and y 10..34 of the card, which OnEye accepts. Enabled is an
        // integer, and any non-zero value shows the open eye.
        PaintEye(*p, QRect(r.left() + 9, r.top() + 10, kIcon, kIcon), layer.Enabled != 0);
        PaintKindIcon(*p, QRect(r.left() + 35, r.top() + 10, kIcon, kIcon), layer.Kind());

        p->setPen(Qt::black);
        if (const auto* text = dynamic_cast<const TTextLayer*>(&layer)) {
            const QRect box(QPoint(r.left() + 64, r.top() + 15),
                            QPoint(r.right() - 11, r.bottom() - 16));
            const QString first = text->Lines.isEmpty() ? QString() : text->Lines.first();
            p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(first, Qt::ElideRight, box.width()));
        } else if (const auto* image = dynamic_cast<const TImageLayer*>(&layer)) {
            // An empty picture draws nothing. Otherwise its pixels are copied into an RGB32 image
            // and stretched into a box 29 by 28 px, without keeping its proportions.
            if (image->Picture.Width() > 0 && image->Picture.Height() > 0) {
                QImage picture(image->Picture.Width(), image->Picture.Height(),
                               QImage::Format_RGB32);
                image->Picture.CopyTo(picture);
                p->drawImage(QRect(QPoint(r.left() + 96, r.top() + 9),
                                   QPoint(r.left() + 124, r.bottom() - 9)),
                             picture);
            }
        } else if (const auto* sign = dynamic_cast<const TSignLayer*>(&layer)) {
            const QRect box(QPoint(r.left() + 64, r.top() + 14),
                            QPoint(r.right() - 11, r.bottom() - 14));
            p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                        ShapeCaption(static_cast<int>(sign->ShapeKind)));
        }
    }

  private:
    LayerListView* list_;
};

}  // namespace

// Any value outside 0..3 gives a null QString, so such a card shows no caption.
QString ShapeCaption(int shapeKind) {
    switch (shapeKind) {
        case 0:
            return QStringLiteral("Line segment");
        case 1:
            return QStringLiteral("Curve");
        case 2:
            return QStringLiteral("Rectangle");
        case 3:
            return QStringLiteral("Circle");
    }
    return {};
}

LayerListView::LayerListView(WatermarkLayers& layers, LayerKind kind, QWidget* parent)
    : QListWidget(parent), layers_(layers), kind_(kind) {
    setObjectName("layer_list");
    // Per-item scrolling keeps the scroll bar's value equal to the first visible row, which
    // mousePressEvent and OnEye rely on. Uniform sizes match the fixed sizeHint.
    setItemDelegate(new LayerCardDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void LayerListView::Refill() {
    const QSignalBlocker quiet(this);
    clear();
    for (int i = 0; i < layers_.Count(); ++i) addItem(QString());
}

bool LayerListView::OnEye(QPoint p) {
    // Scrolling moves by whole items, so each card starts at a multiple of 46 in the viewport. A
    // press at (20, 105) gives 105 mod 46 = 13 and lands on the eye.
    const int y = p.y() % kItemHeight;
    return p.x() > 8 && p.x() < 35 && y > 10 && y < 35;
}

void LayerListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;
    const QPoint p = event->position().toPoint();
    // The row under the pointer is the visible row plus the first visible row: y 105 with the
    // scroll bar at 2 gives 105 / 46 + 2 = 4.
    const int i = p.y() / kItemHeight + verticalScrollBar()->value();
    // A press below the last card reaches neither the toggle nor the base class, so the selection
    // stays. A right press is dropped the same way.
    if (i >= layers_.Count()) return;
    if (OnEye(p)) {
        TLayer& layer = layers_.At(i);
        // The eye flips Enabled between 0 and 1, repaints and reports the index. The press still
        // goes on to the base class, so the card also becomes current.
        layer.Enabled = layer.Enabled ? 0 : 1;
        viewport()->update();
        emit enabledToggled(i);
    }
    QListWidget::mousePressEvent(event);
}
