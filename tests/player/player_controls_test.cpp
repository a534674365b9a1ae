// The player controls over the real player and a real job list: the state
// table as the player reports play, pause, resume and stop; the position
// moving the seek knob; the seek drag pausing and resuming; the volume knob
// and mute; snapshots of the picture shown.

#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/player/KnobMath.h"
#include "app/player/PlayerControls.h"
#include "app/player/Snapshots.h"
#include "conversion/JobList.h"
#include "media/Player.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

namespace {

constexpr int kWait = 10000;

// Six seconds of 320 x 240 test picture with a sine, so there is sound to
// follow and time to drag before the end.
QString Clip(QString* errors) {
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = QStringLiteral("controls_clip.mp4");
    recipe.seconds = QStringLiteral("6");
    recipe.audio = true;
    recipe.audioCodec = QStringLiteral("aac");
    return media_fixtures::MakeVideo(recipe, errors);
}

// Mean absolute difference of the colour channels of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum +=
                qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

}  // namespace

class PlayerControlsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stateTableFollowsThePlayer();
    void playNeedsASelectedReadableJob();
    void seekDragResumesOnlyWhenPlaying_data();
    void seekDragResumesOnlyWhenPlaying();
    void releaseWithoutStreamPutsTheKnobBack();
    void volumeKnob();
    void muteNeedsJobs();
    void snapshotsOfThePictureShown();

  private:
    QString clip_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<JobList> jobs_;
    std::unique_ptr<Player> player_;
    std::unique_ptr<Snapshots> snapshots_;
    std::unique_ptr<PlayerControls> controls_;
    QList<PlayerState> states_;
    QList<qint64> positions_;

    void AddJob(const QString& path);
    bool Seen(PlayerState state) const { return states_.contains(state); }
    void PlayToFirstPicture();
};

void PlayerControlsTest::initTestCase() {
    QString errors;
    clip_ = Clip(&errors);
    QVERIFY2(!clip_.isEmpty(), qPrintable(errors));
}

void PlayerControlsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    jobs_ = std::make_unique<JobList>();
    player_ = std::make_unique<Player>();
    snapshots_ = std::make_unique<Snapshots>(
        Settings(dir_->filePath(QStringLiteral("Setup.ini")), dir_->path()));
    controls_ = std::make_unique<PlayerControls>(*player_, *jobs_, *snapshots_);
    states_.clear();
    positions_.clear();
    connect(player_.get(), &Player::stateChanged, this,
            [this](PlayerState state) { states_ << state; });
    connect(player_.get(), &Player::positionChanged, this,
            [this](qint64 position) { positions_ << position; });
}

void PlayerControlsTest::cleanup() {
    controls_.reset();
    player_.reset();
    snapshots_.reset();
    jobs_.reset();
}

void PlayerControlsTest::AddJob(const QString& path) {
    QSignalSpy finished(jobs_.get(), &JobList::addFinished);
    jobs_->AddFiles({path});
    QVERIFY(finished.wait(60000));
    QVERIFY(jobs_->Contains(path));
    // What the main window does after an add.
    controls_->ApplyListChange(true, false, false);
}

void PlayerControlsTest::PlayToFirstPicture() {
    AddJob(clip_);
    controls_->Play();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Play), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!player_->CurrentPicture().isNull(), kWait);
}

