#pragma once
// The options of `tessaly-batch convert`, mirroring the output window: each
// names a control and takes one of its items (case does not matter), with
// the window's initial choices as defaults.

#include <QString>
#include <QStringList>
#include <optional>

#include "cli/Shard.h"
#include "conversion/OutputProfile.h"
#include "media/Encoder.h"

struct ConvertOptions {
    OutputChoices choices;
    QString watermark;  // template file; empty: no watermark
    EncoderPriority priority = EncoderPriority::Normal;
    int jobs = 1;    // files converted at once
    Shard shard;     // this worker's share of the inputs (all by default)
    QString report;  // the JSON lines file each input's end is appended to
    QString resume;  // a report whose converted inputs are skipped
    QStringList inputs;
};

// Reads the arguments after "convert". `defaultFolder` is the destination
// when neither --to nor --beside-source is given. Returns nothing and says
// why in *error on bad usage.
std::optional<ConvertOptions> ParseConvertOptions(const QStringList& args,
                                                  const QString& defaultFolder, QString* error);
