#pragma once
// The watermark being edited: its layers and its whole-frame effect
// settings. The main window owns the one document of the program and hands
// it to the player's video hook, the effect window, the output window (a
// run takes its private deep copy when it starts), the template open and
// save, and the editors; the batch command builds its own from a template.
// User-interface thread only.

#include <QObject>

#include "effects/EffectSettings.h"
#include "layers/WatermarkLayers.h"

class WatermarkDocument : public QObject {
    Q_OBJECT
  public:
    explicit WatermarkDocument(QObject* parent = nullptr);

    WatermarkLayers& Layers() { return layers_; }
    const WatermarkLayers& Layers() const { return layers_; }
    EffectSettings& Effects() { return effects_; }
    const EffectSettings& Effects() const { return effects_; }

    // No layer and every effect off: a run would copy the videos unchanged.
    bool IsBlank() const;

    // Whoever changed the document says so, once the change is whole.
    void NotifyChanged() { emit changed(); }

  signals:
    void changed();

  private:
    WatermarkLayers layers_;
    EffectSettings effects_;
};
