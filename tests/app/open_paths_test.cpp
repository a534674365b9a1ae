// Files given on the program's command line: the built program answers
// --help and --version without a display; a later start hands its files to
// the running instance over the real socket; the window adds videos and
// folders through the Add Files and Add Folder rules, opens templates as
// Open Watermark... does, reports what it refused, and holds the files while
// it is hidden or a modal window is open.

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/startup/SingleInstance.h"
#include "conversion/WatermarkTemplate.h"
#include "conversion/ui/AddDialogs.h"
#include "layers/TextLayer.h"
#include "media_fixtures.h"
#include "settings/ProgramVersion.h"
#include "settings/Settings.h"

namespace {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The built program, in `folder`, with `environment`.
Run RunProgram(const QStringList& args, const QProcessEnvironment& environment,
               const QString& folder = QString()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TESSALY_PROGRAM), args);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) run.code = process.exitCode();
    return run;
}

QProcessEnvironment Offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

}  // namespace

class OpenPathsTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void helpAndVersionNeedNoDisplay();
    void windowAddsOpensAndReportsOnceShown();
    void filesWaitForAModalWindowToClose();
    void laterStartOfTheProgramHandsItsFilesOver();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    QStringList reports_;
    int addsFinished_ = 0;

    QString Video(const QString& name);
    QString Template(const QString& name);
    // Waits until `count` adds have finished in all.
    bool WaitForAdds(int count);
};

void OpenPathsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>(
        Settings(dir_->filePath(QStringLiteral("Setup.ini")), dir_->path()));
    window_->SetDialogRunner([](QDialog*) {});
    window_->SetMessage(
        [this](QWidget*, const QString& text, const QString&) { reports_ << text; });
    window_->Adder().SetReporter([this](const QString& text) { reports_ << text; });
    connect(&window_->Jobs(), &JobList::addFinished, this, [this] { ++addsFinished_; });
    reports_.clear();
    addsFinished_ = 0;
}

void OpenPathsTest::cleanup() {
    window_.reset();
}

QString OpenPathsTest::Video(const QString& name) {
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = name;
    recipe.seconds = QStringLiteral("1");
    QString errors;
    const QString made = media_fixtures::MakeVideo(recipe, &errors);
    if (made.isEmpty()) qWarning("%s", qPrintable(errors));
    return made;
}

QString OpenPathsTest::Template(const QString& name) {
    WatermarkLayers layers;
    layers.InsertTop(std::make_unique<TTextLayer>(QStringList{name}));
    const QString path = dir_->filePath(name + QStringLiteral(".tessaly.json"));
    QString error;
    if (!SaveWatermarkTemplate(path, layers, EffectSettings{}, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

bool OpenPathsTest::WaitForAdds(int count) {
    return QTest::qWaitFor([&] { return addsFinished_ >= count; }, 60000);
}

void OpenPathsTest::helpAndVersionNeedNoDisplay() {
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.remove(QLatin1String(name));
    const Run help = RunProgram({QStringLiteral("--help")}, bare);
    QCOMPARE(help.code, 0);
    QVERIFY2(help.out.startsWith("Usage: tessaly "), help.out.constData());
    QVERIFY(help.err.isEmpty());
    const Run version = RunProgram({QStringLiteral("-v")}, bare);
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, QByteArray("tessaly ") + kProgramVersion + "\n");

    // A wrong option is told on the error stream, after the window system's
    // own options are taken out.
    const Run wrong = RunProgram({"-platform", "offscreen", "--bogus"}, bare);
    QCOMPARE(wrong.code, 2);
    QVERIFY(wrong.out.isEmpty());
    QVERIFY2(wrong.err.contains("bogus") && !wrong.err.contains("platform"), wrong.err.constData());
}

void OpenPathsTest::windowAddsOpensAndReportsOnceShown() {
    const QString clip = Video(QStringLiteral("clip.mp4"));
    QVERIFY(!clip.isEmpty());
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("folder"))));
    const QString inFolder = dir_->filePath(QStringLiteral("folder/inside.mp4"));
    QVERIFY(QFile::copy(clip, inFolder));
    QVERIFY(QFile::copy(clip, dir_->filePath(QStringLiteral("folder/notes.txt"))));
    const QString bad = media_fixtures::WriteScratchFile(QStringLiteral("bad.mp4"), "not a video");
    const QString first = Template(QStringLiteral("first"));
    const QString last = Template(QStringLiteral("last"));
    const QString broken = dir_->filePath(QStringLiteral("broken.tessaly.json"));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{");
    }

    // Before the window is shown (the splash is up) nothing is taken.
    window_->OpenPaths(
        {clip, bad, dir_->filePath(QStringLiteral("folder")), first, last, broken, clip});
    QTest::qWait(50);
    QVERIFY(!window_->Jobs().IsAdding());
    QCOMPARE(window_->Jobs().Count(), 0);
    QCOMPARE(window_->Document().Layers().Count(), 0);
    QVERIFY(reports_.isEmpty());

    window_->show();
    QVERIFY(WaitForAdds(2));
    QCOMPARE(window_->Jobs().Count(), 2);
    QCOMPARE(window_->Jobs().At(0).SourcePath, clip);
    QCOMPARE(window_->Jobs().At(1).SourcePath, inFolder);
    // Templates in turn: the broken one is refused with the loader's text,
    // and the last good one stays.
    QCOMPARE(window_->Document().Layers().Count(), 1);
    QCOMPARE(static_cast<const TTextLayer&>(window_->Document().Layers().At(0)).Lines,
             QStringList{"last"});
    QString refusal;
    QVERIFY(!LoadWatermarkTemplate(broken, &refusal));
    // The Add Files report names the bad file and the repeated one, Add
    // Folder's the file that is not a video.
    QCOMPARE(reports_.size(), 4);
    QCOMPARE(reports_.at(0), refusal);
    QVERIFY2(reports_.at(1).contains(bad), qPrintable(reports_.at(1)));
    QVERIFY2(reports_.at(2).contains(clip), qPrintable(reports_.at(2)));
    QVERIFY2(reports_.at(3).contains(QStringLiteral("notes.txt")), qPrintable(reports_.at(3)));
}

