// The update check and the update window against a local HTTP server:
// versions in both forms, news links, downloads into the program folder
// and "bin/", network failures, unusable manifests, refused destinations,
// files that fail the signed digest list, and cancelling.

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

#include "TestRelease.h"
#include "UpdateServer.h"
#include "app/OptionsWindow.h"
#include "app/Settings.h"
#include "maintenance/UpdateCheck.h"
#include "maintenance/UpdateHooks.h"
#include "maintenance/UpdateWindow.h"

using namespace update_text;
using Form = UpdateCheck::Form;
using Outcome = UpdateWindow::Outcome;

namespace {

constexpr int kWaitMs = 10000;
const QString kProgramName = QStringLiteral("tessaly-test");

// What the hooks were asked, in order: "Caption: text" for messages and
// "? text" for questions.
struct Desk {
    QStringList said;
    std::deque<bool> answers;  // for questions; OK when none left
    QList<QUrl> opened;
    QStringList started;
    bool startWorks = true;
    int quits = 0;
    int waitCursors = 0;

    UpdateHooks Hooks() {
        UpdateHooks hooks;
        hooks.message = [this](QWidget*, const QString& text, const QString& caption) {
            said << caption + QStringLiteral(": ") + text;
        };
        hooks.question = [this](QWidget*, const QString& text, const QString& caption) {
            said << QStringLiteral("? ") + caption + QStringLiteral(": ") + text;
            const QCursor* cursor = QApplication::overrideCursor();
            if (cursor && cursor->shape() == Qt::WaitCursor) ++waitCursors;
            if (answers.empty()) return true;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        };
        hooks.openUrl = [this](const QUrl& url) { opened << url; };
        hooks.startDetached = [this](const QString& program, const QString& dir) {
            started << program + QStringLiteral(" in ") + dir;
            return startWork();
        };
        hooks.quit = [this] { ++quits; };
        return hooks;
    }
    bool startWork() const { return startWorks; }
};

QString Tip(const char* text) {
    return QStringLiteral("Tips: ") + QLatin1String(text);
}

QByteArray Bytes(int size, char seed) {
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7);
    return data;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below `dir`, relative, sorted.
QStringList FilesBelow(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void equalOrOlderVersion_data();
    void equalOrOlderVersion();
    void manifestWithoutContentLength_data();
    void manifestWithoutContentLength();
    void newerVersionWithLink();
    void unusableManifest_data();
    void unusableManifest();
    void newerVersionWithoutDownloadTagIsSilent();
    void twoFilesIntoProgramFolderAndBin();
    void manifestWithoutEndLine();
    void restartFailed();
    void refusedDestinations_data();
    void refusedDestinations();
    void filesFailingTheSignedList_data();
    void filesFailingTheSignedList();
    void fileFailures_data();
    void fileFailures();
    void cancelBeforeFirstBlock();
    void cancelAfterFirstBlock();
    void optionsCheckNowReports();

  private:
    // Runs a check of the given form and waits for its end.
    void RunCheck(Form form);
    // After the check offered files: waits for the update window's end.
    Outcome WaitForWindow();
    QString StagingDir() const { return programDir_ + QStringLiteral("/update-staging"); }
    QList<ReleaseFile> TwoFiles() const;

    std::unique_ptr<QTemporaryDir> root_;
    QString programDir_;
    std::unique_ptr<UpdateServer> server_;
    std::unique_ptr<TestRelease> release_;
    std::unique_ptr<Desk> desk_;
    std::unique_ptr<UpdateCheck> check_;
};

void UpdateCheckTest::init() {
    // The program folder sits inside a folder of its own, so anything
    // written beside it shows.
    root_ = std::make_unique<QTemporaryDir>();
    programDir_ = root_->filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkpath(programDir_));
    server_ = std::make_unique<UpdateServer>();
    release_ = std::make_unique<TestRelease>();
    desk_ = std::make_unique<Desk>();
    Settings settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_);
    settings.WriteText(QStringLiteral("UpdateHost"), server_->Host());
    settings.WriteText(QStringLiteral("UpdateKey"), release_->PublicKeyBase64());
    check_ = std::make_unique<UpdateCheck>(settings, nullptr);
    check_->SetHooks(desk_->Hooks());
    check_->SetProgramFileName(kProgramName);
}

