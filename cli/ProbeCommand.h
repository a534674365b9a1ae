#pragma once
// `tessaly-batch probe`: what the job list would record for each input.

#include <QStringList>
#include <QTextStream>

// Writes one JSON object per line for every input file (folders expand by
// the Add Folder rules). Returns 0 when every file was accepted, 1 when any
// was refused.
int RunProbeCommand(const QStringList& inputs, QTextStream& out);
