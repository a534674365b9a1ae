#pragma once

// Before any window shows, the program folder must hold the files the program
// reads at run time; a broken installation is reported once and the program
// ends.

#include <QString>
#include <QStringList>

class QWidget;

// The files, relative to the program folder, that must be present.
QStringList RequiredProgramFiles();

// Those of the required files that are missing, empty or unreadable.
QStringList MissingProgramFiles(const QString& programDir,
                                const QStringList& required = RequiredProgramFiles());

// The message for a broken installation, or an empty string when the program
// folder is complete.
QString StartCheckMessage(const QString& programDir);

// Runs the checks; on failure shows the message (caption "Tips") and returns
// false, and the caller ends the program.
bool RunStartChecks(const QString& programDir, QWidget* parent = nullptr);