void PlayerControlsTest::stateTableFollowsThePlayer() {
    QCOMPARE(controls_->Buttons(), PlayerButtons{});  // stopped: only the list may enable Play
    PlayToFirstPicture();
    QCOMPARE(controls_->Buttons(), (PlayerButtons{false, true, true, true, true}));
    QCOMPARE(player_->FileName(), clip_);
    QCOMPARE(player_->Volume(), 240);  // the knob starts full
    QVERIFY(qAbs(controls_->VideoDuration() - 6'000'000) < 100'000);

    // Positions move the knob along 370 pixels of a 6-second file.
    QTRY_VERIFY_WITH_TIMEOUT(controls_->SeekKnob() > knob::kSeekStart + 10, kWait);
    QCOMPARE(controls_->SeekKnob(),
             knob::SeekKnobForPosition(positions_.last(), controls_->VideoDuration()));
    QCOMPARE(controls_->SeekFill(), controls_->SeekKnob() - 446);

    controls_->Pause();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Pause), kWait);
    QCOMPARE(controls_->Buttons(), (PlayerButtons{true, true, true, true, true}));

    // Play on the open file resumes it rather than opening it again.
    states_.clear();
    controls_->Play();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Resume), kWait);
    QVERIFY(!Seen(PlayerState::Play));
    QCOMPARE(controls_->Buttons(), (PlayerButtons{false, true, true, true, true}));

    controls_->Stop();
    QVERIFY(Seen(PlayerState::Stop));
    QCOMPARE(controls_->Buttons(), (PlayerButtons{true, true, false, false, false}));
    QCOMPARE(controls_->SeekKnob(), knob::kSeekStart);
    QCOMPARE(controls_->SeekFill(), 0);

    // The stopped file stays open, so Play resumes it.
    states_.clear();
    controls_->Play();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Resume), kWait);
    QCOMPARE(controls_->Buttons(), (PlayerButtons{false, true, true, true, true}));
}

void PlayerControlsTest::playNeedsASelectedReadableJob() {
    // Nothing selected: nothing happens.
    controls_->Play();
    QTest::qWait(300);
    QVERIFY(states_.isEmpty());
    QVERIFY(player_->FileName().isEmpty());

    // A job whose file went away: the player reports nothing, the controls stay.
    const QString gone = dir_->filePath(QStringLiteral("gone.mp4"));
    QVERIFY(QFile::copy(clip_, gone));
    AddJob(gone);
    const PlayerButtons before = controls_->Buttons();
    QVERIFY(QFile::remove(gone));
    controls_->Play();
    QTest::qWait(300);
    QVERIFY(states_.isEmpty());
    QCOMPARE(controls_->Buttons(), before);
}

void PlayerControlsTest::seekDragResumesOnlyWhenPlaying_data() {
    QTest::addColumn<bool>("pausedFirst");
    QTest::newRow("while playing") << false;
    QTest::newRow("while paused") << true;
}

void PlayerControlsTest::seekDragResumesOnlyWhenPlaying() {
    QFETCH(bool, pausedFirst);
    PlayToFirstPicture();
    if (pausedFirst) {
        controls_->Pause();
        QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Pause), kWait);
    }
    // Wait for the knob to leave the start, so the drag's start is known.
    if (!pausedFirst) QTRY_VERIFY_WITH_TIMEOUT(controls_->SeekKnob() > knob::kSeekStart, kWait);
    const int start = controls_->SeekKnob();

    controls_->SeekPress(1000);
    QVERIFY(controls_->Drag().MouseDragging);
    controls_->SeekMove(1000 + (630 - start));
    QCOMPARE(controls_->SeekKnob(), 630);
    QCOMPARE(controls_->SeekFill(), 184);
    QVERIFY(player_->IsPaused());
    QCOMPARE(controls_->Drag().ResumeAfterDrag, !pausedFirst);
    // Beyond the end of the bar the knob stays, the pointer is still followed.
    controls_->SeekMove(1000 + (630 - start) + 300);
    QCOMPARE(controls_->SeekKnob(), 630);
    controls_->SeekMove(1000 + (630 - start) + 290);
    QCOMPARE(controls_->SeekKnob(), 620);
    positions_.clear();
    controls_->SeekMove(1000 + (630 - start) + 300);
    QCOMPARE(controls_->SeekKnob(), 630);

    // The position of the picture the last seek landed on, reported during
    // the drag, leaves the knob where it is.
    QTRY_VERIFY_WITH_TIMEOUT(!positions_.isEmpty(), kWait);
    QCOMPARE(controls_->SeekKnob(), 630);

    states_.clear();
    positions_.clear();
    controls_->SeekRelease();
    QVERIFY(!controls_->Drag().MouseDragging);
    QVERIFY(!controls_->Drag().ResumeAfterDrag);
    const int64_t target = knob::SeekPositionForKnob(630, controls_->VideoDuration());
    if (pausedFirst) {
        QTest::qWait(400);
        QVERIFY(!Seen(PlayerState::Resume));
        QVERIFY(player_->IsPaused());
        QCOMPARE(controls_->SeekKnob(), 630);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Resume), kWait);
        QVERIFY(!player_->IsPaused());
        // Playback goes on from the sought position, about half-way.
        QTRY_VERIFY_WITH_TIMEOUT(!positions_.isEmpty(), kWait);
        QVERIFY2(positions_.first() >= target - 200'000 && positions_.first() < target + 1'000'000,
                 qPrintable(QString::number(positions_.first())));
    }
}

