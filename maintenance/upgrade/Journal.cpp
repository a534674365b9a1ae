/*
 * Writes and reads the helper's journal as plain text. WriteJournal replaces the file atomically,
 * and ReadJournal accepts only the exact header, move lines and an optional final done, rejecting
 * any path that is not plain.
 */
#include "maintenance/upgrade/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "maintenance/InstallPath.h"
#include "maintenance/StagingArea.h"

namespace {

constexpr char kHeader[] = "tessaly-upgrade journal";

}  // namespace

bool IsPlainRelativePath(const QString& relative) {
    // Example: "lib/x/a.so" passes only if "lib", "x" and "a.so" are each plain names.
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (!IsPlainFileName(part)) return false;
    }
    return true;
}

bool WriteJournal(const QString& path, const Journal& journal) {
    QByteArray text = QByteArray(kHeader) + '\n';
    for (const JournalMove& move : journal.moves) {
        text +=
            QByteArray("move ") + (move.hadOld ? '1' : '0') + ' ' + move.relative.toUtf8() + '\n';
    }
    if (journal.done) text += "done\n";

    const QString temporary = path + QStringLiteral(".new");
    const QByteArray name = QFile::encodeName(temporary);
    ::unlink(name.constData());
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write counts as failure, and fsync puts the text on disk before the rename makes it
    // visible.
    const bool written =
        ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    return written && ::rename(name.constData(), QFile::encodeName(path).constData()) == 0 &&
           SyncFolder(QFileInfo(path).path());
}

std::optional<Journal> ReadJournal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kHeader) return std::nullopt;
    Journal journal;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Empty lines are skipped, including the one after the final newline.
        if (line.isEmpty()) continue;
        if (journal.done) return std::nullopt;  // nothing follows "done"
        if (line == "done") {
            journal.done = true;
            continue;
        }
        // Example: in "move 1 bin/tool", index 5 holds '1', index 6 a space, and the path starts
        // at 7. Size 8 is the shortest line with a one-character path.
        if (!line.startsWith("move ") || line.size() < 8 || (line[5] != '0' && line[5] != '1') ||
            line[6] != ' ')
            return std::nullopt;
        const QString relative = QString::fromUtf8(line.mid(7));
        if (!IsPlainRelativePath(relative)) return std::nullopt;
        journal.moves.append({relative, line[5] == '1'});
    }
    return journal;
}
