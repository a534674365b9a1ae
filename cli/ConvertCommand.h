#pragma once
// `tessaly-batch convert`: the conversion run of the output window without a
// window. Prints each finished output file on `out`, progress and failures
// on `err`, and "N converted, M failed" at the end.

#include <QStringList>
#include <QTextStream>

// Returns 0 when every input was converted, 1 when any failed (or the run
// was stopped with Ctrl-C), 2 on a refused template or a missing output
// folder, kBadUsage on bad arguments.
int RunConvertCommand(const QStringList& args, QTextStream& out, QTextStream& err);
