/*
 * Works out where the watermark library lives for a program folder: the examples under the data
 * folder that PlacesFor reports, and the User folder either beside them or under the desktop's
 * generic data location. CategoryFolder then maps a category index to one of these two places.
 */
#include "editors/library/LibraryFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "settings/ProgramPlaces.h"

namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

}  // namespace

QString LibraryFolders::CategoryFolder(int category) const {
    if (category == kUserCategory) return user;
    return examples + QLatin1String(kLibraryCategories[category].name) + QLatin1Char('/');
}

LibraryFolders LibraryFoldersFor(const QString& programDir) {
    LibraryFolders folders;
    const ProgramPlaces places = PlacesFor(programDir);
    folders.examples = WithSlash(places.dataDir) + QStringLiteral("Example/");
    const QFileInfo examples(folders.examples);
    // The portable layout keeps User inside Example only if the user could write there. That means
    // an existing Example that is a writable folder, or, while Example is still missing, a
    // writable program folder where it can be made. An installed layout always goes to the generic
    // data location.
    const bool writable =
        !places.installedLayout && (examples.exists() ? examples.isDir() && examples.isWritable()
                                                      : QFileInfo(programDir).isWritable());
    if (writable) {
        folders.user = folders.examples + QStringLiteral("User/");
    } else {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        folders.user = WithSlash(data) + QStringLiteral("tessaly/Example/User/");
    }
    return folders;
}
