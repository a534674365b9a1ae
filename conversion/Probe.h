#pragma once
// Probing one file before it joins the job list: the file must open, yield
// a video picture and not be a one-frame still. The facts read are kept in
// the job record so that nothing probes the file again.

#include <QString>
#include <optional>

#include "conversion/JobRecord.h"

struct ProbeResult {
    std::optional<TList_item> job;  // set when the file is accepted
    // Why it was refused, in plain words: "not recognised: " and the
    // media layer's reason, kNoVideoPicture or kOneFramePicture.
    QString error;
};

inline constexpr const char* kNoVideoPicture = "no video picture";
inline constexpr const char* kOneFramePicture = "a one-frame picture, not a video";

// Safe to call from several threads at once (each call opens its own
// decoder).
ProbeResult ProbeVideoFile(const QString& path);
// What a probe makes besides the facts: the list's thumbnail, or nothing
// (a conversion without a list has no use for it).
enum class ProbeExtent { WithThumbnail, FactsOnly };
// The same with the job named `name`: a file opened through another path (a
// link) keeps the name it was given by.
ProbeResult ProbeNamedVideoFile(const QString& path, const QString& name,
                                ProbeExtent extent = ProbeExtent::WithThumbnail);

// Shrinks (never enlarges) a picture to fit 78 x 58 keeping the
// proportions it is seen with, `shown` (its own size when empty; a video
// with non-square pixels is seen wider or taller than it is stored), with a
// Bell filter, centred on black.
QImage MakeThumbnail(const QImage& picture, QSize shown = {});
