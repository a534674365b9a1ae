#pragma once
// What every tessaly-batch command shares with the dispatch in main.cpp.

#include <QStringList>
#include <QTextStream>

// Returned by a command that has said on its error stream what is wrong
// with its arguments: the dispatch adds the usage text and exits with 2.
inline constexpr int kBadUsage = -1;

// A command: runs with the arguments after its name, writes results to
// `out` and complaints to `err`, returns the exit status (or kBadUsage).
using CommandFunction = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);
