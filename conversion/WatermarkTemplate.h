#pragma once
// Watermark templates: the watermark's layers and the effect settings in a
// JSON file, so a watermark made once can be used again in the editors and
// by tessaly-batch.
//
//   {"format": "tessaly-watermark", "version": 1,
//    "effects": {"Brightness": 20, ...},
//    "layers": [{"kind": "text", "Enabled": 1, "Lines": ["..."],
//                "state": {"PosX": 10, ...}, "keyframes": [{...}, ...]}, ...]}
//
// Layers are listed from index 0 (the top layer) down. Beside "kind",
// "Enabled", "state" and "keyframes" a layer has "Lines" (text), "FileName"
// and "KeepLooping" (image) or "ShapeKind" (shape, 0 line .. 3 ellipse).
// Record fields carry the member names of the layer records. Values:
//  - colours: "#RRGGBB"; a system colour code as "system:N" (N the index
//    0..255 of the system colour); "no colour chosen" (-1) as null;
//  - Points: [[x, y], ...] in frame pixels, read to the nearest 16.16 unit;
//  - times: whole microseconds; other numbers as in the records.
// Output fields (the Bounds*, TextWidth, TextHeight, LineHeight,
// DrawnWidth, DrawnHeight a render leaves behind) are written and read like
// the others, so a template reproduces the records exactly; the next render
// overwrites them anyway.
// A field left out takes the value a new layer of that kind gets in its
// editor (NewLayerDefaults.h); left-out effects are off; a left-out
// "kind" is an error.
// A picture's FileName is written relative to the template's folder when
// the picture lies in that folder or below it, else absolute; a relative
// name is read against the template's folder. A picture that cannot be
// read gives the layer a grey placeholder picture and the layer keeps its
// FileName, so saving it again loses nothing.
// Reading refuses, with a message that names the field (for example
// "layers[2].keyframes[0].Opacity: must be 0..255"): another format or
// version, unknown fields, values of the wrong type or out of range,
// keyframes out of time order, and shape keyframes whose point count
// differs from the layer's.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <optional>

#include "effects/EffectSettings.h"
#include "layers/WatermarkLayers.h"

inline constexpr const char* kWatermarkTemplateFormat = "tessaly-watermark";
inline constexpr int kWatermarkTemplateVersion = 1;

struct LoadedTemplate {
    WatermarkLayers layers;
    EffectSettings effects;
};

// The template as JSON text; picture names relative to `templateFolder`
// where they lie inside it.
QByteArray WatermarkTemplateToJson(const WatermarkLayers& layers, const EffectSettings& effects,
                                   const QDir& templateFolder);

// Builds a new watermark from JSON text; relative picture names are read
// against `templateFolder`. On a refusal returns nothing and sets *error.
std::optional<LoadedTemplate> WatermarkTemplateFromJson(const QByteArray& json,
                                                        const QDir& templateFolder, QString* error);

// Writes the template file atomically: a failed write leaves an earlier
// file of that name as it was. False with *error set on failure.
bool SaveWatermarkTemplate(const QString& path, const WatermarkLayers& layers,
                           const EffectSettings& effects, QString* error);

// Reads a template file into a new watermark and effect set.
std::optional<LoadedTemplate> LoadWatermarkTemplate(const QString& path, QString* error);

// Reads a template file and, only when all of it is good, replaces `layers`
// and `effects` with it (the editors' "Open Watermark..."); a refused file
// leaves both untouched.
bool LoadWatermarkTemplateInto(const QString& path, WatermarkLayers& layers,
                               EffectSettings& effects, QString* error);
