#pragma once
// The snapshot menu `snap_menu`: the picture format ("JPEG", "BMP", stored
// as `Snap`), "Select output folder" (stored as `SnapDIR`) and "Open output
// folder".

#include <QMenu>
#include <QUrl>
#include <functional>

class Snapshots;

class SnapshotMenu : public QMenu {
    Q_OBJECT
  public:
    // FolderPicker: the folder chosen starting at `start`, empty when
    // cancelled. UrlOpener: the desktop's default handler.
    using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;
    using UrlOpener = std::function<void(const QUrl& url)>;

    SnapshotMenu(Snapshots& snapshots, QWidget* parent);

    void SetFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    QAction* JpegItem() const { return jpeg_; }
    QAction* BmpItem() const { return bmp_; }
    QAction* SelectFolderItem() const { return selectFolder_; }
    QAction* OpenFolderItem() const { return openFolder_; }

    // "Select output folder": `SnapDIR` := the chosen folder, or the start
    // folder again when the picker is cancelled; written either way.
    void SelectOutputFolder();
    // "Open output folder": `SnapDIR` with the desktop's default handler.
    void OpenOutputFolder();

  private:
    Snapshots& snapshots_;
    FolderPicker pickFolder_;
    UrlOpener openUrl_;
    QAction* jpeg_;
    QAction* bmp_;
    QAction* selectFolder_;
    QAction* openFolder_;
};
