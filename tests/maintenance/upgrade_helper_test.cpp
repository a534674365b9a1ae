// tessaly-upgrade run for real on a program folder in a scratch directory:
// it waits for a stand-in program to end, checks the staged files against
// the signed list copied beside them, moves them into place and starts the
// program again; refuses paths outside the folder, files that are not the
// signed ones and any program but its own, puts everything back when a file
// cannot be moved, and, killed at any step, is finished or undone by its
// next run.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "TestRelease.h"
#include "maintenance/UpdateList.h"
#include "settings/Settings.h"

namespace {

const QString kProgram = QStringLiteral("tessaly");

bool WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A program folder with the stand-in program, the helper, two installed
// files, their staged replacements and a new file, and the signed list of
// the staged files copied beside them, as the program leaves it.
struct Installation {
    QTemporaryDir root;
    QString dir = root.filePath(QStringLiteral("prog"));
    TestRelease release;
    QList<ReleaseFile> files = {
        {{}, {}, QStringLiteral("data.txt"), "new data"},
        {{}, {}, QStringLiteral("bin/tool.txt"), "new tool"},
        {{}, {}, QStringLiteral("lib/extra.txt"), "new extra"},
    };

    Installation() {
        QDir().mkpath(dir);
        QFile::copy(QStringLiteral(STANDIN_PROGRAM), Path(kProgram));
        QFile::copy(QStringLiteral(UPGRADE_PROGRAM), Path(QStringLiteral("tessaly-upgrade")));
        Settings(Path("Setup.ini"), dir)
            .WriteText(QStringLiteral("UpdateKey"), release.PublicKeyBase64());
        WriteFile(Path("data.txt"), "old data");
        WriteFile(Path("bin/tool.txt"), "old tool");
        for (const ReleaseFile& file : files) WriteFile(Staged(file.installPath), file.body);
        Sign();
    }
    void Sign() {
        const QByteArray sums = TestRelease::DigestsFor("manifest", files);
        WriteFile(Path("update-staging/SHA256SUMS"), sums);
        WriteFile(Path("update-staging/SHA256SUMS.sig"), release.Sign(sums));
    }
    QString Path(const QString& relative) const { return dir + '/' + relative; }
    QString Staged(const QString& relative) const {
        return dir + "/update-staging/files/" + relative;
    }
    void List(const QStringList& paths, const QString& program = kProgram) const {
        QVERIFY(WriteUpdateList(Path("Update.dat"), {program, paths}));
    }
    QStringList AllStaged() const {
        QStringList staged;
        for (const ReleaseFile& file : files) staged << Staged(file.installPath);
        return staged;
    }
    // Runs the helper to its end; its exit code, -1 when it did not end.
    int RunHelper(QByteArray* errors = nullptr, const QStringList& under = {}) const {
        QProcess helper;
        if (under.isEmpty()) {
            helper.start(Path("tessaly-upgrade"), {});
        } else {
            // The leak checker traces the process itself, which a traced
            // process cannot allow.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                   QStringLiteral(":detect_leaks=0"));
            helper.setProcessEnvironment(environment);
            helper.start(under.first(), under.mid(1) + QStringList{Path("tessaly-upgrade")});
        }
        if (!helper.waitForFinished(40000)) return -1;
        if (errors) *errors = helper.readAllStandardError();
        // Ended by a signal: 128 and its number, as a shell tells it.
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode()
                                                           : 128 + helper.exitCode();
    }
    QStringList Log() const {
        return QString::fromUtf8(ReadFile(Path("standin.log"))).split('\n', Qt::SkipEmptyParts);
    }
    void ExpectOldFiles() const {
        QCOMPARE(ReadFile(Path("data.txt")), QByteArray("old data"));
        QCOMPARE(ReadFile(Path("bin/tool.txt")), QByteArray("old tool"));
        QVERIFY(!QFile::exists(Path("lib/extra.txt")));
        QCOMPARE(ReadFile(Staged("data.txt")), QByteArray("new data"));
    }
    void ExpectNewFilesOnly() const {
        QCOMPARE(ReadFile(Path("data.txt")), QByteArray("new data"));
        QCOMPARE(ReadFile(Path("bin/tool.txt")), QByteArray("new tool"));
        QCOMPARE(ReadFile(Path("lib/extra.txt")), QByteArray("new extra"));
        QVERIFY(!QFile::exists(Path("Update.dat")));
        QVERIFY(!QFileInfo::exists(Path("update-staging")));
        QVERIFY(!QFile::exists(Path("data.txt.upgrade-old")));
        QVERIFY(!QFile::exists(Path("bin/tool.txt.upgrade-old")));
    }
};

}  // namespace

