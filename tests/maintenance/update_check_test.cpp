// The update check and the update window against a local HTTP server:
// versions in both forms, news links, downloads into the program folder
// and "bin/", network failures, unusable manifests, refused destinations,
// and the attacks: manifests and lists that are not signed, stale or
// tampered with, oversized, endless and dripping answers, files that fail
// the signed list, links planted in the staging folder; and cancelling.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

#include "TestRelease.h"
#include "UpdateServer.h"
#include "app/OptionsWindow.h"
#include "maintenance/HttpFetch.h"
#include "maintenance/ReleaseTrust.h"
#include "maintenance/UpdateCheck.h"
#include "maintenance/UpdateHooks.h"
#include "maintenance/UpdateWindow.h"
#include "settings/Settings.h"

using namespace update_text;
using Form = UpdateCheck::Form;
using Outcome = UpdateWindow::Outcome;

namespace {

// Upper bound in milliseconds for each wait on a signal or condition, so a check that never ends
// fails its test instead of hanging.
constexpr int kWaitMs = 10000;
// Set as the program file name of every check; RunCheck requires it as each request's User-Agent,
// and it is the first line of Update.dat.
const QString kProgramName = QStringLiteral("tessaly-test");

// What the hooks were asked, in order: "Caption: text" for messages and
// "? text" for questions.
struct Desk {
    QStringList said;
    std::deque<bool> answers;  // for questions; OK when none left
    QList<QUrl> opened;
    QStringList started;
    // Returned by the startDetached hook; restartFailed sets it false to make starting the helper
    // fail.
    bool startWorks = true;
    // Counts calls of the quit hook; a completed hand-over expects exactly one.
    int quits = 0;
    // Counts questions asked while the wait cursor was overridden.
    int waitCursors = 0;

