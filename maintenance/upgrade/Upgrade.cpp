/*
 * Applies a staged update in the helper process. RunUpgrade waits for the program to end and
 * settles any journal left by a stopped run, then reads Update.dat, plans and checks the moves,
 * and places every file under the journal. PlanMoves and CheckStagedFiles only read. PlaceAll
 * writes the journal before the first move and marks it done after the last, and RollBack undoes a
 * move list from wherever it stopped. Finish clears the backups, Update.dat and staging, and the
 * program is started again after success and after a refused or undone update.
 */
#include "maintenance/upgrade/Upgrade.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QTextStream>

#include "maintenance/DigestList.h"
#include "maintenance/InstallPath.h"
#include "maintenance/ReleaseTrust.h"
#include "maintenance/StagingArea.h"
#include "maintenance/UpdateList.h"
#include "maintenance/upgrade/Journal.h"
#include "maintenance/upgrade/ProcessWait.h"
#include "settings/Settings.h"

namespace {

// The places of one installation.
struct Places {
    QString programDir;
    QString staging;
    QString stagedFiles;
    QString journal;

    explicit Places(const QString& dir)
        : programDir(dir),
          staging(StagingFolder(dir)),
          stagedFiles(StagedFilesFolder(dir)),
          journal(QDir(StagingFolder(dir)).filePath(QLatin1String(kJournalName))) {}

    QString Target(const QString& relative) const { return programDir + '/' + relative; }
    QString Staged(const QString& relative) const { return stagedFiles + '/' + relative; }
    // Example: bin/tool is kept as bin/tool.upgrade-old while it is replaced.
    static QString Backup(const QString& target) { return target + QStringLiteral(".upgrade-old"); }
};

bool Exists(const QString& path) {
    struct stat info {};
    // lstat, so a dangling symbolic link still counts as present.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool RenamePath(const QString& from, const QString& to) {
    // rename(2) itself: atomic, and never a copy across file systems.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Keeps the current file under `backup` without ever removing it from its
// place: a hard link, or a copy where links are not supported.
bool KeepBackup(const QString& target, const QString& backup) {
    // link(2) refuses an existing name, so a leftover backup is removed first. The target stays in
    // place throughout: if the helper stops here, the old file is still where it was.
    QFile::remove(backup);
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    return QFile::copy(target, backup);
}

// Forces a file's contents to disk.
bool SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Every folder the moves touched, then the program folder and staging.
void SyncFolders(const Places& places, const QList<JournalMove>& moves) {
    // A set, so a folder shared by many moves is synced once.
    QSet<QString> folders{places.programDir, places.staging, places.stagedFiles};
    for (const JournalMove& move : moves) {
        folders.insert(QFileInfo(places.Target(move.relative)).path());
        folders.insert(QFileInfo(places.Staged(move.relative)).path());
    }
    for (const QString& folder : folders) SyncFolder(folder);
}

// The relative places of every listed file, or an explanation of the first
// refusal.
QString PlanMoves(const Places& places, const UpdateList& list, QList<JournalMove>& moves) {
    if (list.programFileName != QLatin1String(kProgramFileName)) {
        return QStringLiteral("the program is not ") + QLatin1String(kProgramFileName) +
               QStringLiteral(": ") + list.programFileName;
    }
    const QFileInfo stagingInfo(places.staging);
    const QFileInfo filesInfo(places.stagedFiles);
    // Symbolic links are refused for both staging folders, so the paths checked below cannot be
    // redirected.
    if (stagingInfo.isSymLink() || !stagingInfo.isDir() || filesInfo.isSymLink() ||
        !filesInfo.isDir()) {
        return QStringLiteral("no staging folder ") + places.stagedFiles;
    }
    const QString staged = filesInfo.canonicalFilePath();
    QSet<QString> seen;
    for (const QString& listed : list.stagedPaths) {
        const QFileInfo info(listed);
        if (!info.isAbsolute() || info.isSymLink() || !info.isFile() ||
            !IsInsideFolder(staged, listed)) {
            return QStringLiteral("not a staged file: ") + listed;
        }
        // The relative place comes from the canonical path, so "<staged>/bin/../bin/tool" and
        // "<staged>/bin/tool" both give bin/tool, and the second is skipped as a duplicate.
        const QString relative = QDir(staged).relativeFilePath(info.canonicalFilePath());
        if (seen.contains(relative)) continue;
        seen.insert(relative);
        const QString target = places.Target(relative);
        // A staged file may never replace anything inside the staging folder itself.
        if (!IsPlainRelativePath(relative) || !IsInsideFolder(places.programDir, target) ||
            IsInsideFolder(places.staging, target)) {
            return QStringLiteral("outside the program folder: ") + target;
        }
        if (QFileInfo(target).isDir()) return QStringLiteral("a folder is in the way: ") + target;
        // hadOld is filled in by PlaceAll just before the journal is written.
        moves.append({relative, false});
    }
    return QString();
}

// The staged files against the copy of the signed list the program left
// beside them: the signature, then every file's size and SHA-256.
QString CheckStagedFiles(const Places& places, const QList<JournalMove>& moves) {
    QFile sums(QDir(places.staging).filePath(QLatin1String(kDigestListName)));
    QFile signature(QDir(places.staging).filePath(QLatin1String(kSignatureName)));
    if (!sums.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly))
        return QStringLiteral("no signed digest list in ") + places.staging;
    // The key comes from this installation's settings, and the list is parsed only after its
    // signature verifies.
    const QByteArray key =
        DecodePublicKey(UpdatePublicKey(Settings::ForProgram(places.programDir)));
    const QByteArray text = sums.readAll();
    const std::optional<DigestList> list =
        VerifySignature(text, signature.readAll(), key) ? DigestList::Parse(text) : std::nullopt;
    if (!list) return QStringLiteral("the digest list is not signed by the release key");
    for (const JournalMove& move : moves) {
        const QString staged = places.Staged(move.relative);
        // Each file must have its signed size and SHA-256 and be forced to disk, so nothing
        // unverified or unsynced is moved.
        if (QFileInfo(staged).size() != list->FileSize(move.relative) ||
            !list->Lists(move.relative, FileSha256(staged)) || !SyncFile(staged)) {
            return QStringLiteral("not the signed file: ") + staged;
        }
    }
    return QString();
}

// Back to the state before the journal's moves: the new files return to
// staging and the old ones to their places. Empty, or what could not be put
// back.
QString RollBack(const Places& places, const QList<JournalMove>& moves) {
    QString problem;
    // Undone in reverse order of placement.
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const JournalMove& move = moves[i];
        const QString target = places.Target(move.relative);
        const QString staged = places.Staged(move.relative);
        const QString backup = Places::Backup(target);
        if (Exists(staged)) {
            // Not moved (at most its backup was made), or already back in
            // staging by an earlier roll-back that was stopped.
            if (move.hadOld && Exists(backup)) {
                // Here the backup is only a spare link or copy of an untouched target and can go;
                // a missing target is restored from it.
                if (Exists(target)) {
                    QFile::remove(backup);
                } else if (!RenamePath(backup, target)) {
                    problem = QStringLiteral("cannot put back ") + target;
                }
            }
            continue;
        }
        // The new file goes back to staging first, then the backup over the freed target. Only one
        // problem is kept: the one met last, which belongs to the earliest move.
        if (!RenamePath(target, staged) || (move.hadOld && !RenamePath(backup, target))) {
            problem = QStringLiteral("cannot put back ") + target;
        }
    }
    SyncFolders(places, moves);
    return problem;
}

