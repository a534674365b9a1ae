#pragma once
// Running the real encoder in tests: an application object for its queued
// events, and a wait for the end of all tasks that records what arrived.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <vector>

#include "media/Decoder.h"
#include "media/Encoder.h"

// One application object per test program (text layers need a GUI one).
inline void EnsureApplication() {
    SetMediaLibraryMessages(false);
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "tessaly-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// What a run reported.
struct RunRecord {
    std::vector<TTerminateInfo> ends;  // in arrival order, the end of all last
    int progressEvents = 0;
    bool endedAll = false;
};

// Records the encoder's events until the end of all tasks (or timeout).
// `whileRunning` runs after each progress event (to pause, stop...).
inline RunRecord WaitForRun(Encoder& encoder, int timeoutMs = 120000,
                            std::function<void(RunRecord&)> whileRunning = {}) {
    EnsureApplication();
    RunRecord record;
    QEventLoop loop;
    QObject guard;
    QObject::connect(&encoder, &Encoder::terminated, &guard, [&](const TTerminateInfo& info) {
        record.ends.push_back(info);
        if (info.task == -1) {
            record.endedAll = true;
            loop.quit();
        }
    });
    QObject::connect(&encoder, &Encoder::progress, &guard, [&](int, qint64, qint64) {
        ++record.progressEvents;
        if (whileRunning) whileRunning(record);
        if (!encoder.IsRunning()) loop.quit();  // stopped
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (encoder.IsRunning()) loop.exec();
    return record;
}