    // The lambdas capture this, so the Desk must outlive any check holding these hooks; check_ is
    // declared after desk_ and so is destroyed first.
    UpdateHooks Hooks() {
        UpdateHooks hooks;
        hooks.message = [this](QWidget*, const QString& text, const QString& caption) {
            said << caption + QStringLiteral(": ") + text;
        };
        hooks.question = [this](QWidget*, const QString& text, const QString& caption) {
            said << QStringLiteral("? ") + caption + QStringLiteral(": ") + text;
            const QCursor* cursor = QApplication::overrideCursor();
            if (cursor && cursor->shape() == Qt::WaitCursor) ++waitCursors;
            // With the queue empty every question is answered OK, so tests that set no answers
            // agree to everything.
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

// Builds the entry Desk records for a message captioned "Tips", the caption every expected message
// in these tests carries.
QString Tip(const char* text) {
    return QStringLiteral("Tips: ") + QLatin1String(text);
}

// Byte i is seed + 7·i, wrapping modulo 256; seed 'a' gives 97, 104, 111… Two files with different
// seeds differ, and flipping one byte changes their digest.
QByteArray Bytes(int size, char seed) {
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7);
    return data;
}

// An unreadable file reads as "<missing>", so comparing it with any expected body fails instead of
// matching an empty one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The three paths a check asks for, in this order: the list of digests, its signature, then the
// manifest the list vouches for.
const QString kSums = QStringLiteral("/update/pro/SHA256SUMS");
const QString kSig = QStringLiteral("/update/pro/SHA256SUMS.sig");
const QString kManifest = QStringLiteral("/update/pro/up.txt");
// Far more than anything is allowed to take, far less than was announced.
constexpr qint64 kTakenAtMost = 32 * 1024 * 1024;

// True only when the file opened and every byte was written.
bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every file below `dir`, relative, sorted.
QStringList FilesBelow(const QString& dir) {
    QStringList files;
    // Hidden and System entries are included, so dot files and special entries left behind are
    // counted too.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace

// init gives each test a fresh temporary root with the program folder, server, signing release,
// desk and check. cleanup then requires that no override cursor is left and that nothing appeared
// beside the program folder.
class UpdateCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void equalOrOlderVersion_data();
    void equalOrOlderVersion();
    void fetchFailures_data();
    void fetchFailures();
    void unsignedManifestIsNotActedOn_data();
    void unsignedManifestIsNotActedOn();
    void unverifiedReleaseIsNotActedOn_data();
    void unverifiedReleaseIsNotActedOn();
    void smallBodiesAreBounded_data();
    void smallBodiesAreBounded();
    void fetchRefusesMoreThanItsLimit();
    void newerVersionWithLink();
    void newsIsShownAsPlainText();
    void unusableManifest_data();
    void unusableManifest();
    void newerVersionWithoutDownloadTagIsSilent();
    void twoFilesIntoProgramFolderAndBin();
    void packagedInstallOnlyTellsTheNews_data();
    void packagedInstallOnlyTellsTheNews();
    void manifestWithoutEndLine();
    void restartFailed();
    void refusedDestinations_data();
    void refusedDestinations();
    void filesFailingTheSignedList_data();
    void filesFailingTheSignedList();
    void fileFailures_data();
    void fileFailures();
    void stagingFolderIsPrivateAndFollowsNoLink();
    void linkPlantedWhileTheServerWaits();
    void interruptedHandOverIsLeftForTheHelper();
    void cancelBeforeFirstBlock();
    void cancelAfterFirstBlock();
    void optionsCheckNowReports();

  private:
    // Runs a check of the given form and waits for its end.
    void RunCheck(Form form);
    // After the check offered files: waits for the update window's end.
    Outcome WaitForWindow();
    // Where downloads stage; several tests plant links or a journal here before the check runs.
    QString StagingDir() const { return programDir_ + QStringLiteral("/update-staging"); }
    QString StagedDir() const { return StagingDir() + QStringLiteral("/files"); }
    // One file for the program folder itself, and one whose destination is "%APPDIR%\\bin" with a
    // backslash, which ends up as bin/new.exe.
    QList<ReleaseFile> TwoFiles() const;
    // A download that failed leaves nothing: no staging folder, no
    // Update.dat, no helper started.
    void ExpectNothingLeft();

    // Declared first, so the temporary folder is removed only after everything that may still
    // write into it.
    std::unique_ptr<QTemporaryDir> root_;
    QString programDir_;
    std::unique_ptr<UpdateServer> server_;
    std::unique_ptr<TestRelease> release_;
    std::unique_ptr<Desk> desk_;
    // Declared last, so the check and its window go before the Desk whose hooks they call.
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
    // The settings file lives in the program folder; the host and key are written before the check
    // is built, so its requests go to this server and are checked against this release's key.
    Settings settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_);
    settings.WriteText(QStringLiteral("UpdateHost"), server_->Host());
    settings.WriteText(QStringLiteral("UpdateKey"), release_->PublicKeyBase64());
    // No parent: the test owns the check through check_.
    check_ = std::make_unique<UpdateCheck>(settings, nullptr);
    check_->SetHooks(desk_->Hooks());
    check_->SetProgramFileName(kProgramName);
}

// Stalled answers are released first so no socket hangs past the test. Resetting check_ then ends
// its window and fetches before the cursor is checked.
void UpdateCheckTest::cleanup() {
    server_->Release();
    check_.reset();
    // A check that never ended would still hold the wait cursor here.
    QVERIFY(!QApplication::overrideCursor());
    // Nothing is ever written beside the program folder.
    QCOMPARE(QDir(root_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("prog")});
}

// The spy exists before Start, so a finished signal sent early is still caught. Running and the
// wait cursor straight after Start show that the check runs asynchronously.
void UpdateCheckTest::RunCheck(Form form) {
    QSignalSpy finished(check_.get(), &UpdateCheck::finished);
    check_->Start(form);
    QVERIFY(check_->Running());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(!check_->Running());
    QVERIFY(!QApplication::overrideCursor());
    // Covers every request the server has seen so far in this test, earlier runs included.
    for (const QString& agent : server_->UserAgents()) QCOMPARE(agent, kProgramName);
}

// QVERIFY returns nothing and cannot be used in a function that returns a value, hence qFatal
// here.
Outcome UpdateCheckTest::WaitForWindow() {
    UpdateWindow* window = check_->Window();
    if (!window) qFatal("no update window");
    QSignalSpy ended(window, &UpdateWindow::ended);
    if (!ended.wait(kWaitMs)) qFatal("the update window did not end");
    if (window->isVisible()) qFatal("the update window stayed open");
    // The Outcome is the first argument of the first emission of ended.
    return ended.first().first().value<Outcome>();
}

void UpdateCheckTest::ExpectNothingLeft() {
    QVERIFY(!QFileInfo::exists(StagingDir()));
    QVERIFY(!QFile::exists(programDir_ + QStringLiteral("/Update.dat")));
    QVERIFY(desk_->started.isEmpty());
    QCOMPARE(desk_->quits, 0);
}

// Each entry: server path, destination as written in the manifest, place below the program folder,
// and body.
QList<ReleaseFile> UpdateCheckTest::TwoFiles() const {
    return {
        {QStringLiteral("/files/tessaly"), QStringLiteral("%APPDIR%"), QStringLiteral("tessaly"),
         Bytes(3000, 'a')},
        {QStringLiteral("/files/new.exe"), QStringLiteral("%APPDIR%\\bin"),
         QStringLiteral("bin/new.exe"), Bytes(1500, 'k')},
    };
}

// "2.60" is the same version written another way, and "newest" is no number at all. All five rows
// must count as no update, in both forms.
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
    // The manifest offers a download, so a version wrongly taken as newer would open the update
    // window.
    release_->PublishManifest(*server_, version + "\nOld news\n<download>" +
                                            server_->Url("/files/x").toUtf8() +
                                            "\n%APPDIR%\n<end>\n");
    RunCheck(reporting ? Form::Reporting : Form::Quiet);
    // With nothing new, the quiet form says nothing and the reporting form says so.
    QCOMPARE(desk_->said, reporting ? QStringList{Tip(kNoUpdates)} : QStringList{});
    // The signed list first, then the manifest it vouches for.
    QCOMPARE(server_->Requests(), QStringList({kSums, kSig, kManifest}));
    QVERIFY(!check_->Window());
}

// 20 rows: four failures for the list and three each for the signature and manifest, each
// reporting and quiet. mid(12) strips "/update/pro/" from the row name.
void UpdateCheckTest::fetchFailures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("reporting");
    // 0 no Content-Length, 1 error status, 2 redirect, 3 nobody listening
    const char* hows[] = {"no Content-Length", "not found", "redirect", "nobody listening"};
    for (const QString& path : {kSums, kSig, kManifest}) {
        for (int how = 0; how < 4; ++how) {
            // Nobody listening fails at the first request, so it is run for the list only.
            if (how == 3 && path != kSums) continue;
            for (const bool reporting : {true, false}) {
                QTest::addRow("%s %s %s", qPrintable(path.mid(12)), hows[how],
                              reporting ? "reporting" : "quiet")
                    << path << how << reporting;
            }
        }
    }
}

