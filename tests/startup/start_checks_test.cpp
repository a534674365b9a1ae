// The required-files check over a scratch program folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/startup/StartChecks.h"

class StartChecksTest : public QObject {
    Q_OBJECT
  private slots:
    // Called without a list, MissingProgramFiles checks the required set, which here is
    // Data/oldfilm.dat, and reports each missing entry by its path relative to the folder.
    // StartCheckMessage turns any missing entry into the reinstall text.
    void reportsMissingOrEmptyFiles() {
        QTemporaryDir program;
        QVERIFY(program.isValid());
        const QString clip = program.filePath(QStringLiteral("Data/oldfilm.dat"));

        // Nothing there.
        QCOMPARE(MissingProgramFiles(program.path()), QStringList{"Data/oldfilm.dat"});
        QCOMPARE(StartCheckMessage(program.path()),
                 QStringLiteral("Can not find required files, please reinstall!"));

        // A folder of that name is no file; an empty file is a broken copy.
        QVERIFY(QDir(program.path()).mkpath(clip));
        QCOMPARE(MissingProgramFiles(program.path()).size(), 1);
        QVERIFY(QDir().rmdir(clip));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(MissingProgramFiles(program.path()).size(), 1);

        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("grain");
        file.close();
        // With five bytes written, nothing is reported, the message is empty and RunStartChecks
        // returns true.
        QVERIFY(MissingProgramFiles(program.path()).isEmpty());
        QVERIFY(StartCheckMessage(program.path()).isEmpty());
        QVERIFY(RunStartChecks(program.path()));
    }

    void listsEveryMissingFile() {
        QTemporaryDir program;
        QFile present(program.filePath(QStringLiteral("a.dat")));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.write("x");
        present.close();
        // With an explicit list, only the absent entries come back, in the order the list gives
        // them. Data/c.dat is missing because its folder does not exist either.
        QCOMPARE(MissingProgramFiles(program.path(), {"a.dat", "b.dat", "Data/c.dat"}),
                 (QStringList{"b.dat", "Data/c.dat"}));
    }

    // Given a bin folder, the data is also looked for under its sibling share/tessaly. The empty
    // Data folder alone still fails until the clip file has content.
    void findsTheDataOfAnInstalledPrefix() {
        // <prefix>/bin holds the programs, <prefix>/share/tessaly the data.
        QTemporaryDir prefix;
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/tessaly/Data"))));
        QCOMPARE(StartCheckMessage(bin),
                 QStringLiteral("Can not find required files, please reinstall!"));
        QFile clip(prefix.filePath(QStringLiteral("share/tessaly/Data/oldfilm.dat")));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write("grain");
        clip.close();
        QVERIFY(StartCheckMessage(bin).isEmpty());
    }

    // On failure, the message names the missing files joined by commas.
    void theBuiltProgramFolderIsComplete() {
        // The build copies the data files beside the programs.
        QVERIFY2(StartCheckMessage(QCoreApplication::applicationDirPath()).isEmpty(),
                 qPrintable(MissingProgramFiles(QCoreApplication::applicationDirPath()).join(',')));
    }
};

QTEST_MAIN(StartChecksTest)
#include "start_checks_test.moc"
