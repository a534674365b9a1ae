#pragma once
// What the update check and window ask of the desktop: message boxes, the
// browser, starting the helper and ending the program. One set of hooks
// does the real thing; tests put in their own to answer and record.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

struct UpdateHooks {
    // A message with an OK button.
    std::function<void(QWidget* parent, const QString& text, const QString& caption)> message;
    // A question with OK and Cancel; true for OK.
    std::function<bool(QWidget* parent, const QString& text, const QString& caption)> question;
    std::function<void(const QUrl& url)> openUrl;
    // Starts a program with no arguments, detached; true when it runs.
    std::function<bool(const QString& program, const QString& workingDir)> startDetached;
    // Ends the program after the helper has been started.
    std::function<void()> quit;

    // Message boxes, the desktop's browser, QProcess and QApplication.
    static UpdateHooks Desktop();
};

// The fixed texts of the check and the download.
namespace update_text {
inline constexpr char kTips[] = "Tips";
inline constexpr char kNetworkFailure[] = "Can not updating, please check your network connection!";
inline constexpr char kNoUpdates[] = "No updates available now!";
inline constexpr char kServerUnavailable[] = "Server is unavailable, please try again later!";
inline constexpr char kDownloadError[] = "Downloading error! Please try again later.";
inline constexpr char kDownloadFinished[] =
    "Downloading finished, the software will restart to complete update.";
inline constexpr char kRestartFailed[] =
    "Restart failed, please close other programs and try again.";
inline constexpr char kExitQuestion[] = "In updating process, are you sure to exit?";
inline constexpr char kPackagedUpdates[] =
    "Updates of this installation come with the system's package manager.";
}  // namespace update_text