void UpdateCheckTest::fetchFailures() {
    QFETCH(QString, path);
    QFETCH(int, how);
    QFETCH(bool, reporting);
    // Publishes a valid signed set; Serve below then replaces one of its three answers, because
    // files_ keeps one answer per path.
    release_->PublishManifest(*server_, "2.7\nNews\n<link>https://example.invalid/\n<download>");
    ServedFile broken{"2.7\n"};
    broken.contentLength = how != 0;
    if (how == 1) broken.status = 404;
    if (how == 2) {
        broken.status = 301;
        // The redirect points at the list; if the check followed it, another request would come
        // after the failed path.
        broken.headers = "Location: " + server_->Url(kSums).toUtf8() + "\r\n";
    }
    server_->Serve(path, broken);
    if (how == 3) {
        // Port 1 on the loopback has no server, so the very first request is refused.
        Settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_)
            .WriteText(QStringLiteral("UpdateHost"), QStringLiteral("http://127.0.0.1:1"));
    }
    RunCheck(reporting ? Form::Reporting : Form::Quiet);
    QCOMPARE(desk_->said, reporting ? QStringList{Tip(kNetworkFailure)} : QStringList{});
    QVERIFY(desk_->opened.isEmpty());
    // Nothing after the failed answer is asked for, and no redirect followed.
    if (how != 3) QCOMPARE(server_->Requests().last(), path);
}

void UpdateCheckTest::unsignedManifestIsNotActedOn_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::newRow("news") << QByteArray("9.9\nUpgrade now\n<download><end>\n");
    QTest::newRow("link") << QByteArray("9.9\nUpgrade now\n<link>http://evil.invalid/\n<download>");
    QTest::newRow("download") << QByteArray(
        "9.9\nUpgrade now\n<download>http://evil.invalid/x\n%APPDIR%\n<end>\n");
}

// With neither list nor signature served, both answer 404. The check must stop there, tell of a
// network failure and never ask for the manifest.
void UpdateCheckTest::unsignedManifestIsNotActedOn() {
    // A plain-http path or a mirror serving a manifest of its own.
    QFETCH(QByteArray, manifest);
    server_->Serve(kManifest, manifest);
    RunCheck(Form::Reporting);
    QCOMPARE(desk_->said, QStringList{Tip(kNetworkFailure)});
    QVERIFY(desk_->opened.isEmpty());
    QVERIFY(!check_->Window());
    QVERIFY(!server_->Requests().contains(kManifest));
}

// 27 rows: each of the three manifests crossed with each of the nine faults.
void UpdateCheckTest::unverifiedReleaseIsNotActedOn_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<int>("fault");
    const struct {
        const char* name;
        QByteArray text;
    } forms[] = {
        {"news", "9.9\nUpgrade now\n<download><end>\n"},
        {"link", "9.9\nUpgrade now\n<link>http://evil.invalid/\n<download>"},
        {"download", "9.9\nUpgrade now\n<download>http://127.0.0.1:1/x\n%APPDIR%\n<end>\n"},
    };
    const char* faults[] = {"signed by another key", "garbage signature", "manifest not listed",
                            "manifest changed",      "expired",           "older than this release",
                            "no release date",       "no expiry",         "list changed"};
    for (const auto& form : forms) {
        for (int fault = 0; fault < int(std::size(faults)); ++fault) {
            QTest::addRow("%s: %s", form.name, faults[fault]) << form.text << fault;
        }
    }
}

