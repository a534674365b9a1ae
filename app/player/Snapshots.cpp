/*
 * Saves the player's current picture as an image file. The two helper functions build the base
 * name and the stamped file name. Take combines them with the format and folder held through
 * Settings, the replaceable clock, and the replaceable message callback that reports a failed
 * save.
 */
#include "app/player/Snapshots.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>

namespace {

// Same-second snapshots beyond this many are refused rather than searched for.
constexpr int kMaxCounter = 1000;

}  // namespace

QString SnapshotBaseName(const QString& shortPath) {
    // lastIndexOf gives -1 when there is no slash, so the +1 keeps the whole string; "dir/a.b.mp4"
    // gives "a.b.mp4", then "a.b".
    QString name = shortPath.mid(shortPath.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name;
}

QString SnapshotFileName(const QString& base, const QDateTime& when, bool jpeg, int counter) {
    QString name = base + QLatin1Char('(') + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
                   QLatin1Char(')');
    // Counter 1 adds nothing, so the first snapshot of a second is "clip(<stamp>).JPG" and the
    // second is "clip(<stamp>)_2.JPG".
    if (counter > 1) name += QLatin1Char('_') + QString::number(counter);
    return name + (jpeg ? QStringLiteral(".JPG") : QStringLiteral(".BMP"));
}

Snapshots::Snapshots(Settings settings)
    : settings_(std::move(settings)),
      jpeg_(settings_.SnapIsJpeg()),
      clock_([] { return QDateTime::currentDateTime(); }),
      message_([](const QString&, const QString&) {}) {}

void Snapshots::SetJpeg(bool jpeg) {
    jpeg_ = jpeg;
    settings_.SetSnap(jpeg ? QStringLiteral("JPEG") : QStringLiteral("BMP"));
}

QString Snapshots::Folder() const {
    QString folder = settings_.SnapDIR();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString Snapshots::Take(const QImage& picture, const QString& shortPath) {
    if (picture.width() == 0) return {};
    // RGB888 drops any alpha channel, so both encoders get 24-bit pixels.
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    const QString folder = Folder();
    // A default folder such as the user's Pictures may not exist yet.
    QDir().mkpath(folder);
    const QString base = SnapshotBaseName(shortPath);
    // The clock is read once, so every retry keeps the same stamp and only the counter changes.
    const QDateTime when = clock_();

    // The file is created new, so an earlier snapshot is never overwritten.
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        QFile file(folder + SnapshotFileName(base, when, jpeg_, counter));
        if (file.exists()) continue;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists()) continue;  // taken by someone else in between
            break;
        }
        QImageWriter writer(&file, jpeg_ ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("bmp"));
        if (jpeg_) writer.setQuality(100);
        if (writer.write(image) && file.flush()) {
            file.close();
            return file.fileName();
        }
        // The partial file was created by this loop with NewOnly, so removing it deletes nothing
        // older.
        file.remove();
        break;
    }
    message_(QLatin1String(kSaveError), QStringLiteral("Tips"));
    return {};
}