void OpenPathsTest::filesWaitForAModalWindowToClose() {
    const QString clip = Video(QStringLiteral("modal.mp4"));
    QVERIFY(!clip.isEmpty());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QDialog dialog(window_.get());
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));

    window_->OpenPaths({clip});
    QTest::qWait(50);
    QVERIFY(!window_->Jobs().IsAdding());
    QCOMPARE(addsFinished_, 0);
    dialog.close();
    QVERIFY(WaitForAdds(1));
    QCOMPARE(window_->Jobs().Count(), 1);
    QVERIFY(reports_.isEmpty());
}

void OpenPathsTest::laterStartOfTheProgramHandsItsFilesOver() {
    // This process plays the running instance of the built program.
    SingleInstance running(SingleInstance::ServerNameFor(QStringLiteral(TESSALY_PROGRAM)));
    QVERIFY(running.Claim());
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);
    connect(&running, &SingleInstance::openRequested, window_.get(), &MainWindow::OpenPaths);
    window_->show();

    const QString clip = Video(QStringLiteral("later.mp4"));
    QVERIFY(QFile::copy(clip, dir_->filePath(QStringLiteral("later.mp4"))));
    Template(QStringLiteral("handed"));
    // Relative names are the later start's, in its own folder.
    const Run later =
        RunProgram({QStringLiteral("later.mp4"), QStringLiteral("handed.tessaly.json")},
                   Offscreen(), dir_->path());
    QCOMPARE(later.code, 0);
    // Ends without a word of its own (the toolkit may note the environment).
    QVERIFY(later.out.isEmpty());
    QVERIFY2(!later.err.contains("SingleInstance"), later.err.constData());
    QVERIFY(WaitForAdds(1));
    QCOMPARE(raised.size(), 1);
    QCOMPARE(window_->Jobs().Count(), 1);
    QCOMPARE(window_->Jobs().At(0).SourcePath, dir_->filePath(QStringLiteral("later.mp4")));
    QCOMPARE(static_cast<const TTextLayer&>(window_->Document().Layers().At(0)).Lines,
             QStringList{"handed"});
    QVERIFY(reports_.isEmpty());

    // Without files a later start only raises.
    QCOMPARE(RunProgram({}, Offscreen(), dir_->path()).code, 0);
    QTRY_COMPARE(raised.size(), 2);
    QCOMPARE(window_->Jobs().Count(), 1);
    QCOMPARE(addsFinished_, 1);
}

QTEST_MAIN(OpenPathsTest)
#include "open_paths_test.moc"