void UpdateCheckTest::unverifiedReleaseIsNotActedOn() {
    QFETCH(QByteArray, manifest);
    QFETCH(int, fault);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Digests of the manifest alone; the fault cases below replace the list, the signature or the
    // served manifest.
    QByteArray sums = TestRelease::DigestsFor(manifest, {});
    QByteArray signature;
    switch (fault) {
        case 0:
            // A second TestRelease signs instead of release_, whose public key is the one in the
            // settings.
            signature = TestRelease().Sign(sums);
            break;
        case 1:
            signature = QByteArray(64, 'x');
            break;
        case 2:
            sums = TestRelease::DigestsFor("something else", {});
            break;
        case 3:
            // The served manifest differs by one character from the one the list digests.
            server_->Serve(kManifest, QByteArray(manifest).replace("Upgrade", "Upgrade!"));
            break;
        case 4:
            // The list's validity ended a second ago.
            sums = TestRelease::DigestsFor(manifest, {},
                                           TestRelease::Dates(now.addDays(-60), now.addSecs(-1)));
            break;
        case 5:
            sums = TestRelease::DigestsFor(
                manifest, {}, TestRelease::Dates(ProgramReleased().addSecs(-1), now.addDays(30)));
            break;
        case 6:
            sums = TestRelease::DigestsFor(
                manifest, {},
                TestRelease::Dates(now, now.addDays(30)).replace("# release", "# made"));
            break;
        case 7:
            sums = TestRelease::DigestsFor(
                manifest, {},
                TestRelease::Dates(now, now.addDays(30)).replace("# expires", "# until"));
            break;
    }
    if (fault != 3) server_->Serve(kManifest, manifest);
    server_->Serve(kSums, sums);
    // When the fault left no signature, release_ signs whatever the list now holds, so faults 2
    // and 4 to 7 are correctly signed lists with bad content.
    server_->Serve(kSig, signature.isEmpty() ? release_->Sign(sums) : signature);
    // Changed after signing: the signature above was made over the list before the extra space.
    if (fault == 8) server_->Serve(kSums, QByteArray(sums).replace("# size", "#  size"));

    // Even the quiet check says so: the server is not what it should be.
    RunCheck(Form::Quiet);
    // All 27 rows end alike, and even the quiet form tells the user.
    QCOMPARE(desk_->said, QStringList{Tip(kServerUnavailable)});
    QVERIFY(desk_->opened.isEmpty());
    QVERIFY(!check_->Window());
}

// Six rows: each of the three small answers either endless or dripping.
void UpdateCheckTest::smallBodiesAreBounded_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("drip");
    for (const QString& path : {kSums, kSig, kManifest}) {
        QTest::addRow("%s endless", qPrintable(path.mid(12))) << path << false;
        QTest::addRow("%s dripping", qPrintable(path.mid(12))) << path << true;
    }
}

void UpdateCheckTest::smallBodiesAreBounded() {
    QFETCH(QString, path);
    QFETCH(bool, drip);
    const QByteArray manifest = "2.7\nNews\n<download><end>\n";
    release_->PublishManifest(*server_, manifest);
    // The manifest keeps its real body, so only its delivery is wrong; the list and signature get
    // 4000 bytes of filler.
    ServedFile attack{path == kManifest ? manifest : QByteArray(4000, 'x')};
    if (drip) {
        // A byte now and then: never silent long enough for the idle limit.
        attack.dripMs = 500;
        // At one byte each 500 ms, 4000 bytes would take about 2000 s, far past kWaitMs, so the
        // check must end on the times it is given here.
        check_->SetFetchTimes({5000, 2000, 16 * 1024});
    } else {
        // Claims 1.5 GB and sends zeros for as long as they are read.
        attack.announced = 1'500'000'000;
        attack.endless = true;
    }
    server_->Serve(path, attack);
    RunCheck(Form::Reporting);
    // A manifest announced at another size than its signed one is not it.
    const bool notSigned = path == kManifest && !drip;
    QCOMPARE(desk_->said, QStringList{Tip(notSigned ? kServerUnavailable : kNetworkFailure)});
    // Bounds what the check read, head included, far below the 1.5 GB claimed.
    QVERIFY(server_->BytesSent(path) < kTakenAtMost);
}

void UpdateCheckTest::fetchRefusesMoreThanItsLimit() {
    // Refused on the announced size alone: not a byte of the body is taken.
    ServedFile big{QByteArray(1000, 'x')};
    // 10,000,000 claimed against a 65,536-byte limit: refused from the header before any body is
    // read.
    big.announced = 10'000'000;
    big.endless = true;
    server_->Serve(QStringLiteral("/big"), big);
    QNetworkAccessManager network;
    FetchLimits limits;
    limits.maxSize = 64 * 1024;
    HttpFetch fetch(network, QUrl(server_->Url(QStringLiteral("/big"))), kProgramName, limits);
    QSignalSpy blocks(&fetch, &HttpFetch::block);
    QSignalSpy failed(&fetch, &HttpFetch::failed);
    QVERIFY(failed.wait(kWaitMs));
    QCOMPARE(failed.first().first().value<HttpFetch::Failure>(), HttpFetch::Failure::Refused);
    QVERIFY(blocks.isEmpty());
    // Neither a block signal nor any counted bytes.
    QCOMPARE(fetch.Received(), 0);

    // Announced as expected but not as signed: refused just the same.
    limits = {};
    // The server's Content-Length is the true 1000, which still differs from the 999 expected.
    limits.expectedSize = 999;
    server_->Serve(QStringLiteral("/other"), QByteArray(1000, 'y'));
    HttpFetch other(network, QUrl(server_->Url(QStringLiteral("/other"))), kProgramName, limits);
    QSignalSpy otherFailed(&other, &HttpFetch::failed);
    QVERIFY(otherFailed.wait(kWaitMs));
    QCOMPARE(otherFailed.first().first().value<HttpFetch::Failure>(), HttpFetch::Failure::Refused);
}

