#include "app/startup/StartChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "settings/ProgramPlaces.h"

QStringList RequiredProgramFiles() {
    // The old-film effect's grain clip. The FFmpeg libraries are linked, so the
    // system loader has already refused to start without them.
    return {QStringLiteral("Data/oldfilm.dat")};
}

QStringList MissingProgramFiles(const QString& dataDir, const QStringList& required) {
    const QDir dir(dataDir);
    QStringList missing;
    for (const QString& name : required) {
        const QFileInfo info(dir.filePath(name));
        if (!info.isFile() || !info.isReadable() || info.size() == 0) missing << name;
    }
    return missing;
}

QString StartCheckMessage(const QString& programDir) {
    if (MissingProgramFiles(PlacesFor(programDir).dataDir).isEmpty()) return {};
    return QStringLiteral("Can not find required files, please reinstall!");
}

bool RunStartChecks(const QString& programDir, QWidget* parent) {
    const QString message = StartCheckMessage(programDir);
    if (message.isEmpty()) return true;
    QMessageBox::information(parent, QStringLiteral("Tips"), message);
    return false;
}
