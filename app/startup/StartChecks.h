#pragma once

// Before any window shows, the data folder (beside the program, or the
// installed prefix's share/tessaly) must hold the files the program reads at
// run time; a broken installation is reported once and the program ends.

#include <QString>
#include <QStringList>

class QWidget;

// The files, relative to the data folder, that must be present.
QStringList RequiredProgramFiles();

// Those of the required files that are missing, empty or unreadable.
QStringList MissingProgramFiles(const QString& dataDir,
                                const QStringList& required = RequiredProgramFiles());

// The message for a broken installation, or an empty string when the data
// folder of the program in `programDir` is complete.
QString StartCheckMessage(const QString& programDir);

// Runs the checks; on failure shows the message (caption "Tips") and returns
// false, and the caller ends the program.
bool RunStartChecks(const QString& programDir, QWidget* parent = nullptr);