void UpdateCheckTest::newerVersionWithLink() {
    const QByteArray manifest =
        "2.7\nVersion 2.7 is out\n<link>https://example.invalid/get\n<download>\n<end>\n";
    release_->PublishManifest(*server_, manifest);
    // The user sees where the link leads before agreeing to go.
    const QString question =
        QStringLiteral("? Tips: Version 2.7 is out\n\nhttps://example.invalid/get");

    // Cancel: nothing is opened.
    desk_->answers = {false};
    // Quiet: the question still comes, because there is news to tell.
    RunCheck(Form::Quiet);
    QCOMPARE(desk_->said, QStringList{question});
    // The question came while the wait cursor was still showing.
    QCOMPARE(desk_->waitCursors, 1);
    QVERIFY(desk_->opened.isEmpty());

    // OK: the browser gets the link and nothing is downloaded.
    desk_->said.clear();
    RunCheck(Form::Reporting);
    QCOMPARE(desk_->said, QStringList{question});
    QCOMPARE(desk_->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/get"))});
    QVERIFY(!check_->Window());
    // Two runs of list, signature and manifest; opening the link fetches nothing more.
    QCOMPARE(server_->Requests().size(), 6);
}

void UpdateCheckTest::newsIsShownAsPlainText() {
    // The desktop's own boxes: markup in the news is shown, not rendered.
    const QString news = QStringLiteral("<a href=\"file:///etc/passwd\">Release notes</a>");
    QString shown;
    Qt::TextFormat format = Qt::RichText;
    // The single shot runs inside the modal box's own event loop; it reads the box and presses
    // Cancel, so question returns false.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Cancel)->click();
    });
    // The desktop hooks, not the Desk, so a real QMessageBox is shown.
    QVERIFY(!UpdateHooks::Desktop().question(nullptr, news, QLatin1String(kTips)));
    QCOMPARE(shown, news);
    QCOMPARE(format, Qt::PlainText);
}

// Eight rows: four unusable download lists, each reporting and quiet.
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
    release_->PublishManifest(*server_, "2.7\nNews\n<download>" + list);
    RunCheck(reporting ? Form::Reporting : Form::Quiet);
    // The news is asked first and agreed to by the empty answer queue; then the unusable list is
    // reported as the server being unavailable.
    QCOMPARE(desk_->said, QStringList({QStringLiteral("? Tips: News\n"), Tip(kServerUnavailable)}));
    QVERIFY(!check_->Window());
    // Only the three signed texts; no file is fetched.
    QCOMPARE(server_->Requests().size(), 3);
}

void UpdateCheckTest::newerVersionWithoutDownloadTagIsSilent() {
    release_->PublishManifest(*server_, "2.7\nSomething is coming\n");
    RunCheck(Form::Reporting);
    // Without a download tag even the reporting form stays silent.
    QVERIFY(desk_->said.isEmpty());
}

