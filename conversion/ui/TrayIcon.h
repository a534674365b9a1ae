#pragma once
// The notification-area icon of a run: a ring that fills in tenths with the
// run's total progress, the run's hint text and the menu "Open Window",
// "Pause"/"Resume", "Exit". It is shown while the main window is hidden to
// the tray. The state lives here, not in QSystemTrayIcon, so it holds (and
// tests read it) also where the desktop has no notification area.

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPictureCount = 11;  // 0 .. 10 tenths

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Picture `index` (clamped to 0..10) drawn at size x size pixels.
    static QImage Picture(int index, int size);
    static QIcon PictureIcon(int index);

    // Whether the desktop shows notification-area icons at all.
    static bool Available();

    void SetProgress(int picture, const QString& hint);
    int PictureIndex() const { return picture_; }
    QString Hint() const { return hint_; }

    // The pause item reads "Resume" while the run is paused, else "Pause".
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    QString PauseCaption() const;

    void Show();
    void Hide();
    bool IsShown() const { return shown_; }

    QMenu* Menu() const { return menu_.get(); }
    QAction* OpenAction() const { return open_; }
    QAction* PauseAction() const { return pause_; }
    QAction* ExitAction() const { return exit_; }

    // A double click on the icon; the same as "Open Window".
    void DoubleClick();

  signals:
    void openWindowRequested();
    void pauseRequested();
    void resumeRequested();
    void exitRequested();

  private:
    std::unique_ptr<QMenu> menu_;
    QAction* open_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* exit_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;  // only where the desktop has a tray

    int picture_ = 0;
    QString hint_;
    bool paused_ = false;
    bool shown_ = false;
};
