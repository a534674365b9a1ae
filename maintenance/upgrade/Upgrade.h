#pragma once
// tessaly-upgrade's work: after the program has ended, check every file
// that Update.dat lists against the signed digest list copied beside it,
// move them from the staging folder to the same places under the program
// folder, all of them or none (even across a crash, by its journal), then
// start the program, always the program's own file, again.

#include <QString>

class QTextStream;

// How long the program may take to end.
inline constexpr int kProgramEndWaitMs = 30000;

// Exit codes of the helper.
enum UpgradeExit {
    kUpgradeDone = 0,
    // Update.dat missing, unreadable or naming a path outside the folders.
    kUpgradeRefused = 1,
    // The program did not end in time.
    kUpgradeProgramRunning = 2,
    // A file could not be moved; the old files were put back. Also: an
    // interrupted run's journal cannot be read or undone.
    kUpgradeMoveFailed = 3,
    // The files are in place but the program could not be started.
    kUpgradeRestartFailed = 4,
};

// Runs the whole hand-over for the installation in `programDir`; problems
// are written to `errors`.
int RunUpgrade(const QString& programDir, int waitMs, QTextStream& errors);
