#pragma once
// Shared by the run tests: the application object their timers, D-Bus calls
// and queued events need, waiting on the event loop, and a stand-in for the
// desktop's after-done actions that only records what it was asked.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

#include "conversion/AfterDone.h"

// Runs the event loop until `done` holds or `timeoutMs` has passed; whether
// it holds.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// The chime the build copies beside the programs; 0.8 s long.
inline QString Chime() {
    return QCoreApplication::applicationDirPath() + "/Complete.wav";
}
inline constexpr int kChimeMs = 800;

// Records each request as one line: "select FILE", "open FOLDER", "exit",
// "restart", "shut down". Never touches the desktop or the machine.
class RecordingAfterDone : public AfterDoneActions {
  public:
    void OpenFolderSelecting(const QString& file) override { calls << "select " + file; }
    void OpenFolder(const QString& folder) override { calls << "open " + folder; }
    void ExitProgram() override { calls << "exit"; }
    void Restart() override { calls << "restart"; }
    void ShutDown() override { calls << "shut down"; }

    QStringList calls;
};