void UpdateCheckTest::twoFilesIntoProgramFolderAndBin() {
    const QList<ReleaseFile> files = TwoFiles();
    const QByteArray manifest = release_->Publish(*server_, files);
    Settings settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_);
    // An old date and a nonzero count, which a completed update must reset.
    settings.SetDate(QStringLiteral("2020-01-01"));
    settings.SetDateCount(5);

    RunCheck(Form::Quiet);
    // Agreed to by the empty answer queue; the update window then opens.
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: Version 2.7 is out.\n")});
    UpdateWindow* window = check_->Window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Update"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("FileCount"))->text(),
             QStringLiteral("[1/2]"));
    // The download starts by itself, so its button stays hidden.
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("DOWNLOAD_BUTTON"))->isVisible());
    // The download waits half a second before it starts by itself.
    QTest::qWait(250);
    // 250 ms is half the start delay, so no file has been asked for yet.
    QCOMPARE(server_->Requests().size(), 3);

    QCOMPARE(WaitForWindow(), Outcome::HandedOver);
    QCOMPARE(server_->Requests(),
             QStringList({kSums, kSig, kManifest, QStringLiteral("/files/tessaly"),
                          QStringLiteral("/files/new.exe")}));
    for (const QString& agent : server_->UserAgents()) QCOMPARE(agent, kProgramName);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("FileCount"))->text(),
             QStringLiteral("[2/2]"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Percent"))->text(),
             QStringLiteral("100 %"));
    // The gauge counts the file in progress; the last one is 1500 bytes.
    QCOMPARE(window->findChild<QProgressBar*>(QStringLiteral("Gauge"))->maximum(), 1500);
    QCOMPARE(desk_->said.last(), Tip(kDownloadFinished));

    // Staged beside a copy of the signed list, in a folder of the user's
    // only, listed in Update.dat, helper started, program asked to end.
    QCOMPARE(ReadFile(StagedDir() + QStringLiteral("/tessaly")), files[0].body);
    QCOMPARE(ReadFile(StagedDir() + QStringLiteral("/bin/new.exe")), files[1].body);
    // No part files and nothing else: only the settings, Update.dat, the signed list and its
    // signature, and the two staged files.
    QCOMPARE(FilesBelow(programDir_),
             QStringList({QStringLiteral("Setup.ini"), QStringLiteral("Update.dat"),
                          QStringLiteral("update-staging/SHA256SUMS"),
                          QStringLiteral("update-staging/SHA256SUMS.sig"),
                          QStringLiteral("update-staging/files/bin/new.exe"),
                          QStringLiteral("update-staging/files/tessaly")}));
    QVERIFY(VerifySignature(ReadFile(StagingDir() + QStringLiteral("/SHA256SUMS")),
                            ReadFile(StagingDir() + QStringLiteral("/SHA256SUMS.sig")),
                            DecodePublicKey(release_->PublicKeyBase64())));
    struct stat staging {};
    QCOMPARE(::lstat(QFile::encodeName(StagingDir()).constData(), &staging), 0);
    // Mode bits through lstat: the folder itself, owner-only, not something a link points at.
    QCOMPARE(staging.st_mode & 07777, 0700u);
    // The program name, then each staged file by full path in manifest order, each line ended by
    // CR LF.
    QCOMPARE(
        ReadFile(programDir_ + QStringLiteral("/Update.dat")),
        (kProgramName + "\r\n" + StagedDir() + "/tessaly\r\n" + StagedDir() + "/bin/new.exe\r\n")
            .toUtf8());
    QCOMPARE(settings.DateCount(), 0);
    QCOMPARE(settings.Date(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The helper lives in the program folder and is started there.
    QCOMPARE(desk_->started, QStringList{programDir_ + "/tessaly-upgrade in " + programDir_});
    QCOMPARE(desk_->quits, 1);
}

// Four rows: two layouts, each with a link or with files.
void UpdateCheckTest::packagedInstallOnlyTellsTheNews_data() {
    QTest::addColumn<QString>("bin");
    QTest::addColumn<bool>("withLink");
    // Below the program folder, so that the check's cleanup sees anything
    // written beside it.
    for (const bool withLink : {false, true}) {
        const char* form = withLink ? "link" : "files";
        // The installed layout: <prefix>/bin, writable here, and its data in
        // <prefix>/share/tessaly.
        QTest::addRow("installed layout, %s", form) << QStringLiteral("usr/bin") << withLink;
        // A program folder nobody may write to (it does not exist).
        QTest::addRow("unwritable folder, %s", form) << QStringLiteral("missing/bin") << withLink;
    }
}

void UpdateCheckTest::packagedInstallOnlyTellsTheNews() {
    QFETCH(QString, bin);
    QFETCH(bool, withLink);
    const QString prefix = programDir_ + QStringLiteral("/usr");
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/tessaly")));
    const QString programDir = programDir_ + QLatin1Char('/') + bin;
    // The settings file stays in programDir_, while the program folder is the bin below it, and
    // the test requires that this install does not count as portable.
    Settings settings(programDir_ + QStringLiteral("/Setup.ini"), programDir);
    QVERIFY(!settings.Portable());
    // Rebuilt on these settings; the check made in init is destroyed by the assignment.
    check_ = std::make_unique<UpdateCheck>(settings, nullptr);
    check_->SetHooks(desk_->Hooks());
    check_->SetProgramFileName(kProgramName);

    if (withLink) {
        release_->PublishManifest(
            *server_, "2.7\nVersion 2.7 is out\n<link>https://example.invalid/get\n<download>\n");
    } else {
        release_->Publish(*server_, TwoFiles());
    }
    for (const Form form : {Form::Quiet, Form::Reporting}) {
        desk_->said.clear();
        RunCheck(form);
        // Told, never asked: there is nothing to agree to.
        QCOMPARE(desk_->said,
                 QStringList{Tip(withLink ? "Version 2.7 is out\n\nhttps://example.invalid/get\n\n"
                                            "Updates of this installation come with the "
                                            "system's package manager."
                                          : "Version 2.7 is out.\n\nUpdates of this installation "
                                            "come with the system's package manager.")});
    }
    QVERIFY(desk_->opened.isEmpty());
    QVERIFY(!check_->Window());
    // Both forms fetched the three signed texts and nothing else.
    QCOMPARE(server_->Requests(), QStringList({kSums, kSig, kManifest, kSums, kSig, kManifest}));
    // Nothing was written into the installed layout.
    QCOMPARE(FilesBelow(prefix), QStringList());
    ExpectNothingLeft();
}

void UpdateCheckTest::manifestWithoutEndLine() {
    const QList<ReleaseFile> files = {TwoFiles().first()};
    release_->Publish(*server_, files);
    // The same list without "<end>", with a trailing address that has no
    // destination line: the pair is left out.
    QByteArray manifest = TestRelease::ManifestFor(*server_, files);
    // Drops the six bytes of "<end>\n".
    manifest.chop(QByteArray("<end>\n").size());
    manifest += server_->Url(QStringLiteral("/files/extra")).toUtf8() + "\n";
    server_->Serve(kManifest, manifest);
    // List and signature are redone over the changed manifest, so it verifies and only its content
    // is tested.
    const QByteArray sums = TestRelease::DigestsFor(manifest, files);
    server_->Serve(kSums, sums);
    server_->Serve(kSig, release_->Sign(sums).toBase64());

    RunCheck(Form::Reporting);
    // [1/1]: the trailing address has no destination line and is left out.
    QCOMPARE(check_->Window()->findChild<QLabel*>(QStringLiteral("FileCount"))->text(),
             QStringLiteral("[1/1]"));
    QCOMPARE(WaitForWindow(), Outcome::HandedOver);
    QVERIFY(!server_->Requests().contains(QStringLiteral("/files/extra")));
    QCOMPARE(ReadFile(StagedDir() + QStringLiteral("/tessaly")), files[0].body);
}

void UpdateCheckTest::restartFailed() {
    release_->Publish(*server_, TwoFiles());
    desk_->startWorks = false;
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::RestartFailed);
    // mid(1) skips the question that opened the window.
    QCOMPARE(desk_->said.mid(1), QStringList({Tip(kDownloadFinished), Tip(kRestartFailed)}));
    QCOMPARE(desk_->quits, 0);
    // Tried once, and the program is not asked to end.
    QCOMPARE(desk_->started.size(), 1);
}