void UpdateCheckTest::cleanup() {
    server_->Release();
    check_.reset();
    QVERIFY(!QApplication::overrideCursor());
    // Nothing is ever written beside the program folder.
    QCOMPARE(QDir(root_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("prog")});
}

void UpdateCheckTest::RunCheck(Form form) {
    QSignalSpy finished(check_.get(), &UpdateCheck::finished);
    check_->Start(form);
    QVERIFY(check_->Running());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(!check_->Running());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(server_->Requests().contains(QStringLiteral("/update/pro/up.txt")));
    for (const QString& agent : server_->UserAgents()) QCOMPARE(agent, kProgramName);
}

Outcome UpdateCheckTest::WaitForWindow() {
    UpdateWindow* window = check_->Window();
    if (!window) qFatal("no update window");
    QSignalSpy ended(window, &UpdateWindow::ended);
    if (!ended.wait(kWaitMs)) qFatal("the update window did not end");
    if (window->isVisible()) qFatal("the update window stayed open");
    return ended.first().first().value<Outcome>();
}

QList<ReleaseFile> UpdateCheckTest::TwoFiles() const {
    return {
        {QStringLiteral("/files/tessaly"), QStringLiteral("%APPDIR%"), QStringLiteral("tessaly"),
         Bytes(3000, 'a')},
        {QStringLiteral("/files/new.exe"), QStringLiteral("%APPDIR%\\bin"),
         QStringLiteral("bin/new.exe"), Bytes(1500, 'k')},
    };
}

void UpdateCheckTest::equalOrOlderVersion_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("reporting");
    for (const char* version : {"2.6", "2.60", "2.5", "1.9.9", "newest"}) {
        QTest::addRow("%s reporting", version) << QByteArray(version) << true;
        QTest::addRow("%s quiet", version) << QByteArray(version) << false;
    }
}

void UpdateCheckTest::equalOrOlderVersion() {
    QFETCH(QByteArray, version);
    QFETCH(bool, reporting);
    server_->Serve(QStringLiteral("/update/pro/up.txt"), version + "\nOld news\n<download>" +
                                                             server_->Url("/files/x").toUtf8() +
                                                             "\n%APPDIR%\n<end>\n");
    RunCheck(reporting ? Form::Reporting : Form::Quiet);
    QCOMPARE(desk_->said, reporting ? QStringList{Tip(kNoUpdates)} : QStringList{});
    QCOMPARE(server_->Requests().size(), 1);
    QVERIFY(!check_->Window());
}

void UpdateCheckTest::manifestWithoutContentLength_data() {
    QTest::addColumn<bool>("reporting");
    QTest::addColumn<int>("how");  // 0 no Content-Length, 1 error status, 2 nobody listening
    for (int how = 0; how < 3; ++how) {
        QTest::addRow("%d reporting", how) << true << how;
        QTest::addRow("%d quiet", how) << false << how;
    }
}

void UpdateCheckTest::manifestWithoutContentLength() {
    QFETCH(bool, reporting);
    QFETCH(int, how);
    ServedFile manifest{"2.7\nNews\n<download><end>\n"};
    manifest.contentLength = how != 0;
    if (how == 1) manifest.status = 404;
    server_->Serve(QStringLiteral("/update/pro/up.txt"), manifest);
    if (how == 2) {
        Settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_)
            .WriteText(QStringLiteral("UpdateHost"), QStringLiteral("http://127.0.0.1:1"));
    }
    QSignalSpy finished(check_.get(), &UpdateCheck::finished);
    check_->Start(reporting ? Form::Reporting : Form::Quiet);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(desk_->said, reporting ? QStringList{Tip(kNetworkFailure)} : QStringList{});
    QVERIFY(!QApplication::overrideCursor());
}

