#pragma once
// `tessaly-batch render`: one frame of a video, or a picture, with the
// watermark of a template drawn in as a conversion draws it, saved as a
// picture file.

#include <QStringList>
#include <QTextStream>

// Arguments: --watermark FILE [--at SECONDS] INPUT -o OUT.png|.bmp|.jpg
// (options also as --name=VALUE; "--" ends the options). Prints OUT on
// `out` when saved. Returns 0 when saved, 1 when the input cannot be read or
// the output cannot be written, 2 on a refused template, kBadUsage on bad
// arguments; says why on `err`.
int RunRenderCommand(const QStringList& args, QTextStream& out, QTextStream& err);