// Seven rows, each signed like a normal release, whose destination or file name would leave the
// program folder or has no usable name.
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
    // Refused before any fetch: the file's path was never requested.
    QVERIFY(!server_->Requests().contains(urlPath));
    ExpectNothingLeft();
}

// "fetched" tells whether the file is still requested or the list is refused before the download.
void UpdateCheckTest::filesFailingTheSignedList_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("tampered file") << 0 << true;
    QTest::newRow("listed under another place") << 1 << false;
    QTest::newRow("listed without a size") << 2 << false;
    QTest::newRow("larger than signed, endless") << 3 << true;
    QTest::newRow("smaller than signed") << 4 << true;
    QTest::newRow("dripping") << 5 << true;
}

void UpdateCheckTest::filesFailingTheSignedList() {
    QFETCH(int, fault);
    QFETCH(bool, fetched);
    QList<ReleaseFile> files = TwoFiles();
    // The list places the second file at new.exe, while its manifest destination stays bin.
    if (fault == 1) files[1].installPath = QStringLiteral("new.exe");
    const QByteArray manifest = release_->Publish(*server_, files);
    ServedFile second{files[1].body};
    switch (fault) {
        case 0:
            // Flips one bit of byte 700: same size, different digest.
            second.body[700] = static_cast<char>(second.body[700] ^ 0x20);
            break;
        case 2: {
            const QByteArray sums = TestRelease::DigestsFor(manifest, files);
            release_->PublishList(*server_,
                                  QByteArray(sums).replace("# size 1500 bin/new.exe\n", ""));
            break;
        }
        case 3:
            second.announced = 1'500'000'000;
            second.endless = true;
            break;
        case 4:
            // One byte short, with a Content-Length that matches the shorter body.
            second.body.chop(1);
            break;
        case 5:
            second.dripMs = 500;
            // 1500 bytes at one per 500 ms would take 750 s, so the check has to stop on the times
            // given here.
            check_->SetFetchTimes({5000, 2000, 1'000'000'000});
            break;
    }
    server_->Serve(files[1].urlPath, second);
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{Tip(kDownloadError)});
    // The first file downloads in full, yet ExpectNothingLeft shows it was dropped too.
    QCOMPARE(server_->Requests().contains(files[1].urlPath), fetched);
    QVERIFY(server_->BytesSent(files[1].urlPath) < kTakenAtMost);
    // Nothing unsigned is kept or handed over, the first file neither.
    ExpectNothingLeft();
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
    // Claims 2000 bytes, sends 1500, then closes.
    if (fault == 2) second.announced = files[1].body.size() + 500;
    server_->Serve(files[1].urlPath, second);

    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{message});
    ExpectNothingLeft();
}

void UpdateCheckTest::stagingFolderIsPrivateAndFollowsNoLink() {
    // Left by someone before the download: the staging folder is a link to a
    // folder elsewhere, holding a planted link of its own.
    const QString elsewhere = root_->filePath(QStringLiteral("elsewhere"));
    const QString victim = root_->filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/files")));
    QVERIFY(WriteFile(victim, "precious"));
    QVERIFY(QFile::link(victim, elsewhere + QStringLiteral("/files/tessaly.part")));
    // The staging folder itself is a link to elsewhere, where a part file already links to the
    // victim.
    QVERIFY(QFile::link(elsewhere, StagingDir()));

    const QList<ReleaseFile> files = TwoFiles();
    release_->Publish(*server_, files);
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::HandedOver);
    QCOMPARE(ReadFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(elsewhere + QStringLiteral("/files/tessaly.part")).isSymLink());
    // The check replaced the link with a folder of its own instead of writing through it.
    QVERIFY(!QFileInfo(StagingDir()).isSymLink());
    QCOMPARE(ReadFile(StagedDir() + QStringLiteral("/tessaly")), files[0].body);
    // Tidy what the test made outside the program folder.
    QVERIFY(QDir(elsewhere).removeRecursively());
    QVERIFY(QFile::remove(victim));
}

