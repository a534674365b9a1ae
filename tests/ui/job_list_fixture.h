#pragma once
// A job list filled with real probed copies of one small red video (312 x
// 232, so its thumbnail fills the whole 78 x 58 place).

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "conversion/JobList.h"
#include "media_fixtures.h"

namespace job_list_fixture {

inline QString RedClip() {
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = "red.mp4";
    recipe.source = "color=c=red";
    recipe.width = 312;
    recipe.height = 232;
    recipe.seconds = "1";
    return media_fixtures::MakeVideo(recipe);
}

// Copies of the red clip under distinct names, `first` onwards.
inline QStringList RedCopies(int count, int first = 0) {
    const QString clip = RedClip();
    QStringList paths;
    if (clip.isEmpty()) return paths;
    for (int i = first; i < first + count; ++i) {
        const QString path =
            media_fixtures::ScratchPath(QString("red-%1.mp4").arg(i, 2, 10, QChar('0')));
        if (!QFile::exists(path)) QFile::copy(clip, path);
        paths << path;
    }
    return paths;
}

// Runs the event loop until the list reports the end of an add.
inline AddReport WaitForAdd(JobList& list) {
    AddReport report;
    QEventLoop loop;
    QObject::connect(&list, &JobList::addFinished, &loop, [&](const AddReport& r) {
        report = r;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return report;
}

inline void AddRedCopies(JobList& list, int count) {
    list.AddFiles(RedCopies(count, list.Count()));
    WaitForAdd(list);
}

}  // namespace job_list_fixture
