// The video information window over real files made by the ffmpeg tool.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/VideoInfoWindow.h"
#include "conversion/VideoInfo.h"
#include "media_fixtures.h"

using media_fixtures::MakeVideo;
using media_fixtures::VideoRecipe;

namespace {

// Field names in window order: file, video, audio.
const char* const kFieldNames[] = {"Edit1", "Edit2", "Edit3",  "edit5",  "edit6",  "edit7",
                                   "edit8", "edit9", "edit10", "edit11", "edit12", "edit13"};

// Stops the whole run with qFatal if the field is missing, rather than returning null to the
// caller.
QLineEdit* Field(const VideoInfoWindow& window, const char* name) {
    auto* field = window.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!field) qFatal("no field %s", name);
    return field;
}

// Reads the fields in kFieldNames order, so one list comparison checks both the values and their
// order.
QStringList FieldTexts(const VideoInfoWindow& window) {
    QStringList texts;
    for (const char* name : kFieldNames) texts << Field(window, name)->text();
    return texts;
}

}  // namespace

class VideoInfoWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void showsTheTwelveFactsInOrder();
    void probesAgainAtEveryShowing();
    void closesSilentlyWhenTheFileIsGone();

  private:
    QString withAudio_;
    QString silent_;
};

// Both files are built once for all tests. The second uses the recipe defaults, which the later
// test expects to be 320 X 240 with no audio.
void VideoInfoWindowTest::initTestCase() {
    VideoRecipe recipe;
    recipe.fileName = "info-window.mp4";
    recipe.width = 1920;
    recipe.height = 1080;
    recipe.rate = "30000/1001";
    recipe.seconds = "1";
    recipe.audio = true;
    recipe.audioCodec = "aac";
    withAudio_ = MakeVideo(recipe);
    VideoRecipe silent;
    silent.fileName = "info-window-silent.mkv";
    silent_ = MakeVideo(silent);
    // An empty path means MakeVideo failed, and every test would then start from a missing file.
    QVERIFY(!withAudio_.isEmpty());
    QVERIFY(!silent_.isEmpty());
}

void VideoInfoWindowTest::showsTheTwelveFactsInOrder() {
    VideoInfoWindow window;
    window.SetSourcePath(withAudio_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Video Info"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window.size(), QSize(444, 510));
    QCOMPARE(window.minimumSize(), window.maximumSize());

    // Expected values come from ReadVideoInfo on the same file, and its member names match the
    // fields' object names. The literal checks below pin a few values on their own.
    const auto info = ReadVideoInfo(withAudio_);
    QVERIFY(info);
    const QStringList expected{info->Edit1,  info->Edit2,  info->Edit3,  info->edit5,
                               info->edit6,  info->edit7,  info->edit8,  info->edit9,
                               info->edit10, info->edit11, info->edit12, info->edit13};
    QCOMPARE(FieldTexts(window), expected);
    QCOMPARE(Field(window, "Edit1")->text(), QStringLiteral("info-window.mp4"));
    QCOMPARE(Field(window, "edit8")->text(), QStringLiteral("1920 X 1080 pixels"));
    // The 30000/1001 rate from the recipe must read as 29.97.
    QCOMPARE(Field(window, "edit9")->text(), QStringLiteral("29.97 fps"));
    // Only the codec name at the start is pinned; the rest of the audio text is not.
    QVERIFY(Field(window, "edit10")->text().startsWith(QStringLiteral("aac")));

    // Read-only, 333 wide, one under the other, each with its caption, and
    // all of them above the OK button inside the window.
    const QWidget* ok = window.findChild<QPushButton*>(QStringLiteral("ok_BUTTON"));
    QVERIFY(ok);
    // Each field's top must be below the previous one's. Starting at -1 lets a first field at y 0
    // pass.
    int lastTop = -1;
    for (const char* name : kFieldNames) {
        const QLineEdit* field = Field(window, name);
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->width(), 333);
        QVERIFY2(field->y() > lastTop, name);
        QVERIFY2(field->geometry().bottom() < ok->y(), name);
        QVERIFY2(field->geometry().right() < window.width(), name);
        lastTop = field->y();
        bool captioned = false;
        // A field counts as captioned when any label in the window has it as its buddy.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            captioned = captioned || label->buddy() == field;
        }
        QVERIFY2(captioned, name);
    }
    QVERIFY(ok->geometry().bottom() < window.height());

    // const_cast is needed only because ok is held as a const pointer while mouseClick takes a
    // non-const widget.
    QTest::mouseClick(const_cast<QWidget*>(ok), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

// The same window is shown twice with different paths, and the second showing must probe the new
// file.
void VideoInfoWindowTest::probesAgainAtEveryShowing() {
    VideoInfoWindow window;
    window.SetSourcePath(withAudio_);
    window.show();
    window.hide();
    window.SetSourcePath(silent_);
    window.show();
    QCOMPARE(Field(window, "Edit1")->text(), QStringLiteral("info-window-silent.mkv"));
    QCOMPARE(Field(window, "edit8")->text(), QStringLiteral("320 X 240 pixels"));
    // Nothing of the earlier file's audio stays behind.
    for (const char* name : {"edit10", "edit11", "edit12", "edit13"}) {
        QVERIFY2(Field(window, name)->text().isEmpty(), name);
    }
    window.accept();
}

void VideoInfoWindowTest::closesSilentlyWhenTheFileIsGone() {
    // A copy is used so the removal below leaves the shared fixture in place.
    const QString moved = media_fixtures::ScratchPath(QStringLiteral("moved-away.mp4"));
    QVERIFY(QFile::copy(withAudio_, moved));

    VideoInfoWindow window;
    window.SetSourcePath(moved);
    window.show();
    QVERIFY(!Field(window, "Edit1")->text().isEmpty());
    window.hide();
    // After a successful first showing the fields hold this file's values, which the next showing
    // must clear.
    QVERIFY(QFile::remove(moved));

    // Opened modally as the main window does: exec() must return by itself,
    // with nothing shown in between.
    bool watchdogFired = false;
    // If exec() waited for input, the timer ends the loop after 10 s, and the test fails on
    // watchdogFired instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &window, [&] {
        watchdogFired = true;
        QCoreApplication::exit();  // leaves every running event loop, the dialog's too
    });
    watchdog.start(10000);
    // With the file gone, exec() must reject by itself and return Rejected.
    const int result = window.exec();
    QVERIFY(!watchdogFired);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
    // All twelve fields are emptied, so no text from the earlier showing remains.
    QCOMPARE(FieldTexts(window), QStringList(12, QString()));
    // No message box may be left as a top-level widget, since closing must be silent.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        QVERIFY(!qobject_cast<const QMessageBox*>(top));
    }
}

QTEST_MAIN(VideoInfoWindowTest)
#include "video_info_window_test.moc"
