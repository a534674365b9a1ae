#pragma once
// The watermark template of a batch command. Unlike the program, which
// shows the default picture in place of one it cannot read and warns, a batch
// run has nobody to see that: a template naming a picture that cannot be
// read is refused like a bad field, before any output is written.

#include <QString>
#include <optional>

#include "conversion/WatermarkTemplate.h"

// The template at `path`; on a refusal nothing, and *error holds one line
// per fault, each starting with `path`.
std::optional<LoadedTemplate> LoadBatchTemplate(const QString& path, QString* error);
