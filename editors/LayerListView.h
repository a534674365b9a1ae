#pragma once
// The editors' list of every layer of the watermark, of all kinds, as
// 46 px cards: an eye (shown or hidden), the kind's icon and what the layer
// holds (a text's first line, a picture, a shape's kind). Item i stands for
// layer i. A press on the eye toggles the layer; the list's selection picks
// the current layer, and only a layer of the editor's own kind is drawn
// selected.

#include <QListWidget>

#include "layers/WatermarkLayers.h"

class LayerListView : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int kItemHeight = 46;

    LayerListView(WatermarkLayers& layers, LayerKind kind, QWidget* parent = nullptr);

    // One item per layer, afresh.
    void Refill();
    LayerKind EditorKind() const { return kind_; }
    WatermarkLayers& Layers() const { return layers_; }

    // The eye's area of an item: 8 < x < 35 and 10 < y mod 46 < 35.
    static bool OnEye(QPoint p);

  signals:
    // Layer `index`'s eye was toggled.
    void enabledToggled(int index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    WatermarkLayers& layers_;
    LayerKind kind_;
};

// The shape kinds' captions, by shape kind 0..3.
QString ShapeCaption(int shapeKind);