void UpdateCheckTest::newerVersionWithLink() {
    const QByteArray manifest =
        "2.7\nVersion 2.7 is out\n<link>https://example.invalid/get\n<download>\n<end>\n";
    server_->Serve(QStringLiteral("/update/pro/up.txt"), manifest);

    // Cancel: nothing is opened.
    desk_->answers = {false};
    RunCheck(Form::Quiet);
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: Version 2.7 is out\n\n")});
    QCOMPARE(desk_->waitCursors, 1);
    QVERIFY(desk_->opened.isEmpty());

    // OK: the browser gets the link and nothing is downloaded.
    desk_->said.clear();
    RunCheck(Form::Reporting);
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: Version 2.7 is out\n\n")});
    QCOMPARE(desk_->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/get"))});
    QVERIFY(!check_->Window());
    QCOMPARE(server_->Requests().size(), 2);
}

void UpdateCheckTest::unusableManifest_data() {
    QTest::addColumn<QByteArray>("list");  // after "<download>"
    QTest::addColumn<bool>("reporting");
    const struct {
        const char* name;
        const char* list;
    } cases[] = {
        {"no pair", "<end>\n"},
        {"file address", "file:///etc/passwd\n%APPDIR%\n<end>\n"},
        {"ftp address", "ftp://127.0.0.1/new.exe\n%APPDIR%\n<end>\n"},
        {"empty address", "\n<end>\n"},
    };
    for (const auto& c : cases) {
        QTest::addRow("%s reporting", c.name) << QByteArray(c.list) << true;
        QTest::addRow("%s quiet", c.name) << QByteArray(c.list) << false;
    }
}

void UpdateCheckTest::unusableManifest() {
    QFETCH(QByteArray, list);
    QFETCH(bool, reporting);
    server_->Serve(QStringLiteral("/update/pro/up.txt"), "2.7\nNews\n<download>" + list);
    RunCheck(reporting ? Form::Reporting : Form::Quiet);
    QCOMPARE(desk_->said, QStringList({QStringLiteral("? Tips: News\n"), Tip(kServerUnavailable)}));
    QVERIFY(!check_->Window());
    QCOMPARE(server_->Requests().size(), 1);
}

void UpdateCheckTest::newerVersionWithoutDownloadTagIsSilent() {
    server_->Serve(QStringLiteral("/update/pro/up.txt"), "2.7\nSomething is coming\n");
    RunCheck(Form::Reporting);
    QVERIFY(desk_->said.isEmpty());
}

void UpdateCheckTest::twoFilesIntoProgramFolderAndBin() {
    const QList<ReleaseFile> files = TwoFiles();
    const QByteArray manifest = release_->Publish(*server_, files);
    Settings settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_);
    settings.SetDate(QStringLiteral("2020-01-01"));
    settings.SetDateCount(5);

    RunCheck(Form::Quiet);
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: Version 2.7 is out.\n")});
    UpdateWindow* window = check_->Window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Update"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("FileCount"))->text(),
             QStringLiteral("[1/2]"));
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("DOWNLOAD_BUTTON"))->isVisible());
    // The download waits half a second before it starts by itself.
    QTest::qWait(250);
    QCOMPARE(server_->Requests().size(), 1);

    QCOMPARE(WaitForWindow(), Outcome::HandedOver);
    QCOMPARE(
        server_->Requests(),
        QStringList({QStringLiteral("/update/pro/up.txt"), QStringLiteral("/files/tessaly"),
                     QStringLiteral("/files/new.exe"), QStringLiteral("/update/pro/SHA256SUMS"),
                     QStringLiteral("/update/pro/SHA256SUMS.sig")}));
    for (const QString& agent : server_->UserAgents()) QCOMPARE(agent, kProgramName);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("FileCount"))->text(),
             QStringLiteral("[2/2]"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Percent"))->text(),
             QStringLiteral("100 %"));
    QCOMPARE(window->findChild<QProgressBar*>(QStringLiteral("Gauge"))->maximum(), 1500);
    QCOMPARE(desk_->said.last(), Tip(kDownloadFinished));

    // Staged, listed in Update.dat, helper started, program asked to end.
    QCOMPARE(ReadFile(StagingDir() + QStringLiteral("/tessaly")), files[0].body);
    QCOMPARE(ReadFile(StagingDir() + QStringLiteral("/bin/new.exe")), files[1].body);
    QCOMPARE(FilesBelow(programDir_),
             QStringList({QStringLiteral("Setup.ini"), QStringLiteral("Update.dat"),
                          QStringLiteral("update-staging/bin/new.exe"),
                          QStringLiteral("update-staging/tessaly")}));
    QCOMPARE(
        ReadFile(programDir_ + QStringLiteral("/Update.dat")),
        (kProgramName + "\r\n" + StagingDir() + "/tessaly\r\n" + StagingDir() + "/bin/new.exe\r\n")
            .toUtf8());
    QCOMPARE(settings.DateCount(), 0);
    QCOMPARE(settings.Date(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(desk_->started, QStringList{programDir_ + "/tessaly-upgrade in " + programDir_});
    QCOMPARE(desk_->quits, 1);
    Q_UNUSED(manifest);
}

void UpdateCheckTest::manifestWithoutEndLine() {
    const QList<ReleaseFile> files = {TwoFiles().first()};
    release_->Publish(*server_, files);
    // The same list without "<end>", with a trailing address that has no
    // destination line: the pair is left out.
    QByteArray manifest = TestRelease::ManifestFor(*server_, files);
    manifest.chop(QByteArray("<end>\n").size());
    manifest += server_->Url(QStringLiteral("/files/extra")).toUtf8() + "\n";
    server_->Serve(QStringLiteral("/update/pro/up.txt"), manifest);
    const QByteArray sums = TestRelease::DigestsFor(manifest, files);
    server_->Serve(QStringLiteral("/update/pro/SHA256SUMS"), sums);
    server_->Serve(QStringLiteral("/update/pro/SHA256SUMS.sig"), release_->Sign(sums).toBase64());

    RunCheck(Form::Reporting);
    QCOMPARE(check_->Window()->findChild<QLabel*>(QStringLiteral("FileCount"))->text(),
             QStringLiteral("[1/1]"));
    QCOMPARE(WaitForWindow(), Outcome::HandedOver);
    QVERIFY(!server_->Requests().contains(QStringLiteral("/files/extra")));
    QCOMPARE(ReadFile(StagingDir() + QStringLiteral("/tessaly")), files[0].body);
}

void UpdateCheckTest::restartFailed() {
    release_->Publish(*server_, TwoFiles());
    desk_->startWorks = false;
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::RestartFailed);
    QCOMPARE(desk_->said.mid(1), QStringList({Tip(kDownloadFinished), Tip(kRestartFailed)}));
    QCOMPARE(desk_->quits, 0);
    QCOMPARE(desk_->started.size(), 1);
}

