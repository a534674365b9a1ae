#pragma once
// tessaly-upgrade's work: after the program has ended, move every verified
// file that Update.dat lists from the staging folder to the same place
// under the program folder, all of them or none, then start the program
// again.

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
    // A file could not be moved; the old files were put back.
    kUpgradeMoveFailed = 3,
    // The files are in place but the program could not be started.
    kUpgradeRestartFailed = 4,
};

// Runs the whole hand-over for the installation in `programDir`; problems
// are written to `errors`.
int RunUpgrade(const QString& programDir, int waitMs, QTextStream& errors);
