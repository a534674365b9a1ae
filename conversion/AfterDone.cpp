/*
 * Carries out the choice made for the end of a run and implements those actions on a Linux
 * desktop. PerformAfterDone turns the item index into an AfterDoneChoice and calls the
 * AfterDoneActions interface. DesktopAfterDone asks the file manager's ShowItems on the session
 * bus, or logind's Reboot/PowerOff on the system bus. When a bus is not connected, or the
 * asynchronous call answers with an error, it falls back to the injected FolderOpener or
 * CommandLauncher. Each D-Bus call gets a watcher parented to this object, which runs the fallback
 * from the event loop and then deletes itself.
 */
#include "conversion/AfterDone.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace {

// An activatable file manager may take a while to start before it answers.
constexpr int kFileManagerTimeoutMs = 10000;

// The default CommandLauncher: the program runs independently of this process, and true means only
// that it started.
bool StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

// The default FolderOpener: the local path is turned into a file URL for the desktop's handler.
bool OpenWithDesktop(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// PerformAfterDone casts the item index straight to AfterDoneChoice, so entry i of
// kAfterDoneCaptions must carry choice i (index 4 must be Restart); the static_assert checks every
// entry when compiling.
constexpr bool CaptionsFollowTheChoices() {
    for (size_t i = 0; i < kAfterDoneCaptions.size(); ++i)
        if (static_cast<size_t>(kAfterDoneCaptions[i].choice) != i) return false;
    return true;
}
static_assert(CaptionsFollowTheChoices(), "a choice is its caption's index");

}  // namespace

void PerformAfterDone(int choice, const QString& lastOutputFile, const QString& outputDir,
                      AfterDoneActions& actions) {
    // Shows the last output file selected while it still exists; otherwise, or when no file was
    // written, only the output directory is opened.
    const auto openDestination = [&] {
        if (!lastOutputFile.isEmpty() && QFileInfo::exists(lastOutputFile))
            actions.OpenFolderSelecting(lastOutputFile);
        else
            actions.OpenFolder(outputDir);
    };
    // The underlying type of the enum is int, so an index such as 7 or -1 matches no case and
    // nothing happens.
    switch (static_cast<AfterDoneChoice>(choice)) {
        case AfterDoneChoice::NoAction:
            break;
        case AfterDoneChoice::Exit:
            actions.ExitProgram();
            break;
        case AfterDoneChoice::OpenDestination:
            openDestination();
            break;
        case AfterDoneChoice::ExitAndOpenDestination:
            // Opening first is enough: ExitProgram only schedules the exit kExitDelayMs (one
            // second) later.
            openDestination();
            actions.ExitProgram();
            break;
        case AfterDoneChoice::Restart:
            actions.Restart();
            break;
        case AfterDoneChoice::ShutDown:
            actions.ShutDown();
            break;
    }
}

// Delegates to the injectable constructor with the real buses and QProcess::startDetached.
DesktopAfterDone::DesktopAfterDone(QObject* parent)
    : DesktopAfterDone(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), StartDetached,
                       parent) {}

DesktopAfterDone::DesktopAfterDone(const QDBusConnection& sessionBus,
                                   const QDBusConnection& systemBus, CommandLauncher launch,
                                   QObject* parent)
    : QObject(parent),
      session_(sessionBus),
      system_(systemBus),
      launch_(std::move(launch)),
      open_(OpenWithDesktop) {}

// Without a session bus there is nobody to ask for a selection, so the folder is opened plainly.
void DesktopAfterDone::OpenFolderSelecting(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!session_.isConnected()) {
        OpenFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, so the absolute path is sent as a percent-encoded file URL.
    const QString uri =
        QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded());
    // The arguments are the list of items to show and a startup id, left empty here.
    call << QStringList{uri} << QString();
    auto* watcher =
        new QDBusPendingCallWatcher(session_.asyncCall(call, kFileManagerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher* w) {
                // No file manager on the bus: at least show the folder.
                if (w->isError()) OpenFolder(folder);
                // The watcher is deleted later because it is still inside its own finished signal.
                w->deleteLater();
            });
}

void DesktopAfterDone::OpenFolder(const QString& folder) {
    // A failure is only signalled; the window that owns this object decides how to tell the user.
    if (!open_(folder)) emit openFailed(folder);
}

void DesktopAfterDone::ExitProgram() {
    // Because the timer is tied to this object, the signal is not emitted if the object is
    // destroyed before the second passes.
    QTimer::singleShot(kExitDelayMs, this, &DesktopAfterDone::exitRequested);
}

void DesktopAfterDone::Restart() {
    AskLogind(QStringLiteral("Reboot"), QStringLiteral("reboot"));
}

void DesktopAfterDone::ShutDown() {
    AskLogind(QStringLiteral("PowerOff"), QStringLiteral("poweroff"));
}

// The logind method and the systemctl verb name the same action, so one of them is tried after the
// other fails.
void DesktopAfterDone::AskLogind(const QString& method, const QString& systemctlVerb) {
    // A fixed argument list: no shell sees any text.
    const auto fallBack = [this, systemctlVerb] {
        // The launcher's result is dropped: a failed restart or power-off is never reported.
        launch_(QStringLiteral("systemctl"), {systemctlVerb});
    };
    if (!system_.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
    call << false;  // interactive: no authentication dialog
    // The call uses the bus's default timeout, unlike the file manager call.
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [fallBack](QDBusPendingCallWatcher* w) {
                // An error reply, for example a refusal or no logind on the bus, hands the action
                // to systemctl.
                if (w->isError()) fallBack();
                w->deleteLater();
            });
}
