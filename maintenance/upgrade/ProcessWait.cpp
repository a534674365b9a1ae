/*
 * Scans /proc for a process whose executable link names the given path, and repeats that scan
 * every 100 ms until none is found or the deadline passes.
 */
#include "maintenance/upgrade/ProcessWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

constexpr int kPollMs = 100;

}  // namespace

bool IsProgramRunning(const QString& canonicalPath) {
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        // Only numeric entries are processes.
        entry.toLongLong(&isPid);
        if (!isPid) continue;
        // Other users' processes cannot be read and cannot be ours.
        const QString exe = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/exe")));
        if (exe == canonicalPath) return true;
    }
    return false;
}

bool WaitForProgramEnd(const QString& canonicalPath, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (IsProgramRunning(canonicalPath)) {
        // The deadline is checked only after a scan still finds the program, so an end seen at the
        // last poll counts as ended.
        if (deadline.hasExpired()) return false;
        QThread::msleep(kPollMs);
    }
    return true;
}