// Puts every file in place under the journal, or puts everything back and
// explains why not.
QString PlaceAll(const Places& places, QList<JournalMove>& moves) {
    // Whether an old file exists is read from disk right before the journal is written, so
    // RollBack knows which targets to restore.
    for (JournalMove& move : moves) move.hadOld = Exists(places.Target(move.relative));
    Journal journal{moves, false};
    if (!WriteJournal(places.journal, journal))
        return QStringLiteral("cannot write the journal ") + places.journal;

    QString problem;
    for (const JournalMove& move : moves) {
        const QString target = places.Target(move.relative);
        const QString folder = QFileInfo(target).path();
        // Containment is checked again once the folder exists, before anything is moved into it.
        if (!QDir().mkpath(folder) || !IsInsideFolder(places.programDir, target)) {
            problem = QStringLiteral("cannot make the folder ") + folder;
            break;
        }
        if (move.hadOld && !KeepBackup(target, Places::Backup(target))) {
            problem = QStringLiteral("cannot keep a copy of ") + target;
            break;
        }
        if (!RenamePath(places.Staged(move.relative), target)) {
            problem = QStringLiteral("cannot move into place: ") + target;
            break;
        }
    }
    if (problem.isEmpty()) {
        SyncFolders(places, moves);
        journal.done = true;
        // The update counts as done only once the done mark is on disk; if that write fails, every
        // move is undone.
        if (WriteJournal(places.journal, journal)) return problem;
        problem = QStringLiteral("cannot write the journal ") + places.journal;
    }
    const QString stuck = RollBack(places, moves);
    // The journal is kept when the roll-back is incomplete, so the next run tries it again.
    // Example result: "cannot move into place: X; cannot put back Y".
    if (stuck.isEmpty()) QFile::remove(places.journal);
    return stuck.isEmpty() ? problem : problem + QStringLiteral("; ") + stuck;
}

