#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "conversion/CompletionSound.h"
#include "run_test_support.h"

// The test program runs with SDL_AUDIODRIVER=dummy: a device that takes the
// samples at the pace of real playback and makes no noise.

TEST(CompletionSound, PlaysWithoutWaitingAndClosesItsDeviceAtTheEnd) {
    ASSERT_TRUE(QFile::exists(Chime()));
    CompletionSound sound;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(sound.Play(Chime()));
    EXPECT_LT(clock.elapsed(), kChimeMs);  // it returned while the chime still sounds
    EXPECT_TRUE(sound.IsPlaying());
    // The next finished file starts the chime again.
    ASSERT_TRUE(sound.Play(Chime()));
    EXPECT_TRUE(WaitFor([&] { return !sound.IsPlaying(); }, 10000));
    EXPECT_GE(clock.elapsed(), kChimeMs);
    // And plays again after the device was closed.
    EXPECT_TRUE(sound.Play(Chime()));
}

TEST(CompletionSound, AMissingOrBadFileIsSilence) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("RIFF this is no wave at all");
    bad.close();
    CompletionSound sound;
    for (const QString& path :
         {dir.filePath("missing.wav"), bad.fileName(), dir.path(), QString()}) {
        EXPECT_FALSE(sound.Play(path)) << path.toStdString();
        EXPECT_FALSE(sound.IsPlaying());
    }
}
