/*
 * Data sits beside the programs unless ../share/tessaly exists as a folder, which also marks the
 * installed layout.
 */
#include "settings/ProgramPlaces.h"

#include <QDir>
#include <QFileInfo>

ProgramPlaces PlacesFor(const QString& programDir) {
    ProgramPlaces places{programDir, programDir, false};
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/tessaly"));
    if (QFileInfo(shared).isDir()) {
        places.dataDir = shared;
        places.installedLayout = true;
    }
    return places;
}
