// The player in the main window: where the knobs sit, the buttons following
// the player, the watermark pass on the pictures shown, the stops on a new
// job selection, on RUN and for the editors, the knobs dragged with the
// mouse, mute, and the snapshot button and menu.

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/player/KnobBar.h"
#include "app/player/PlayerControls.h"
#include "app/player/SnapshotMenu.h"
#include "app/player/VideoPanel.h"
#include "conversion/ui/AddDialogs.h"
#include "conversion/ui/JobListView.h"
#include "conversion/ui/OutputWindow.h"
#include "effects/EffectSettings.h"
#include "layers/Color.h"
#include "layers/Geometry.h"
#include "layers/SignLayer.h"
#include "layers/WatermarkLayers.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

namespace {

constexpr int kWait = 10000;

// A filled green rectangle from (20, 20) to (120, 80).
WatermarkLayers GreenBox() {
    WatermarkLayers layers;
    auto box = std::make_unique<TSignLayer>(TShapeKind::Rectangle);
    box->State.Points = {{FloatToFixed(20), FloatToFixed(20)},
                         {FloatToFixed(120), FloatToFixed(80)}};
    box->State.LineColor = MakeColor(0, 255, 0);
    box->State.FillColor = MakeColor(0, 255, 0);
    box->State.LineWidth = 3;
    box->State.Filled = 1;
    layers.InsertTop(std::move(box));
    return layers;
}

QString MakeClip(const QString& name, const QString& source, QString* errors) {
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = name;
    recipe.source = source;
    recipe.seconds = QStringLiteral("6");
    recipe.audio = true;
    recipe.audioCodec = QStringLiteral("aac");
    return media_fixtures::MakeVideo(recipe, errors);
}

}  // namespace

class PlayerWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsStoppedWithTheKnobsInPlace();
    void playShowsWatermarkedPictures();
    void selectionRunAndEditorsStopThePlayer();
    void knobsFollowTheMouse();
    void muteHidesTheVolumeKnob();
    void snapshotButtonAndMenu();
    void selectedJobShowsItsFirstPictureAndTheTime();

  private:
    QString testsrc_;
    QString black_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    QStringList messages_;
    QList<PlayerState> states_;

    void AddVideos(const QStringList& paths);
    void ClickPlayAndWait();
    template <typename T = QToolButton>
    // The main window's own controls (the effect window, a child window,
    // has buttons of the same names).
    T* Find(const char* name) const {
        return window_->centralWidget()->findChild<T*>(QLatin1String(name));
    }
    bool Seen(PlayerState state) const { return states_.contains(state); }
    QString IniValue(const QString& key) const {
        QSettings ini(dir_->filePath(QStringLiteral("Setup.ini")), QSettings::IniFormat);
        return ini.value(QStringLiteral("Setup/") + key).toString();
    }
};

void PlayerWindowTest::initTestCase() {
    QString errors;
    testsrc_ = MakeClip(QStringLiteral("window_testsrc.mp4"), QStringLiteral("testsrc2"), &errors);
    QVERIFY2(!testsrc_.isEmpty(), qPrintable(errors));
    black_ = MakeClip(QStringLiteral("window_black.mp4"), QStringLiteral("color=c=black"), &errors);
    QVERIFY2(!black_.isEmpty(), qPrintable(errors));
}

void PlayerWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>(
        Settings(dir_->filePath(QStringLiteral("Setup.ini")), dir_->path()));
    window_->SetDialogRunner([](QDialog*) {});
    window_->SetQuestion([](QWidget*, const QString&, const QString&) { return true; });
    window_->SetMessage([this](QWidget*, const QString& text, const QString& caption) {
        messages_ << caption + ": " + text;
    });
    window_->Adder().SetReporter([this](const QString& text) { messages_ << text; });
    messages_.clear();
    states_.clear();
    connect(&window_->Engine(), &Player::stateChanged, this,
            [this](PlayerState state) { states_ << state; });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void PlayerWindowTest::cleanup() {
    if (window_->Output()->isVisible()) window_->Output()->close();
    window_.reset();
}

