/*
 * Builds the snapshot menu over a shared Snapshots object. The two format items form an exclusive
 * group and write the choice straight through to Snapshots. The two folder items go through a
 * picker function and an opener function, which start as the Qt file dialog and desktop services
 * and can be swapped through the setters.
 */
#include "app/player/SnapshotMenu.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QFileDialog>

#include "app/player/Snapshots.h"

SnapshotMenu::SnapshotMenu(Snapshots& snapshots, QWidget* parent)
    : QMenu(parent), snapshots_(snapshots) {
    setObjectName(QStringLiteral("snap_menu"));
    pickFolder_ = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Select output folder"),
                                                 start);
    };
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* formats = new QActionGroup(this);
    jpeg_ = addAction(QStringLiteral("JPEG"));
    bmp_ = addAction(QStringLiteral("BMP"));
    for (QAction* format : {jpeg_, bmp_}) {
        format->setCheckable(true);
        formats->addAction(format);
    }
    (snapshots_.Jpeg() ? jpeg_ : bmp_)->setChecked(true);
    connect(jpeg_, &QAction::triggered, this, [this] { snapshots_.SetJpeg(true); });
    connect(bmp_, &QAction::triggered, this, [this] { snapshots_.SetJpeg(false); });
    addSeparator();
    selectFolder_ =
        addAction(QStringLiteral("Select output folder"), this, &SnapshotMenu::SelectOutputFolder);
    openFolder_ =
        addAction(QStringLiteral("Open output folder"), this, &SnapshotMenu::OpenOutputFolder);
}

void SnapshotMenu::SelectOutputFolder() {
    const QString start = snapshots_.StoredFolder();
    const QString chosen = pickFolder_(parentWidget(), start);
    // StoredFolder is the raw setting, not Folder's slash-terminated form; on cancel that same
    // value is written back unchanged.
    snapshots_.SetFolder(chosen.isEmpty() ? start : chosen);
}

void SnapshotMenu::OpenOutputFolder() {
    openUrl_(QUrl::fromLocalFile(snapshots_.Folder()));
}
