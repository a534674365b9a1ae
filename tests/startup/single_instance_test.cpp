// One instance per installation: within one process under test names, across
// real processes with the helper program, after a crash, and raising the
// window.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cstring>

#include "app/startup/SingleInstance.h"

namespace {

QString TestName(const char* tag) {
    return QStringLiteral("tessaly-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(tag);
}

// Leaves a socket file nobody listens on, as a crashed instance does.
bool MakeStaleSocket(const QString& serverName) {
    const QByteArray path = QDir(QDir::tempPath()).filePath(serverName).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(QString::fromLocal8Bit(path));
}

// Runs the helper program and waits until it holds the instance.
bool StartClaimed(QProcess& process) {
    process.start(QStringLiteral(TESSALY_INSTANCE_HELPER), {});
    if (!process.waitForStarted(10000)) return false;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(20000)) return false;
    }
    return process.readLine() == "claimed\n";
}

// A second start: returns its exit code, which must come without output.
int RunSecond(QByteArray* output) {
    QProcess second;
    second.start(QStringLiteral(TESSALY_INSTANCE_HELPER), {});
    if (!second.waitForFinished(20000)) return -1;
    *output = second.readAllStandardOutput();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private slots:
    void secondInstanceInTheProcessRaisesTheFirst() {
        SingleInstance first(TestName("a"));
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(first.Claim());
        QVERIFY(first.IsPrimary());

        SingleInstance second(TestName("a"));
        QVERIFY(!second.Claim());
        QVERIFY(!second.IsPrimary());
        QVERIFY(raised.wait(5000));
        QCOMPARE(raised.size(), 1);

        // Another installation (another name) runs alongside.
        SingleInstance other(TestName("b"));
        QVERIFY(other.Claim());

        // Anything but the request is ignored.
        QLocalSocket stranger;
        stranger.connectToServer(first.ServerName());
        QVERIFY(stranger.waitForConnected(2000));
        stranger.write("hello\n");
        QVERIFY(stranger.waitForBytesWritten(2000));
        QTest::qWait(200);
        QCOMPARE(raised.size(), 1);
    }

    void nameIsFreedWhenTheFirstEnds() {
        {
            SingleInstance first(TestName("c"));
            QVERIFY(first.Claim());
        }
        SingleInstance next(TestName("c"));
        QVERIFY(next.Claim());
    }

    void staleSocketIsRecovered() {
        const QString name = TestName("stale");
        QVERIFY(MakeStaleSocket(name));
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(first.Claim());
        // And it really listens now.
        SingleInstance second(name);
        QVERIFY(!second.Claim());
        QVERIFY(raised.wait(5000));
    }

    void serverNameFollowsTheInstallation() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("tessaly"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(program, link));

        const QString name = SingleInstance::ServerNameFor(program);
        QCOMPARE(SingleInstance::ServerNameFor(link), name);
        QVERIFY(name.contains(QString::number(::getuid())));
        QVERIFY(SingleInstance::ServerNameFor(dir.filePath(QStringLiteral("other"))) != name);
        QVERIFY(SingleInstance().ServerName().startsWith(QStringLiteral("tessaly-")));
    }

    void secondProcessRaisesTheFirstAndEndsSilently() {
        QProcess first;
        QVERIFY(StartClaimed(first));

        QByteArray output;
        QCOMPARE(RunSecond(&output), 1);
        QVERIFY(output.isEmpty());

        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(first.readAll(), QByteArray("raised\n"));
    }

    void startAfterACrashTakesOver() {
        QProcess crashed;
        QVERIFY(StartClaimed(crashed));
        crashed.kill();  // no clean-up: the socket file stays behind
        QVERIFY(crashed.waitForFinished(10000));

        QProcess next;
        QVERIFY(StartClaimed(next));
        QByteArray output;
        QCOMPARE(RunSecond(&output), 1);
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
    }

    void raiseWindowRestoresAndShows_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }
    void raiseWindowRestoresAndShows() {
        QFETCH(bool, minimised);
        QWidget window;
        window.resize(200, 100);
        if (minimised) {
            window.showMinimized();
            QVERIFY(window.isMinimized());
        }
        RaiseWindow(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        RaiseWindow(nullptr);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
