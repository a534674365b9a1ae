/*
 * Builds the staging paths under the program folder and writes and reads Update.dat. The file
 * holds the program file name on its first line, then one staged path per line.
 */
#include "maintenance/UpdateList.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QString StagingFolder(const QString& programDir) {
    return QDir(programDir).filePath(QLatin1String(kStagingFolderName));
}

QString StagedFilesFolder(const QString& programDir) {
    return QDir(StagingFolder(programDir)).filePath(QLatin1String(kStagedFilesName));
}

bool WriteUpdateList(const QString& path, const UpdateList& list) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Every line, the last included, ends with CR LF.
    QByteArray text = list.programFileName.toUtf8() + "\r\n";
    for (const QString& staged : list.stagedPaths) text += staged.toUtf8() + "\r\n";
    // A short write returns before commit, so QSaveFile discards its temporary file and the old
    // list stays.
    return file.write(text) == text.size() && file.commit();
}

std::optional<UpdateList> ReadUpdateList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Splitting on LF and then stripping CR reads both LF and CR LF files.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty() || lines.first().isEmpty()) return std::nullopt;
    UpdateList list;
    list.programFileName = lines.takeFirst();
    list.stagedPaths = lines;
    return list;
}