class UpgradeHelperTest : public QObject {
    Q_OBJECT
  private slots:
    void replacesFilesAfterTheProgramEndsAndRestartsIt();
    void refusesPathsOutsideTheProgramFolder_data();
    void refusesPathsOutsideTheProgramFolder();
    void refusesFilesThatAreNotTheSignedOnes_data();
    void refusesFilesThatAreNotTheSignedOnes();
    void putsEverythingBackWhenAFileCannotMove();
    void killedAtAnyStepTheNextRunFinishesTheUpdate();
};

void UpgradeHelperTest::replacesFilesAfterTheProgramEndsAndRestartsIt() {
    Installation install;
    QProcess running;
    running.start(install.Path(kProgram), {QStringLiteral("--linger"), QStringLiteral("800")});
    QVERIFY(running.waitForStarted());
    QTRY_COMPARE(install.Log(), QStringList{QStringLiteral("start --linger 800")});
    install.List(install.AllStaged());

    QByteArray errors;
    QCOMPARE(install.RunHelper(&errors), 0);
    QVERIFY2(errors.isEmpty(), errors.constData());
    // The helper waited: the program saw the old file until it ended.
    QTRY_COMPARE_WITH_TIMEOUT(
        install.Log(),
        QStringList({QStringLiteral("start --linger 800"), QStringLiteral("saw old data"),
                     QStringLiteral("end"), QStringLiteral("start")}),
        10000);
    install.ExpectNewFilesOnly();
    QStringList entries =
        QDir(install.dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    QCOMPARE(entries, QStringList({QStringLiteral("Setup.ini"), QStringLiteral("bin"),
                                   QStringLiteral("data.txt"), QStringLiteral("lib"),
                                   QStringLiteral("standin.log"), QStringLiteral("tessaly"),
                                   QStringLiteral("tessaly-upgrade")}));
    running.waitForFinished();
}

void UpgradeHelperTest::refusesPathsOutsideTheProgramFolder_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("file outside") << 0;
    QTest::newRow("parent in the staged path") << 1;
    QTest::newRow("staged link to outside") << 2;
    QTest::newRow("target folder links outside") << 3;
    QTest::newRow("program name with a folder") << 4;
    QTest::newRow("staging folder links outside") << 5;
    QTest::newRow("another program of the folder") << 6;
    QTest::newRow("the copied list, not a staged file") << 7;
}

void UpgradeHelperTest::refusesPathsOutsideTheProgramFolder() {
    QFETCH(int, fault);
    Installation install;
    const QString outside = install.root.filePath(QStringLiteral("outside"));
    QVERIFY(WriteFile(outside + "/data.txt", "outside data"));
    QStringList listed = install.AllStaged();
    QString program = kProgram;
    switch (fault) {
        case 0:
            listed << outside + "/data.txt";
            break;
        case 1:
            listed << install.Staged("../../data.txt");
            break;
        case 2:
            QVERIFY(QFile::link(outside + "/data.txt", install.Staged("link.txt")));
            listed << install.Staged("link.txt");
            break;
        case 3:
            QVERIFY(QFile::link(outside, install.Path("lib")));
            break;
        case 4:
            program = QStringLiteral("../") + kProgram;
            break;
        case 5: {
            QVERIFY(QDir(install.Path("update-staging")).removeRecursively());
            QVERIFY(WriteFile(outside + "/files/bin/tool.txt", "new tool"));
            QVERIFY(QFile::link(outside, install.Path("update-staging")));
            listed = QStringList{install.Staged("bin/tool.txt")};
            break;
        }
        case 6:
            // Line 1 names a file the update itself put in the folder.
            program = QStringLiteral("data.txt");
            break;
        case 7:
            listed << install.Path("update-staging/SHA256SUMS");
            break;
    }
    install.List(listed, program);

    QByteArray errors;
    QVERIFY(install.RunHelper(&errors) > 0);
    QVERIFY(errors.contains("tessaly-upgrade:"));
    QCOMPARE(ReadFile(install.Path("data.txt")), QByteArray("old data"));
    QCOMPARE(ReadFile(install.Path("bin/tool.txt")), QByteArray("old tool"));
    QCOMPARE(ReadFile(outside + "/data.txt"), QByteArray("outside data"));
    QVERIFY(!QFile::exists(outside + "/extra.txt"));
    QVERIFY(QFile::exists(install.Path("Update.dat")));
    // The old program, and only it, is started again.
    QTRY_COMPARE(install.Log(), QStringList{QStringLiteral("start")});
}

void UpgradeHelperTest::refusesFilesThatAreNotTheSignedOnes_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("staged file changed, same size") << 0;
    QTest::newRow("staged file grown") << 1;
    QTest::newRow("copied list changed") << 2;
    QTest::newRow("no signature") << 3;
    QTest::newRow("signed by another key") << 4;
    QTest::newRow("staged file not listed") << 5;
}