void PlayerControlsTest::releaseWithoutStreamPutsTheKnobBack() {
    controls_->SeekPress(200);
    controls_->SeekMove(300);
    QCOMPARE(controls_->SeekKnob(), 545);
    controls_->SeekRelease();
    QCOMPARE(controls_->SeekKnob(), knob::kSeekStart);
    QCOMPARE(controls_->SeekFill(), 0);
}

void PlayerControlsTest::volumeKnob() {
    AddJob(clip_);
    QCOMPARE(controls_->VolumeKnob(), 812);
    controls_->VolumePress(500);
    controls_->VolumeMove(480);
    QCOMPARE(controls_->VolumeKnob(), 792);
    QCOMPARE(controls_->VolumeFill(), 20);
    QCOMPARE(player_->Volume(), 120);
    controls_->VolumeMove(400);  // 712: off the bar
    QCOMPARE(controls_->VolumeKnob(), 792);
    controls_->VolumeRelease();
    QCOMPARE(controls_->VolumeKnob(), 792);

    // Playback starts at the knob's volume.
    controls_->Play();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Play), kWait);
    QCOMPARE(player_->Volume(), 120);

    // With the list empty, a release puts the knob back to full.
    jobs_->Clear();
    controls_->ApplyListChange(true, false, true);
    controls_->VolumePress(0);
    controls_->VolumeMove(-10);
    QCOMPARE(player_->Volume(), 60);
    controls_->VolumeRelease();
    QCOMPARE(controls_->VolumeKnob(), 812);
    QCOMPARE(controls_->VolumeFill(), 40);
    QCOMPARE(player_->Volume(), 240);
}

void PlayerControlsTest::muteNeedsJobs() {
    controls_->MuteSound();
    QVERIFY(!controls_->Muted());
    QVERIFY(!player_->IsMuted());

    AddJob(clip_);
    controls_->MuteSound();
    QVERIFY(controls_->Muted());
    QVERIFY(player_->IsMuted());
    // Playing a file keeps the sound off while the buttons say so.
    controls_->Play();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Play), kWait);
    QVERIFY(player_->IsMuted());
    controls_->UnmuteSound();
    QVERIFY(!controls_->Muted());
    QVERIFY(!player_->IsMuted());
}

void PlayerControlsTest::snapshotsOfThePictureShown() {
    snapshots_->SetFolder(dir_->path());
    PlayToFirstPicture();
    controls_->Pause();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Pause), kWait);
    // 320 x 240 fitted into the 400 x 300 panel; the snapshot keeps the
    // video's own size, the picture before that scaling.
    QCOMPARE(player_->CurrentPicture().size(), QSize(400, 300));
    const QImage shown = player_->CurrentFrame();
    QCOMPARE(shown.size(), QSize(320, 240));

    for (const bool jpeg : {true, false}) {
        snapshots_->SetJpeg(jpeg);
        const QString path = controls_->TakeSnapshot();
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("controls_clip(")));
        QVERIFY(path.endsWith(jpeg ? QStringLiteral(".JPG") : QStringLiteral(".BMP")));
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), jpeg ? QByteArray("jpeg") : QByteArray("bmp"));
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), shown.size());
        // The picture saved is the one shown, unscaled: on average within a
        // few steps (JPEG), exactly for BMP.
        QCOMPARE(MeanDifference(saved, shown) < (jpeg ? 4.0 : 0.01), true);
    }
}

QTEST_MAIN(PlayerControlsTest)
#include "player_controls_test.moc"
