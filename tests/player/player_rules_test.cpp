// The knob maths and the state table against the stated rules, including the worked
// examples: 630 at 50 s of 100 s, the 49,999,950 us seek, volume 120 at 792.

#include <QtTest>

#include "app/player/KnobMath.h"
#include "app/player/PlayerButtons.h"

class PlayerRulesTest : public QObject {
    Q_OBJECT
  private slots:
    void seekKnobForPosition_data();
    void seekKnobForPosition();
    void seekPositionForKnob_data();
    void seekPositionForKnob();
    void dragLimits();
    void volumeAndFills();
    void stateTable();
};

// Each row maps a position and duration to the seek knob's left edge, 445 + 370 * position /
// duration, e.g. 445 + 185 = 630 at 50 s of 100 s.
void PlayerRulesTest::seekKnobForPosition_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("knob");
    QTest::newRow("half of 100 s") << qint64(50'000'000) << qint64(100'000'000) << 630;
    QTest::newRow("start") << qint64(0) << qint64(100'000'000) << 445;
    QTest::newRow("end") << qint64(100'000'000) << qint64(100'000'000) << 815;
    // 370 * 1 / 3 = 123.33 truncates.
    QTest::newRow("integer division") << qint64(1'000'000) << qint64(3'000'000) << 568;
    // 370 * P needs 64 bits: 10 hours.
    QTest::newRow("long file") << qint64(18'000'000'000) << qint64(36'000'000'000) << 630;
    // A zero duration leaves the knob at the start instead of dividing by it.
    QTest::newRow("unknown duration") << qint64(5'000'000) << qint64(0) << 445;
    // Past the end is held at 815, not 445 + 444 = 889.
    QTest::newRow("past the end") << qint64(120'000'000) << qint64(100'000'000) << 815;
}

void PlayerRulesTest::seekKnobForPosition() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(int, knob);
    QCOMPARE(knob::SeekKnobForPosition(position, duration), knob);
}

// The inverse: a step of duration / 370, rounded to a whole number first, times the knob's offset
// from 445.
void PlayerRulesTest::seekPositionForKnob_data() {
    QTest::addColumn<int>("knob");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("position");
    // 100,000,000 / 370 = 270,270.27 -> 270,270; 185 * 270,270.
    QTest::newRow("630 of 100 s") << 630 << qint64(100'000'000) << qint64(49'999'950);
    QTest::newRow("start") << 445 << qint64(100'000'000) << qint64(0);
    // 555 / 370 = 1.5 -> 2 and 925 / 370 = 2.5 -> 2: halves go to even.
    QTest::newRow("half up to even") << 446 << qint64(555) << qint64(2);
    QTest::newRow("half down to even") << 446 << qint64(925) << qint64(2);
    // 926 / 370 = 2.503 rounds to 3; two pixels in gives 6.
    QTest::newRow("above half") << 447 << qint64(926) << qint64(6);
    // 1,000,000 / 370 = 2,702.7 rounds to 2,703, giving 997,407; scaling before dividing would
    // give 997,297.
    QTest::newRow("step rounded first") << 814 << qint64(1'000'000) << qint64(369 * 2703);
}

void PlayerRulesTest::seekPositionForKnob() {
    QFETCH(int, knob);
    QFETCH(qint64, duration);
    QFETCH(qint64, position);
    QCOMPARE(knob::SeekPositionForKnob(knob, duration), position);
}

// Drags are accepted for seek knob positions 445 to 814 and volume positions 772 to 811, each
// limit probed on both sides.
void PlayerRulesTest::dragLimits() {
    QVERIFY(!knob::SeekKnobAccepts(444));
    QVERIFY(knob::SeekKnobAccepts(445));
    QVERIFY(knob::SeekKnobAccepts(814));
    QVERIFY(!knob::SeekKnobAccepts(815));
    QVERIFY(!knob::VolumeKnobAccepts(771));
    QVERIFY(knob::VolumeKnobAccepts(772));
    QVERIFY(knob::VolumeKnobAccepts(811));
    QVERIFY(!knob::VolumeKnobAccepts(812));
}

// Volume is six per pixel past 772: 792 is 20 in, 20 * 6 = 120. The seek fill for 630 is 184, one
// under its 185-pixel offset, and 0 at 445.
void PlayerRulesTest::volumeAndFills() {
    QCOMPARE(knob::VolumeForKnob(792), 120);
    QCOMPARE(knob::VolumeForKnob(772), 0);
    QCOMPARE(knob::VolumeForKnob(812), 240);
    QCOMPARE(knob::VolumeFillWidth(792), 20);
    QCOMPARE(knob::SeekFillWidth(445), 0);
    QCOMPARE(knob::SeekFillWidth(630), 184);
}

void PlayerRulesTest::stateTable() {
    // From the start (a list with jobs) through play, pause, resume, stop.
    PlayerButtons b;
    // A list with jobs sets the first two flags; the last three stay false until something plays.
    ApplyListChange(b, true, false, false);
    QCOMPARE(b, (PlayerButtons{true, true, false, false, false}));
    // Play clears the first flag and sets the last three; Pause and Step set the first again,
    // Resume clears it, and Stop clears the last three.
    ApplyPlayerState(b, PlayerState::Play);
    QCOMPARE(b, (PlayerButtons{false, true, true, true, true}));
    QVERIFY(b.pauseShown());
    ApplyPlayerState(b, PlayerState::Pause);
    QCOMPARE(b, (PlayerButtons{true, true, true, true, true}));
    ApplyPlayerState(b, PlayerState::Resume);
    QCOMPARE(b, (PlayerButtons{false, true, true, true, true}));
    ApplyPlayerState(b, PlayerState::Step);
    QCOMPARE(b, (PlayerButtons{true, true, true, true, true}));
    ApplyPlayerState(b, PlayerState::Stop);
    QCOMPARE(b, (PlayerButtons{true, true, false, false, false}));

    // A click on another job hides the panel; an add leaves it.
    ApplyPlayerState(b, PlayerState::Play);
    // While playing, a list change with a false third argument keeps the last flag set and a true
    // one clears it.
    ApplyListChange(b, true, false, false);
    QCOMPARE(b, (PlayerButtons{true, true, false, false, true}));
    ApplyListChange(b, true, false, true);
    QCOMPARE(b, (PlayerButtons{true, true, false, false, false}));
}

QTEST_GUILESS_MAIN(PlayerRulesTest)
#include "player_rules_test.moc"