// After every file is in place: the backups, Update.dat and the staging
// folder go. The journal goes last, so a run stopped before it is finished
// by the next.
void Finish(const Places& places, const QList<JournalMove>& moves) {
    for (const JournalMove& move : moves) {
        if (move.hadOld) QFile::remove(Places::Backup(places.Target(move.relative)));
    }
    QFile::remove(QDir(places.programDir).filePath(QLatin1String(kUpdateListName)));
    SyncFolder(places.programDir);
    RemoveTree(places.stagedFiles);
    QFile::remove(QDir(places.staging).filePath(QLatin1String(kDigestListName)));
    QFile::remove(QDir(places.staging).filePath(QLatin1String(kSignatureName)));
    QFile::remove(places.journal);
    RemoveTree(places.staging);
    SyncFolder(places.programDir);
}

bool StartProgram(const Places& places) {
    // Started detached, with the program folder as its working folder, so it outlives the helper.
    return QProcess::startDetached(
        QDir(places.programDir).filePath(QLatin1String(kProgramFileName)), {}, places.programDir);
}

}  // namespace

int RunUpgrade(const QString& folder, int waitMs, QTextStream& errors) {
    // canonicalFilePath is empty when the folder does not exist.
    const QString programDir = QFileInfo(folder).canonicalFilePath();
    if (programDir.isEmpty()) {
        errors << "tessaly-upgrade: no program folder " << folder << Qt::endl;
        return kUpgradeRefused;
    }
    const Places places(programDir);
    const QString program = QDir(programDir).filePath(QLatin1String(kProgramFileName));
    const QString running = QFileInfo(program).canonicalFilePath();
    // A program file that does not exist gives an empty path and no wait.
    if (!running.isEmpty() && !WaitForProgramEnd(running, waitMs)) {
        errors << "tessaly-upgrade: " << program << " is still running" << Qt::endl;
        return kUpgradeProgramRunning;
    }

    // An earlier run that was stopped half-way is finished or undone first.
    if (Exists(places.journal)) {
        // An unreadable journal stops everything, since there is then no telling which files were
        // moved.
        const std::optional<Journal> journal = ReadJournal(places.journal);
        if (!journal) {
            errors << "tessaly-upgrade: cannot read the journal " << places.journal
                   << "; the installation may be incomplete" << Qt::endl;
            return kUpgradeMoveFailed;
        }
        // A done journal means every new file was placed and only the clean-up is missing, so
        // Update.dat is not applied again.
        if (journal->done) {
            Finish(places, journal->moves);
            errors << "tessaly-upgrade: finished an interrupted update of " << journal->moves.size()
                   << " files" << Qt::endl;
            if (!StartProgram(places)) {
                errors << "tessaly-upgrade: cannot start " << program << Qt::endl;
                return kUpgradeRestartFailed;
            }
            return kUpgradeDone;
        }
        // Not done: every move is undone, then the update is applied afresh from Update.dat below.
        const QString stuck = RollBack(places, journal->moves);
        if (!stuck.isEmpty()) {
            errors << "tessaly-upgrade: an interrupted update cannot be undone: " << stuck
                   << Qt::endl;
            return kUpgradeMoveFailed;
        }
        QFile::remove(places.journal);
        SyncFolder(places.staging);
        errors << "tessaly-upgrade: rolled back an interrupted update of " << journal->moves.size()
               << " files; applying it again" << Qt::endl;
    }

    const QString listPath = QDir(programDir).filePath(QLatin1String(kUpdateListName));
    const std::optional<UpdateList> list = ReadUpdateList(listPath);
    if (!list) {
        errors << "tessaly-upgrade: cannot read " << listPath << Qt::endl;
        return kUpgradeRefused;
    }
    QList<JournalMove> moves;
    QString problem = PlanMoves(places, *list, moves);
    if (problem.isEmpty()) problem = CheckStagedFiles(places, moves);
    // Refusals before PlaceAll return kUpgradeRefused; once files may have moved,
    // kUpgradeMoveFailed.
    int exit = kUpgradeRefused;
    if (problem.isEmpty()) {
        problem = PlaceAll(places, moves);
        exit = kUpgradeMoveFailed;
    }
    if (!problem.isEmpty()) {
        // The old installation stays as it was; start it again so the user
        // is not left without the program.
        errors << "tessaly-upgrade: " << problem << "; nothing was replaced" << Qt::endl;
        StartProgram(places);
        return exit;
    }

    Finish(places, moves);
    if (!StartProgram(places)) {
        errors << "tessaly-upgrade: cannot start " << program << Qt::endl;
        return kUpgradeRestartFailed;
    }
    return kUpgradeDone;
}