void UpdateCheckTest::refusedDestinations_data() {
    QTest::addColumn<QString>("urlPath");
    QTest::addColumn<QString>("destination");
    QTest::newRow("parent folder") << "/files/evil"
                                   << "%APPDIR%..";
    QTest::newRow("parents below a folder") << "/files/evil"
                                            << "%APPDIR%\\bin\\..\\..\\..";
    QTest::newRow("drive") << "/files/evil"
                           << "%APPDIR%C:\\Windows";
    QTest::newRow("absolute") << "/files/evil"
                              << "%APPDIR%/tmp";
    QTest::newRow("second backslash") << "/files/evil"
                                      << "%APPDIR%\\\\tmp";
    QTest::newRow("name ..") << "/files/.."
                             << "%APPDIR%";
    QTest::newRow("no name") << "/files/"
                             << "%APPDIR%";
}

void UpdateCheckTest::refusedDestinations() {
    QFETCH(QString, urlPath);
    QFETCH(QString, destination);
    // Signed like any release: the refusal does not rest on the signature.
    release_->Publish(*server_, {{urlPath, destination, QStringLiteral("evil"), "payload"}});
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{Tip(kDownloadError)});
    QVERIFY(!server_->Requests().contains(urlPath));
    QVERIFY(!QFile::exists(programDir_ + QStringLiteral("/Update.dat")));
    QVERIFY(desk_->started.isEmpty());
    QVERIFY(FilesBelow(StagingDir()).isEmpty());
}

