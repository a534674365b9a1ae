#pragma once
// Waiting for the program to end before its files are replaced: a process
// runs the program while its /proc/<pid>/exe names the program file.

#include <QString>

// True while a process of this user runs the executable at this canonical
// path.
bool IsProgramRunning(const QString& canonicalPath);

// Polls until no process runs the executable or `timeoutMs` has passed;
// true when it has ended.
bool WaitForProgramEnd(const QString& canonicalPath, int timeoutMs);
