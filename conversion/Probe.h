#pragma once
// Probing one file before it joins the job list: the file must open, yield
// a video picture and not be a one-frame still. The facts read are kept in
// the job record so that nothing probes the file again.

#include <QString>
#include <optional>

#include "conversion/JobRecord.h"

struct ProbeResult {
    std::optional<TList_item> job;  // set when the file is accepted
    QString error;                  // why it was refused
};

// Safe to call from several threads at once (each call opens its own
// decoder).
ProbeResult ProbeVideoFile(const QString& path);

// Shrinks (never enlarges) a picture to fit 78 x 58 keeping its
// proportions, with a Bell filter, centred on black.
QImage MakeThumbnail(const QImage& picture);