void UpdateCheckTest::filesFailingTheSignedList_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("tampered file") << 0;
    QTest::newRow("signed by another key") << 1;
    QTest::newRow("no signature") << 2;
    QTest::newRow("tampered manifest") << 3;
    QTest::newRow("listed under another place") << 4;
    QTest::newRow("no digest list") << 5;
    QTest::newRow("tampered digest list") << 6;
}

void UpdateCheckTest::filesFailingTheSignedList() {
    QFETCH(int, fault);
    QList<ReleaseFile> files = TwoFiles();
    if (fault == 4) files[1].installPath = QStringLiteral("new.exe");
    const QByteArray manifest = release_->Publish(*server_, files);
    const QByteArray sums = TestRelease::DigestsFor(manifest, files);
    switch (fault) {
        case 0: {
            QByteArray body = files[1].body;
            body[700] = static_cast<char>(body[700] ^ 0x20);
            server_->Serve(files[1].urlPath, body);
            break;
        }
        case 1:
            server_->Serve(QStringLiteral("/update/pro/SHA256SUMS.sig"), TestRelease().Sign(sums));
            break;
        case 2:
            server_->Serve(QStringLiteral("/update/pro/SHA256SUMS.sig"), ServedFile{"", 404});
            break;
        case 3:
            server_->Serve(QStringLiteral("/update/pro/up.txt"),
                           QByteArray(manifest).replace("is out", "is in"));
            break;
        case 5:
            server_->Serve(QStringLiteral("/update/pro/SHA256SUMS"), ServedFile{"", 404});
            break;
        case 6: {
            QByteArray changed = sums;
            changed[3] = changed[3] == '0' ? '1' : '0';
            server_->Serve(QStringLiteral("/update/pro/SHA256SUMS"), changed);
            break;
        }
    }
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{Tip(kDownloadError)});
    // Nothing unsigned is kept or handed over.
    QVERIFY(FilesBelow(StagingDir()).isEmpty());
    QVERIFY(!QFile::exists(programDir_ + QStringLiteral("/Update.dat")));
    QVERIFY(desk_->started.isEmpty());
    QCOMPARE(desk_->quits, 0);
}

void UpdateCheckTest::fileFailures_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("no Content-Length") << 0 << Tip(kNetworkFailure);
    QTest::newRow("not found") << 1 << Tip(kNetworkFailure);
    QTest::newRow("shorter than announced") << 2 << Tip(kDownloadError);
}

void UpdateCheckTest::fileFailures() {
    QFETCH(int, fault);
    QFETCH(QString, message);
    QList<ReleaseFile> files = TwoFiles();
    release_->Publish(*server_, files);
    ServedFile second{files[1].body};
    if (fault == 0) second.contentLength = false;
    if (fault == 1) second.status = 404;
    if (fault == 2) second.announced = files[1].body.size() + 500;
    server_->Serve(files[1].urlPath, second);

    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{message});
    QVERIFY(!server_->Requests().contains(QStringLiteral("/update/pro/SHA256SUMS")));
    QVERIFY(!QFile::exists(programDir_ + QStringLiteral("/Update.dat")));
    QVERIFY(!QFile::exists(StagingDir() + QStringLiteral("/bin/new.exe")));
    QVERIFY(desk_->started.isEmpty());
}

