#pragma once
// What happens when a run has finished: open the destination folder, end the
// program, restart or shut down the computer. The run reaches the desktop
// and the system only through AfterDoneActions, so tests put a recording
// stand-in in its place and nothing ever powers the test machine off.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The Options window's "After Done:" items, in their order.
enum class AfterDoneChoice {
    NoAction = 0,
    Exit = 1,
    OpenDestination = 2,
    ExitAndOpenDestination = 3,
    Restart = 4,
    ShutDown = 5,
};

// How the choices are shown, in the order above: `list` in the Options
// window's "After Done:" list, `menu` in the main menu's "After Done" items,
// which spell the first one in the plural.
struct AfterDoneCaption {
    AfterDoneChoice choice;
    const char* list;
    const char* menu;
};

inline constexpr std::array<AfterDoneCaption, 6> kAfterDoneCaptions{{
    {AfterDoneChoice::NoAction, "No Action", "No Actions"},
    {AfterDoneChoice::Exit, "Exit", "Exit"},
    {AfterDoneChoice::OpenDestination, "Open Destination Folder", "Open Destination Folder"},
    {AfterDoneChoice::ExitAndOpenDestination, "Exit and Open Destination Folder",
     "Exit and Open Destination Folder"},
    {AfterDoneChoice::Restart, "Restart Computer", "Restart Computer"},
    {AfterDoneChoice::ShutDown, "Shut Down", "Shut Down"},
}};

class AfterDoneActions {
  public:
    virtual ~AfterDoneActions() = default;

    // The system file browser on the file's folder with the file selected.
    virtual void OpenFolderSelecting(const QString& file) = 0;
    // The folder with the desktop's default handler.
    virtual void OpenFolder(const QString& folder) = 0;
    // Ends the program one second from now (the core cannot close windows:
    // the application does it when asked).
    virtual void ExitProgram() = 0;
    // Forced restart or power-off of the computer; the result is not
    // reported.
    virtual void Restart() = 0;
    virtual void ShutDown() = 0;
};

// Performs the after-done choice (an item index, 0..5; anything else does
// nothing). The destination folder is `outputDir` whatever destination the
// run wrote to; when `lastOutputFile` is set and exists, its folder is
// opened with the file selected instead.
void PerformAfterDone(int choice, const QString& lastOutputFile, const QString& outputDir,
                      AfterDoneActions& actions);

// Starts a program detached from this one; false when it cannot start.
using CommandLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
// Opens a folder with the desktop's default handler; false when no handler
// (file manager) could be started.
using FolderOpener = std::function<bool(const QString& folder)>;

// The Linux desktop: the file browser over D-Bus (org.freedesktop.FileManager1
// ShowItems, falling back to opening the folder), power over logind's D-Bus
// manager (falling back to `systemctl poweroff|reboot`). Nothing blocks: the
// D-Bus calls are answered on the event loop.
class DesktopAfterDone : public QObject, public AfterDoneActions {
    Q_OBJECT
  public:
    // The user's session bus, the system bus and QProcess::startDetached.
    explicit DesktopAfterDone(QObject* parent = nullptr);
    DesktopAfterDone(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                     CommandLauncher launch, QObject* parent = nullptr);

    void OpenFolderSelecting(const QString& file) override;
    void OpenFolder(const QString& folder) override;
    void ExitProgram() override;
    void Restart() override;
    void ShutDown() override;

    // How folders are opened; QDesktopServices by default.
    void SetFolderOpener(FolderOpener open) { open_ = std::move(open); }

    // How long the exit waits, milliseconds.
    static constexpr int kExitDelayMs = 1000;

  signals:
    // No file manager could be started for the folder: the user is to be told.
    void openFailed(const QString& folder);
    // ExitProgram's delay has passed: the application closes its main window.
    void exitRequested();

  private:
    void AskLogind(const QString& method, const QString& systemctlVerb);

    QDBusConnection session_;
    QDBusConnection system_;
    CommandLauncher launch_;
    FolderOpener open_;
};
