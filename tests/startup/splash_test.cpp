// The splash's fade: the opacity sequence tick by tick, the hold, clicks
// jumping ahead, and the real window run through its timers.

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>
#include <vector>

#include "app/startup/Splash.h"
#include "app/startup/SplashFade.h"

namespace {

using Phase = SplashFade::Phase;

// Ticks until the phase changes; returns the opacities shown on the way.
std::vector<int> TickThrough(SplashFade& fade) {
    std::vector<int> shown;
    const Phase start = fade.phase();
    for (int guard = 0; guard < 1000 && fade.phase() == start; ++guard) {
        fade.Tick();
        shown.push_back(fade.opacity());
    }
    return shown;
}

std::vector<int> Range(int from, int to, int step) {
    std::vector<int> values;
    for (int v = from; step > 0 ? v <= to : v >= to; v += step) values.push_back(v);
    return values;
}

}  // namespace

class SplashTest : public QObject {
    Q_OBJECT
  private slots:
    void fadesInHoldsAndFadesOut() {
        SplashFade fade;
        QCOMPARE(fade.phase(), Phase::FadeIn);
        QCOMPARE(fade.opacity(), 0);

        // 0, 15, ... 255: the tick that shows 255 starts the hold.
        QCOMPARE(TickThrough(fade), Range(0, 255, 15));
        QCOMPARE(fade.phase(), Phase::Hold);

        // Ticks during the hold change nothing; only the hold's end does.
        for (int i = 0; i < 100; ++i) fade.Tick();
        QCOMPARE(fade.phase(), Phase::Hold);
        QCOMPARE(fade.opacity(), 255);

        fade.EndHold();
        QCOMPARE(fade.phase(), Phase::FadeOut);
        // 255, 245, ... 5, then done.
        QCOMPARE(TickThrough(fade), Range(255, 5, -10));
        QCOMPARE(fade.phase(), Phase::Done);
        fade.Tick();
        fade.Click();
        fade.EndHold();
        QCOMPARE(fade.phase(), Phase::Done);
    }

    void clickJumpsAhead() {
        // At once: full opacity and the hold.
        SplashFade fade;
        fade.Click();
        QCOMPARE(fade.phase(), Phase::Hold);
        QCOMPARE(fade.opacity(), 255);
        // During the hold: the fade-out starts from full.
        fade.Click();
        QCOMPARE(fade.phase(), Phase::FadeOut);
        fade.Tick();
        QCOMPARE(fade.opacity(), 255);
        fade.Tick();
        QCOMPARE(fade.opacity(), 245);
        // During the fade-out a click changes nothing.
        fade.Click();
        QCOMPARE(fade.phase(), Phase::FadeOut);
        fade.Tick();
        QCOMPARE(fade.opacity(), 235);

        // Halfway into the fade-in.
        SplashFade midway;
        for (int i = 0; i < 5; ++i) midway.Tick();
        QCOMPARE(midway.opacity(), 60);
        midway.Click();
        QCOMPARE(midway.phase(), Phase::Hold);
        QCOMPARE(midway.opacity(), 255);
    }

    void windowRunsThroughItsTimers() {
        Splash splash;
        QCOMPARE(splash.size(), QSize(Splash::kWidth, Splash::kHeight));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QSignalSpy finished(&splash, &Splash::finished);
        splash.show();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTRY_COMPARE_WITH_TIMEOUT(splash.fade().phase(), Phase::Hold, 3000);
        QCOMPARE(splash.windowOpacity(), 1.0);
        // Clicked during the hold: the fade-out starts at once.
        QTest::mousePress(&splash, Qt::LeftButton);
        QCOMPARE(splash.fade().phase(), Phase::FadeOut);
        QVERIFY(finished.wait(5000));
        QVERIFY(!splash.isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void execReturnsAfterTheWholeSequence() {
        Splash splash;
        QElapsedTimer clock;
        clock.start();
        splash.Exec();
        QCOMPARE(splash.fade().phase(), Phase::Done);
        // The two-second hold ran (coarse timers may fire a little early).
        QVERIFY(clock.elapsed() >= SplashFade::kHoldMs * 9 / 10);
        QVERIFY(!QApplication::overrideCursor());
    }

    void artworkHasTheStatedSize() {
        const QPixmap art = Splash::Artwork();
        QCOMPARE(art.size(), QSize(420, 160));
        const QString out = qEnvironmentVariable("TESSALY_SPLASH_PNG");
        if (!out.isEmpty()) QVERIFY(art.save(out));
    }
};

QTEST_MAIN(SplashTest)
#include "splash_test.moc"