void UpdateCheckTest::cancelBeforeFirstBlock() {
    QList<ReleaseFile> files = TwoFiles();
    release_->Publish(*server_, files);
    ServedFile held{files[0].body};
    held.stallAfter = 0;
    server_->Serve(files[0].urlPath, held);

    // While the window still waits to start: closes at once.
    RunCheck(Form::Reporting);
    UpdateWindow* window = check_->Window();
    QSignalSpy ended(window, &UpdateWindow::ended);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("CANCEL_BUTTON")),
                      Qt::LeftButton);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<Outcome>(), Outcome::Cancelled);
    QVERIFY(!window->isVisible());
    QTest::qWait(UpdateWindow::kStartDelayMs + 200);
    QCOMPARE(server_->Requests().size(), 1);

    // Headers in, no block yet: closes without a question.
    desk_->said.clear();
    RunCheck(Form::Reporting);
    QTRY_VERIFY_WITH_TIMEOUT(server_->Requests().contains(files[0].urlPath), kWaitMs);
    QTest::qWait(100);
    window->close();
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.last().first().value<Outcome>(), Outcome::Cancelled);
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: Version 2.7 is out.\n")});
    QVERIFY(!QFile::exists(programDir_ + QStringLiteral("/Update.dat")));
}

void UpdateCheckTest::cancelAfterFirstBlock() {
    QList<ReleaseFile> files = TwoFiles();
    release_->Publish(*server_, files);
    ServedFile held{files[0].body};
    held.stallAfter = 1024;
    server_->Serve(files[0].urlPath, held);

    RunCheck(Form::Reporting);
    UpdateWindow* window = check_->Window();
    auto* percent = window->findChild<QLabel*>(QStringLiteral("Percent"));
    QTRY_COMPARE_WITH_TIMEOUT(percent->text(), QStringLiteral("34 %"), kWaitMs);  // 1024 of 3000
    QCOMPARE(window->findChild<QProgressBar*>(QStringLiteral("Gauge"))->value(), 1024);
    QSignalSpy ended(window, &UpdateWindow::ended);
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("CANCEL_BUTTON"));

    // The question's Cancel goes on downloading.
    desk_->said.clear();
    desk_->answers = {false};
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: ") + kExitQuestion});
    QVERIFY(window->isVisible());
    QVERIFY(ended.isEmpty());

    // OK stops: the partial file stays in staging, nothing is handed over.
    desk_->answers = {true};
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<Outcome>(), Outcome::Cancelled);
    QVERIFY(!window->isVisible());
    QCOMPARE(desk_->said.size(), 2);
    QCOMPARE(ReadFile(StagingDir() + QStringLiteral("/tessaly.part")), files[0].body.left(1024));
    server_->Release();
    QTest::qWait(200);
    QCOMPARE(ended.size(), 1);
    QVERIFY(!QFile::exists(programDir_ + QStringLiteral("/Update.dat")));
    QVERIFY(desk_->started.isEmpty());
}

void UpdateCheckTest::optionsCheckNowReports() {
    server_->Serve(QStringLiteral("/update/pro/up.txt"), "2.6\nNothing new\n");
    OptionsWindow options(Settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_));
    options.Updates().SetHooks(desk_->Hooks());
    options.show();
    auto* checkNow = options.findChild<QPushButton*>(QStringLiteral("Button_now"));
    QSignalSpy finished(&options.Updates(), &UpdateCheck::finished);

    QTest::mouseClick(checkNow, Qt::LeftButton);
    QVERIFY(!checkNow->isEnabled());
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(checkNow->isEnabled());
    QCOMPARE(desk_->said, QStringList{Tip(kNoUpdates)});

    // A quiet check reports too while the Options window shows.
    options.Updates().Start(Form::Quiet);
    QVERIFY(!checkNow->isEnabled());
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(desk_->said, QStringList({Tip(kNoUpdates), Tip(kNoUpdates)}));
    options.accept();
}

QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