void UpdateCheckTest::linkPlantedWhileTheServerWaits() {
    QList<ReleaseFile> files = TwoFiles();
    release_->Publish(*server_, files);
    ServedFile held{files[0].body};
    // Only the head goes out, so the download has started and is waiting on the body.
    held.stallAfter = 0;
    server_->Serve(files[0].urlPath, held);
    const QString victim = root_->filePath(QStringLiteral("victim"));
    QVERIFY(WriteFile(victim, "precious"));

    RunCheck(Form::Reporting);
    // Waits until the file was requested, so the part file has been made.
    QTRY_VERIFY_WITH_TIMEOUT(server_->Requests().contains(files[0].urlPath), kWaitMs);
    // The part file exists already, made by the download, private.
    const QString part = StagedDir() + QStringLiteral("/tessaly.part");
    struct stat staging {};
    QCOMPARE(::lstat(QFile::encodeName(StagingDir()).constData(), &staging), 0);
    QCOMPARE(staging.st_mode & 07777, 0700u);
    QVERIFY(QFileInfo(part).isFile());
    // Swapped for a link to a file elsewhere while the server holds back.
    QVERIFY(QFile::remove(part));
    QVERIFY(QFile::link(victim, part));
    // The held body now arrives; writing it must not go through the link into the victim.
    server_->Release();
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{Tip(kDownloadError)});
    QCOMPARE(ReadFile(victim), QByteArray("precious"));
    ExpectNothingLeft();
    QVERIFY(QFile::remove(victim));
}

void UpdateCheckTest::interruptedHandOverIsLeftForTheHelper() {
    // A hand-over that tessaly-upgrade has not finished is its to finish.
    QVERIFY(QDir().mkpath(StagingDir()));
    // A journal in the staging folder marks a hand-over the helper left unfinished.
    QVERIFY(WriteFile(StagingDir() + QStringLiteral("/upgrade.journal"),
                      "tessaly-upgrade journal\nmove 1 tessaly\n"));
    release_->Publish(*server_, TwoFiles());
    RunCheck(Form::Reporting);
    QCOMPARE(WaitForWindow(), Outcome::Failed);
    QCOMPARE(desk_->said.mid(1), QStringList{Tip(kDownloadError)});
    QVERIFY(QFile::exists(StagingDir() + QStringLiteral("/upgrade.journal")));
    // Refused before the first file was asked for, and the journal is kept.
    QVERIFY(!server_->Requests().contains(QStringLiteral("/files/tessaly")));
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
    // Waits past the start delay to show that no file request follows the cancel.
    QTest::qWait(UpdateWindow::kStartDelayMs + 200);
    QCOMPARE(server_->Requests().size(), 3);

    // Headers in, no block yet: closes without a question.
    desk_->said.clear();
    // The same window object is reused: the second ended signal lands on the spy made for the
    // first run.
    RunCheck(Form::Reporting);
    QTRY_VERIFY_WITH_TIMEOUT(server_->Requests().contains(files[0].urlPath), kWaitMs);
    QTest::qWait(100);
    // Headers came but no block: closing asks nothing.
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
    // 1024 of 3000 bytes is 34.1 %, shown as 34 %.
    QTRY_COMPARE_WITH_TIMEOUT(percent->text(), QStringLiteral("34 %"), kWaitMs);  // 1024 of 3000
    QCOMPARE(window->findChild<QProgressBar*>(QStringLiteral("Gauge"))->value(), 1024);
    QSignalSpy ended(window, &UpdateWindow::ended);
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("CANCEL_BUTTON"));

    // The question's Cancel goes on downloading.
    desk_->said.clear();
    // Cancel in the question means going on with the download.
    desk_->answers = {false};
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(desk_->said, QStringList{QStringLiteral("? Tips: ") + kExitQuestion});
    QVERIFY(window->isVisible());
    QVERIFY(ended.isEmpty());

    // OK stops: nothing is kept, nothing is handed over.
    desk_->answers = {true};
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<Outcome>(), Outcome::Cancelled);
    QVERIFY(!window->isVisible());
    QCOMPARE(desk_->said.size(), 2);
    server_->Release();
    // The held bytes arrive after the cancel and bring no second ended signal.
    QTest::qWait(200);
    QCOMPARE(ended.size(), 1);
    ExpectNothingLeft();
}

void UpdateCheckTest::optionsCheckNowReports() {
    release_->PublishManifest(*server_, "2.6\nNothing new\n");
    OptionsWindow options(Settings(programDir_ + QStringLiteral("/Setup.ini"), programDir_));
    // The Options window runs its own check, so the hooks go onto that one.
    options.Updates().SetHooks(desk_->Hooks());
    options.show();
    auto* checkNow = options.findChild<QPushButton*>(QStringLiteral("Button_now"));
    QSignalSpy finished(&options.Updates(), &UpdateCheck::finished);

    QTest::mouseClick(checkNow, Qt::LeftButton);
    // The button stays disabled while its check runs.
    QVERIFY(!checkNow->isEnabled());
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(checkNow->isEnabled());
    QCOMPARE(desk_->said, QStringList{Tip(kNoUpdates)});

    // A quiet check reports too while the Options window shows.
    options.Updates().Start(Form::Quiet);
    QVERIFY(!checkNow->isEnabled());
    QVERIFY(finished.wait(kWaitMs));
    // The quiet check reported too, because the Options window was showing.
    QCOMPARE(desk_->said, QStringList({Tip(kNoUpdates), Tip(kNoUpdates)}));
    options.accept();
}

// QTEST_MAIN builds the QApplication that the windows, message boxes and override cursor need.
QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