void UpgradeHelperTest::refusesFilesThatAreNotTheSignedOnes() {
    QFETCH(int, fault);
    Installation install;
    const QStringList listed = install.AllStaged();
    switch (fault) {
        case 0:
            QVERIFY(WriteFile(install.Staged("bin/tool.txt"), "bad tool"));
            break;
        case 1:
            QVERIFY(WriteFile(install.Staged("bin/tool.txt"), "new tool, and more"));
            break;
        case 2: {
            QByteArray sums = ReadFile(install.Path("update-staging/SHA256SUMS"));
            QVERIFY(WriteFile(install.Path("update-staging/SHA256SUMS"),
                              sums.replace("# size 8", "# size 9")));
            break;
        }
        case 3:
            QVERIFY(QFile::remove(install.Path("update-staging/SHA256SUMS.sig")));
            break;
        case 4:
            Settings(install.Path("Setup.ini"), install.dir)
                .WriteText(QStringLiteral("UpdateKey"), TestRelease().PublicKeyBase64());
            break;
        case 5:
            install.files.removeLast();
            install.Sign();
            break;
    }
    install.List(listed);

    QByteArray errors;
    QCOMPARE(install.RunHelper(&errors), 1);
    QVERIFY2(errors.contains("nothing was replaced"), errors.constData());
    QCOMPARE(ReadFile(install.Path("data.txt")), QByteArray("old data"));
    QCOMPARE(ReadFile(install.Path("bin/tool.txt")), QByteArray("old tool"));
    QVERIFY(!QFile::exists(install.Path("lib/extra.txt")));
    QTRY_COMPARE(install.Log(), QStringList{QStringLiteral("start")});
}

void UpgradeHelperTest::putsEverythingBackWhenAFileCannotMove() {
    Installation install;
    // "sub" is a file, so "sub/late.txt" cannot be made after the first two
    // files have been moved.
    QVERIFY(WriteFile(install.Path("sub"), "a file"));
    install.files.append({{}, {}, QStringLiteral("sub/late.txt"), "late"});
    QVERIFY(WriteFile(install.Staged("sub/late.txt"), "late"));
    install.Sign();
    install.List({install.Staged("data.txt"), install.Staged("lib/extra.txt"),
                  install.Staged("sub/late.txt")});

    QByteArray errors;
    QCOMPARE(install.RunHelper(&errors), 3);
    QVERIFY(errors.contains("nothing was replaced"));
    install.ExpectOldFiles();
    QCOMPARE(ReadFile(install.Staged("lib/extra.txt")), QByteArray("new extra"));
    QVERIFY(!QFile::exists(install.Path("data.txt.upgrade-old")));
    QVERIFY(!QFile::exists(install.Path("update-staging/upgrade.journal")));
    QVERIFY(QFile::exists(install.Path("Update.dat")));
    QTRY_COMPARE(install.Log(), QStringList{QStringLiteral("start")});
}

void UpgradeHelperTest::killedAtAnyStepTheNextRunFinishesTheUpdate() {
    // A real SIGKILL at the n-th call of each kind that changes the folder,
    // by strace's fault injection; then the helper as the user would run it.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) QSKIP("no strace");
    if (QProcess::execute(strace, {QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                   QStringLiteral("true")}) != 0)
        QSKIP("strace cannot trace here");

    int kills = 0;
    for (const char* call : {"link", "rename", "unlink", "rmdir"}) {
        for (int n = 1;; ++n) {
            Installation install;
            install.List(install.AllStaged());
            const QString inject =
                QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(QLatin1String(call)).arg(n);
            const int killed = install.RunHelper(
                nullptr, {strace, QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-e"), inject});
            if (killed == 0) break;  // fewer such calls than n: ran to its end
            QCOMPARE(killed, 128 + 9);
            ++kills;
            const bool journal = QFile::exists(install.Path("update-staging/upgrade.journal"));
            if (!journal && !QFile::exists(install.Path("Update.dat"))) {
                // Stopped after the last record: every file is in place,
                // at most an empty staging folder is left.
                const QString staging = install.Path("update-staging");
                QVERIFY(!QFileInfo::exists(staging) || QDir(staging).isEmpty());
                QDir(staging).removeRecursively();
                install.ExpectNewFilesOnly();
                continue;
            }
            QByteArray errors;
            QCOMPARE(install.RunHelper(&errors), 0);
            if (journal) QVERIFY2(errors.contains("interrupted update"), errors.constData());
            install.ExpectNewFilesOnly();
            QTRY_COMPARE(install.Log(), QStringList{QStringLiteral("start")});
        }
    }
    // Every move, every backup and the journal's own writes were hit.
    QVERIFY(kills >= 10);
}

QTEST_MAIN(UpgradeHelperTest)
#include "upgrade_helper_test.moc"