void PlayerWindowTest::AddVideos(const QStringList& paths) {
    QSignalSpy finished(&window_->Jobs(), &JobList::addFinished);
    window_->Adder().StartAddingFiles(paths);
    QVERIFY(finished.wait(60000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
}

void PlayerWindowTest::ClickPlayAndWait() {
    states_.clear();
    QVERIFY(Find("Play_Button")->isEnabled());
    Find("Play_Button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Play) || Seen(PlayerState::Resume), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->Engine().CurrentPicture().isNull(), kWait);
}

void PlayerWindowTest::startsStoppedWithTheKnobsInPlace() {
    QVERIFY(!window_->Display()->isVisible());
    QVERIFY(Find("Play_Button")->isVisible());
    QVERIFY(!Find("Play_Button")->isEnabled());
    QVERIFY(!Find("Pause_Button")->isVisible());
    QVERIFY(!Find("Stop_Button")->isEnabled());
    QVERIFY(!Find("snap_button")->isEnabled());
    QVERIFY(Find("snot_button")->isEnabled());
    QVERIFY(Find("SOUND_button")->isVisible());
    QVERIFY(!Find("Mute_button")->isVisible());

    // The knobs are drawn with their left edges where the maths puts them,
    // in the client area's pixels.
    auto* seek = Find<KnobBar>("JD_WIDTH");
    auto* volume = Find<KnobBar>("AUDIO_WIDTH");
    QVERIFY(seek && volume && volume->isVisible());
    QCOMPARE(seek->parentWidget(), window_->centralWidget());
    QCOMPARE(seek->KnobRect().translated(seek->pos()).left(), 445);
    QCOMPARE(volume->KnobRect().translated(volume->pos()).left(), 812);
    // The whole travel stays inside the 837-pixel client area.
    QVERIFY(seek->geometry().right() < 837 && volume->geometry().right() < 837);
    QVERIFY(seek->geometry().left() <= 445 &&
            seek->geometry().right() >= 815 + seek->KnobRect().width() - 1);
}

void PlayerWindowTest::playShowsWatermarkedPictures() {
    // A black clip brightened by the effects: the panel shows it bright.
    window_->Document().Effects().Brightness = 200;
    AddVideos({black_});
    ClickPlayAndWait();
    QVERIFY(window_->Display()->isVisible());
    QVERIFY(Find("Pause_Button")->isVisible());
    QVERIFY(!Find("Play_Button")->isVisible());
    QVERIFY(Find("Stop_Button")->isEnabled());
    QVERIFY(Find("snap_button")->isEnabled());

    auto* panel = static_cast<VideoPanel*>(window_->Display());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->Picture().isNull(), kWait);
    QCOMPARE(panel->Picture().size(), QSize(400, 300));
    QVERIFY(qGray(panel->Picture().pixel(200, 150)) > 100);
    const QImage onScreen = panel->grab().toImage();
    QVERIFY(qGray(onScreen.pixel(onScreen.width() / 2, onScreen.height() / 2)) > 100);

    Find("Pause_Button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Pause), kWait);
    QVERIFY(Find("Play_Button")->isVisible());
    QVERIFY(!Find("Pause_Button")->isVisible());

    Find("Stop_Button")->click();
    QVERIFY(Seen(PlayerState::Stop));
    QVERIFY(!window_->Display()->isVisible());
    QVERIFY(Find("Play_Button")->isEnabled());
    QVERIFY(!Find("Stop_Button")->isEnabled());
    QVERIFY(!Find("snap_button")->isEnabled());
    QCOMPARE(Find<KnobBar>("JD_WIDTH")->KnobLeft(), 445);
}

void PlayerWindowTest::selectionRunAndEditorsStopThePlayer() {
    AddVideos({testsrc_, black_});
    QCOMPARE(window_->Jobs().SelectedJob(), 1);
    ClickPlayAndWait();
    QCOMPARE(window_->Engine().FileName(), black_);

    // A click on the first row stops the player and holds the newly
    // selected job at its start. Checked at once: waiting would let a
    // playing clip run to its end.
    states_.clear();
    QTest::mouseClick(window_->ListView(), Qt::LeftButton, {}, QPoint(200, 40));
    QCOMPARE(window_->Jobs().SelectedJob(), 0);
    QVERIFY(Seen(PlayerState::Stop));
    QCOMPARE(window_->Engine().FileName(), testsrc_);
    QVERIFY(window_->Engine().IsPaused());
    QVERIFY(window_->Display()->isVisible());
    QVERIFY(Find("Play_Button")->isVisible() && Find("Play_Button")->isEnabled());

    // Play goes on with the newly selected job.
    ClickPlayAndWait();
    QVERIFY(Seen(PlayerState::Resume));
    QCOMPARE(window_->Engine().FileName(), testsrc_);

    // The editors stop it through StopPlayer().
    states_.clear();
    window_->StopPlayer();
    QVERIFY(Seen(PlayerState::Stop));

    // RUN stops it before the output window opens.
    ClickPlayAndWait();
    states_.clear();
    Find("RUN_Button")->click();
    QVERIFY(Seen(PlayerState::Stop));
    QVERIFY(window_->Output()->isVisible());
    QVERIFY(!window_->Display()->isVisible());
}

void PlayerWindowTest::knobsFollowTheMouse() {
    AddVideos({testsrc_});
    auto* volume = Find<KnobBar>("AUDIO_WIDTH");
    const QPoint grip = volume->KnobRect().center();
    QTest::mousePress(volume, Qt::LeftButton, {}, grip);
    QVERIFY(window_->Controls().Drag().MouseDragging);
    QTest::mouseMove(volume, grip - QPoint(20, 0));
    QTest::mouseRelease(volume, Qt::LeftButton, {}, grip - QPoint(20, 0));
    QVERIFY(!window_->Controls().Drag().MouseDragging);
    QCOMPARE(window_->Controls().VolumeKnob(), 792);
    QCOMPARE(volume->KnobLeft(), 792);
    QCOMPARE(volume->FillWidth(), 20);
    QCOMPARE(window_->Engine().Volume(), 120);

    // A press beside the knob starts no drag.
    QTest::mousePress(volume, Qt::LeftButton, {}, QPoint(2, volume->height() / 2));
    QVERIFY(!window_->Controls().Drag().MouseDragging);
    QTest::mouseRelease(volume, Qt::LeftButton, {}, QPoint(2, volume->height() / 2));

    // The seek knob dragged while playing: paused during the drag, resumed after.
    ClickPlayAndWait();
    Find("Pause_Button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Seen(PlayerState::Pause), kWait);
    auto* seek = Find<KnobBar>("JD_WIDTH");
    const QPoint knob = seek->KnobRect().center();
    const int start = seek->KnobLeft();
    QTest::mousePress(seek, Qt::LeftButton, {}, knob);
    QTest::mouseMove(seek, knob + QPoint(630 - start, 0));
    QCOMPARE(seek->KnobLeft(), 630);
    QCOMPARE(seek->FillWidth(), 184);
    states_.clear();
    QTest::mouseRelease(seek, Qt::LeftButton, {}, knob + QPoint(630 - start, 0));
    QTest::qWait(300);
    QVERIFY(!Seen(PlayerState::Resume));  // it was paused before the drag
    QVERIFY(window_->Engine().IsPaused());
}

void PlayerWindowTest::muteHidesTheVolumeKnob() {
    Find("SOUND_button")->click();  // nothing while the list is empty
    QVERIFY(Find("SOUND_button")->isVisible());
    QVERIFY(!window_->Engine().IsMuted());

    AddVideos({testsrc_});
    Find("SOUND_button")->click();
    QVERIFY(!Find("SOUND_button")->isVisible());
    QVERIFY(Find("Mute_button")->isVisible());
    QVERIFY(!Find<KnobBar>("AUDIO_WIDTH")->isVisible());
    QVERIFY(window_->Engine().IsMuted());

    Find("Mute_button")->click();
    QVERIFY(Find("SOUND_button")->isVisible());
    QVERIFY(!Find("Mute_button")->isVisible());
    QVERIFY(Find<KnobBar>("AUDIO_WIDTH")->isVisible());
    QVERIFY(!window_->Engine().IsMuted());
}

void PlayerWindowTest::snapshotButtonAndMenu() {
    QCOMPARE(Find("snot_button")->menu(), static_cast<QMenu*>(window_->SnapMenu()));
    const QString shots = dir_->filePath(QStringLiteral("shots"));
    QVERIFY(QDir().mkpath(shots));
    window_->SnapMenu()->SetFolderPicker([&](QWidget*, const QString&) { return shots; });
    window_->SnapMenu()->SelectFolderItem()->trigger();
    QCOMPARE(IniValue("SnapDIR"), shots);
    window_->SnapMenu()->BmpItem()->trigger();
    QCOMPARE(IniValue("Snap"), QStringLiteral("BMP"));

    // The snapshot is the picture as the conversion writes it: the video's
    // own 320 x 240 with the watermark, not the panel's 400 x 300 copy.
    WatermarkLayers box = GreenBox();
    window_->Document().Layers() = std::move(box);
    AddVideos({black_});
    ClickPlayAndWait();
    Find("Pause_Button")->click();
    Find("snap_button")->click();
    const QStringList saved = QDir(shots).entryList({QStringLiteral("*.BMP")}, QDir::Files);
    QCOMPARE(saved.size(), 1);
    QVERIFY(saved.first().startsWith(QStringLiteral("window_black(")));
    QVERIFY(messages_.isEmpty());
    const QImage snapshot(QDir(shots).filePath(saved.first()));
    QCOMPARE(snapshot.size(), QSize(320, 240));
    QCOMPARE(snapshot.pixel(70, 50), qRgb(0, 255, 0));
    QVERIFY(qGray(snapshot.pixel(200, 150)) < 40);

    // The status line says where it went; its link opens the folder.
    QVERIFY(window_->StatusText().contains(QDir(shots).filePath(saved.first())));
    QUrl opened;
    window_->SetUrlOpener([&](const QUrl& url) { opened = url; });
    auto* status = window_->centralWidget()->findChild<QLabel*>(QStringLiteral("StatusLine"));
    QVERIFY(status);
    emit status->linkActivated(QUrl::fromLocalFile(shots).toString());
    QCOMPARE(opened, QUrl::fromLocalFile(shots));
    QVERIFY(window_->StatusText().contains(QUrl::fromLocalFile(shots).toString()));

    // A folder that cannot be made: the message, through the window's hook.
    QFile plain(dir_->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    window_->SnapMenu()->SetFolderPicker(
        [&](QWidget*, const QString&) { return plain.fileName() + QStringLiteral("/below"); });
    window_->SnapMenu()->SelectFolderItem()->trigger();
    Find("snap_button")->click();
    QCOMPARE(messages_, QStringList{QStringLiteral("Tips: Error, picture has not been saved.")});
}

void PlayerWindowTest::selectedJobShowsItsFirstPictureAndTheTime() {
    auto* time = window_->centralWidget()->findChild<QLabel*>(QStringLiteral("TimeLabel"));
    QVERIFY(time);
    // A black clip brightened by the effects: the held picture is drawn
    // through the frame pass like a played one.
    window_->Document().Effects().Brightness = 200;
    AddVideos({black_});
    QCOMPARE(window_->Engine().FileName(), black_);
    QVERIFY(window_->Engine().IsPaused());
    QVERIFY(window_->Display()->isVisible());
    auto* panel = static_cast<VideoPanel*>(window_->Display());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->Picture().isNull(), kWait);
    QVERIFY(qGray(panel->Picture().pixel(200, 150)) > 100);
    QVERIFY(Find("Play_Button")->isVisible() && Find("Play_Button")->isEnabled());
    QVERIFY(Find("snap_button")->isEnabled());
    QCOMPARE(time->text(), QStringLiteral("00:00:00 / 00:00:06"));
    // Held: no sound and no later picture while nobody pressed Play.
    QTest::qWait(300);
    QCOMPARE(window_->Controls().Position(), 0);
    QCOMPARE(time->text(), QStringLiteral("00:00:00 / 00:00:06"));

    // Playing moves the read-out on; Stop puts it back.
    ClickPlayAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(window_->Controls().Position() >= 1'000'000, kWait);
    QCOMPARE(
        time->text(),
        QStringLiteral("00:00:0%1 / 00:00:06").arg(window_->Controls().Position() / 1'000'000));
    Find("Stop_Button")->click();
    QCOMPARE(time->text(), QStringLiteral("00:00:00 / 00:00:06"));

    // Removing the last job leaves nothing to show.
    window_->RemoveSelected();
    QVERIFY(window_->Jobs().IsEmpty());
    QVERIFY(!window_->Display()->isVisible());
    QVERIFY(!Find("Play_Button")->isEnabled());
}

QTEST_MAIN(PlayerWindowTest)
#include "player_window_test.moc"
