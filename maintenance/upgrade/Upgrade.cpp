#include "maintenance/upgrade/Upgrade.h"

#include <unistd.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QTextStream>

#include "maintenance/InstallPath.h"
#include "maintenance/UpdateList.h"
#include "maintenance/upgrade/ProcessWait.h"

namespace {

struct Move {
    QString staged;
    QString target;
    QString backup;  // empty when there was no file to replace
};

bool RenamePath(const QString& from, const QString& to) {
    // rename(2) itself: atomic, and never a copy across file systems.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Keeps the current file under `backup` without ever removing it from its
// place: a hard link, or a copy where links are not supported.
bool KeepBackup(const QString& target, const QString& backup) {
    QFile::remove(backup);
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    return QFile::copy(target, backup);
}

// The moves for every listed file, or an explanation of the first refusal.
QString PlanMoves(const QString& programDir, const UpdateList& list, QList<Move>& moves) {
    if (!IsPlainFileName(list.programFileName)) {
        return QStringLiteral("the program name is not a plain file name: ") + list.programFileName;
    }
    const QString stagingPath = StagingFolder(programDir);
    const QFileInfo stagingInfo(stagingPath);
    if (stagingInfo.isSymLink() || !stagingInfo.isDir()) {
        return QStringLiteral("no staging folder ") + stagingPath;
    }
    const QString staging = stagingInfo.canonicalFilePath();
    QSet<QString> seen;
    for (const QString& listed : list.stagedPaths) {
        const QFileInfo info(listed);
        if (!info.isAbsolute() || info.isSymLink() || !info.isFile() ||
            !IsInsideFolder(staging, listed)) {
            return QStringLiteral("not a staged file: ") + listed;
        }
        const QString staged = info.canonicalFilePath();
        if (seen.contains(staged)) continue;
        seen.insert(staged);
        const QString relative = QDir(staging).relativeFilePath(staged);
        const QString target = QDir(programDir).filePath(relative);
        if (relative.startsWith(QLatin1String("..")) || !IsInsideFolder(programDir, target) ||
            IsInsideFolder(staging, target)) {
            return QStringLiteral("outside the program folder: ") + target;
        }
        if (QFileInfo(target).isDir()) return QStringLiteral("a folder is in the way: ") + target;
        moves.append({staged, target, QString()});
    }
    return QString();
}

// Puts every file in place, or puts everything back and explains why not.
QString PlaceAll(const QString& programDir, QList<Move>& moves) {
    qsizetype done = 0;
    QString problem;
    for (Move& move : moves) {
        const QString folder = QFileInfo(move.target).path();
        if (!QDir().mkpath(folder) || !IsInsideFolder(programDir, move.target)) {
            problem = QStringLiteral("cannot make the folder ") + folder;
            break;
        }
        if (QFileInfo::exists(move.target)) {
            move.backup = move.target + QStringLiteral(".upgrade-old");
            if (!KeepBackup(move.target, move.backup)) {
                move.backup.clear();
                problem = QStringLiteral("cannot keep a copy of ") + move.target;
                break;
            }
        }
        if (!RenamePath(move.staged, move.target)) {
            problem = QStringLiteral("cannot move into place: ") + move.target;
            if (!move.backup.isEmpty()) QFile::remove(move.backup);
            break;
        }
        ++done;
    }
    if (problem.isEmpty()) {
        for (const Move& move : moves) {
            if (!move.backup.isEmpty()) QFile::remove(move.backup);
        }
        return problem;
    }
    // Back to the state before: the new files return to staging and the old
    // ones to their places.
    for (qsizetype i = done - 1; i >= 0; --i) {
        const Move& move = moves[i];
        RenamePath(move.target, move.staged);
        if (!move.backup.isEmpty()) RenamePath(move.backup, move.target);
    }
    return problem;
}

}  // namespace

int RunUpgrade(const QString& folder, int waitMs, QTextStream& errors) {
    const QString programDir = QFileInfo(folder).canonicalFilePath();
    const QString listPath = QDir(programDir).filePath(QLatin1String(kUpdateListName));
    const std::optional<UpdateList> list =
        programDir.isEmpty() ? std::nullopt : ReadUpdateList(listPath);
    if (!list) {
        errors << "tessaly-upgrade: cannot read " << listPath << Qt::endl;
        return kUpgradeRefused;
    }
    const QString program = QDir(programDir).filePath(list->programFileName);

    if (IsPlainFileName(list->programFileName) &&
        !WaitForProgramEnd(QFileInfo(program).canonicalFilePath(), waitMs)) {
        errors << "tessaly-upgrade: " << program << " is still running" << Qt::endl;
        return kUpgradeProgramRunning;
    }

    QList<Move> moves;
    QString problem = PlanMoves(programDir, *list, moves);
    int exit = kUpgradeRefused;
    if (problem.isEmpty()) {
        problem = PlaceAll(programDir, moves);
        exit = kUpgradeMoveFailed;
    }
    if (!problem.isEmpty()) {
        // The old installation stays as it was; start it again so the user
        // is not left without the program.
        errors << "tessaly-upgrade: " << problem << "; nothing was replaced" << Qt::endl;
        if (IsPlainFileName(list->programFileName))
            QProcess::startDetached(program, {}, programDir);
        return exit;
    }

    QFile::remove(listPath);
    QDir(StagingFolder(programDir)).removeRecursively();
    if (!QProcess::startDetached(program, {}, programDir)) {
        errors << "tessaly-upgrade: cannot start " << program << Qt::endl;
        return kUpgradeRestartFailed;
    }
    return kUpgradeDone;
}
