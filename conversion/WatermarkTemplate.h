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
// read gives the layer the default picture (our logo) and the layer keeps its
// FileName, so saving it again loses nothing; the result lists it among
// the missing pictures, for the caller to warn or refuse.
//
// Bounds: no real watermark comes near them, and within them the drawing's
// arithmetic stays in range and its memory and time per frame stay sane.
//
//   what                                 range
//   PosX, PosY of text and pictures      -10000..10000 (percent)
//   Angle, AppliedAngle                  -3600000..3600000 (degrees: 10000
//                                        turns, the most the editors make)
//   Time of keys and states              0..86400000000 (microseconds, 24 h)
//   AutoFontRatio, AutoSizeRatio(Y)      0..1000 (times the frame's size)
//   AutoLineSpacingRatio                 -1000..1000
//   Points of a shape state or key       1..1000 points
//   keyframes of a layer                 at most 10000
//   Lines of a text layer                at most 100 lines of at most
//                                        2000 characters
//   layers                               at most 256
//   the pictures of all image layers     at most 67108864 pixels together
//                                        (64 Mpx, 8192 x 8192)
//   the template file                    a regular file of at most 4 MiB
//
// The other numbers keep the ranges of the editors' controls (Opacity
// 0..255, FontSize 0..100000, LineWidth 1..1000 and so on); a shape's PosX
// and PosY are carried along, not drawn, and are free. The effects keep the
// ranges of the effect table (effects/EffectTable.h).
//
// Reading refuses, with a message that names the field (for example
// "layers[2].keyframes[0].Opacity: must be 0..255"): another format or
// version, unknown fields, values of the wrong type or out of range,
// keyframes out of time order, and shape keyframes whose point count
// differs from the layer's; a template path that is not a regular file or
// is too large is refused with its name.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "effects/EffectSettings.h"
#include "layers/WatermarkLayers.h"

inline constexpr const char* kWatermarkTemplateFormat = "tessaly-watermark";
inline constexpr int kWatermarkTemplateVersion = 1;

inline constexpr double kMaxTemplatePosition = 10000;
inline constexpr int64_t kMaxTemplateAngle = 3600000;
inline constexpr int64_t kMaxTemplateTime = int64_t{24} * 3600 * 1000000;
inline constexpr double kMaxTemplateSizeRatio = 1000;
inline constexpr int kMaxTemplateFontSize = 100000;
inline constexpr int kMaxTemplatePoints = 1000;
inline constexpr int kMaxTemplateKeyframes = 10000;
inline constexpr int kMaxTemplateTextLines = 100;
inline constexpr int kMaxTemplateLineLength = 2000;
inline constexpr int kMaxTemplateLayers = 256;
inline constexpr int64_t kMaxTemplatePicturePixels = int64_t{1} << 26;
inline constexpr int64_t kMaxTemplateFileBytes = int64_t{4} << 20;

// An image layer whose picture could not be read; it shows the default
// picture.
struct MissingPicture {
    int layer = 0;     // index in the list, 0 the top
    QString fileName;  // as resolved against the template's folder
};

struct LoadedTemplate {
    WatermarkLayers layers;
    EffectSettings effects;
    std::vector<MissingPicture> missingPictures;  // in layer order
};

// "layers[1].FileName: cannot read the picture /pictures/logo.png".
QString MissingPictureText(const MissingPicture& missing);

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
// leaves both untouched. Pictures that could not be read (shown as the
// default picture) go to *missingPictures when it is given.
bool LoadWatermarkTemplateInto(const QString& path, WatermarkLayers& layers,
                               EffectSettings& effects, QString* error,
                               std::vector<MissingPicture>* missingPictures = nullptr);
