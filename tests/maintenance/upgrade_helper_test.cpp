// tessaly-upgrade run for real on a program folder in a scratch directory:
// it waits for a stand-in program to end, moves the staged files into
// place, starts the program again; refuses paths outside the folder and
// puts everything back when a file cannot be moved.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "maintenance/UpdateList.h"

namespace {

const QString kProgram = QStringLiteral("tessaly-standin");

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
// files and their staged replacements.
struct Installation {
    QTemporaryDir root;
    QString dir = root.filePath(QStringLiteral("prog"));

    Installation() {
        QDir().mkpath(dir);
        QFile::copy(QStringLiteral(STANDIN_PROGRAM), Path(kProgram));
        QFile::copy(QStringLiteral(UPGRADE_PROGRAM), Path(QStringLiteral("tessaly-upgrade")));
        WriteFile(Path("data.txt"), "old data");
        WriteFile(Path("bin/tool.txt"), "old tool");
        WriteFile(Staged("data.txt"), "new data");
        WriteFile(Staged("bin/tool.txt"), "new tool");
        WriteFile(Staged("lib/extra.txt"), "new extra");
    }
    QString Path(const QString& relative) const { return dir + '/' + relative; }
    QString Staged(const QString& relative) const { return dir + "/update-staging/" + relative; }
    void List(const QStringList& paths, const QString& program = kProgram) const {
        QVERIFY(WriteUpdateList(Path("Update.dat"), {program, paths}));
    }
    QStringList AllStaged() const {
        return {Staged("data.txt"), Staged("bin/tool.txt"), Staged("lib/extra.txt")};
    }
    // Runs the helper to its end; its exit code, -1 when it did not end.
    int RunHelper(QByteArray* errors = nullptr) const {
        QProcess helper;
        helper.start(Path("tessaly-upgrade"), {});
        if (!helper.waitForFinished(40000)) return -1;
        if (errors) *errors = helper.readAllStandardError();
        return helper.exitCode();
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
};

}  // namespace

class UpgradeHelperTest : public QObject {
    Q_OBJECT
  private slots:
    void replacesFilesAfterTheProgramEndsAndRestartsIt();
    void refusesPathsOutsideTheProgramFolder_data();
    void refusesPathsOutsideTheProgramFolder();
    void putsEverythingBackWhenAFileCannotMove();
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
    QCOMPARE(ReadFile(install.Path("data.txt")), QByteArray("new data"));
    QCOMPARE(ReadFile(install.Path("bin/tool.txt")), QByteArray("new tool"));
    QCOMPARE(ReadFile(install.Path("lib/extra.txt")), QByteArray("new extra"));
    QVERIFY(!QFile::exists(install.Path("Update.dat")));
    QVERIFY(!QFile::exists(install.Path("update-staging")));
    QCOMPARE(QDir(install.dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({QStringLiteral("bin"), QStringLiteral("data.txt"), QStringLiteral("lib"),
                          QStringLiteral("standin.log"), QStringLiteral("tessaly-standin"),
                          QStringLiteral("tessaly-upgrade")}));
    QVERIFY(!QFile::exists(install.Path("bin/tool.txt.upgrade-old")));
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
            listed << install.Staged("../data.txt");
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
            QVERIFY(WriteFile(outside + "/bin/tool.txt", "outside tool"));
            QVERIFY(QFile::link(outside, install.Path("update-staging")));
            listed = QStringList{install.Staged("bin/tool.txt")};
            break;
        }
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
}

void UpgradeHelperTest::putsEverythingBackWhenAFileCannotMove() {
    Installation install;
    // "sub" is a file, so "sub/late.txt" cannot be made after the first two
    // files have been moved.
    QVERIFY(WriteFile(install.Path("sub"), "a file"));
    QVERIFY(WriteFile(install.Staged("sub/late.txt"), "late"));
    install.List({install.Staged("data.txt"), install.Staged("lib/extra.txt"),
                  install.Staged("sub/late.txt")});

    QByteArray errors;
    QCOMPARE(install.RunHelper(&errors), 3);
    QVERIFY(errors.contains("nothing was replaced"));
    install.ExpectOldFiles();
    QCOMPARE(ReadFile(install.Staged("lib/extra.txt")), QByteArray("new extra"));
    QVERIFY(!QFile::exists(install.Path("data.txt.upgrade-old")));
    QVERIFY(QFile::exists(install.Path("Update.dat")));
}

QTEST_MAIN(UpgradeHelperTest)
#include "upgrade_helper_test.moc"
