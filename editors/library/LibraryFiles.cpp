#include "editors/library/LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "editors/library/PictureTypes.h"
#include "layers/PictureFile.h"

namespace {

// Regular files only: QDir lists FIFOs, sockets and devices only with
// QDir::System.
QFileInfoList RegularFiles(const QString& folder) {
    QFileInfoList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.isFile()) files << info;
    }
    return files;
}

QString NumberedName(int number, const QString& extension) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')) + extension;
}

QString Extension(const QString& source) {
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

}  // namespace

bool NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit()) ++ie;
            while (je < b.size() && b[je].isDigit()) ++je;
            // Compare the values without converting: leading zeros off,
            // then the longer run is larger, then digit by digit.
            QStringView da = QStringView(a).mid(i, ie - i), db = QStringView(b).mid(j, je - j);
            while (da.size() > 1 && da[0] == QLatin1Char('0')) da = da.mid(1);
            while (db.size() > 1 && db[0] == QLatin1Char('0')) db = db.mid(1);
            if (da.size() != db.size()) return da.size() < db.size();
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = ie;
            j = je;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;  // equal but for case or leading zeros: a fixed order all the same
}

QStringList ListLibraryPictures(const QString& folder) {
    QStringList pictures;
    for (const QFileInfo& info : RegularFiles(folder)) {
        if (IsLibraryPicture(info.fileName())) pictures << info.absoluteFilePath();
    }
    std::sort(pictures.begin(), pictures.end(), [](const QString& a, const QString& b) {
        return NaturalLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    return pictures;
}

QString ImportFileName(const QString& folder, const QString& source) {
    const QString extension = Extension(source);
    const QDir dir(folder);
    int number = static_cast<int>(RegularFiles(folder).size()) + 1;
    while (QFileInfo::exists(dir.filePath(NumberedName(number, extension)))) ++number;
    return NumberedName(number, extension);
}

ImportOutcome ImportPicture(const QString& folder, const QString& source) {
    const QFileInfo info(source);
    if (!IsLibraryPicture(source)) {
        return {{},
                QStringLiteral("The library does not show pictures of this type:\n%1")
                    .arg(info.fileName())};
    }
    // isFile is false for FIFOs and devices, which would block the reader.
    if (!info.isFile() || !DecodePictureFrame(source, 0)) {
        return {{},
                QStringLiteral("This file cannot be read as a picture:\n%1")
                    .arg(QDir::toNativeSeparators(source))};
    }
    const QDir dir(folder);
    // QFile::copy never replaces an existing file; a name taken between the
    // look-up and the copy sends the copy on to the next free number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = dir.filePath(ImportFileName(folder, source));
        if (QFile::copy(source, target)) return {target, {}};
        if (!QFileInfo::exists(target)) break;
    }
    return {{},
            QStringLiteral("The picture could not be copied into the folder:\n%1")
                .arg(QDir::toNativeSeparators(folder))};
}
