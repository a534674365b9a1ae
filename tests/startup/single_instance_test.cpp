// One instance per installation: within one process under test names, across
// real processes with the helper program, after a crash, in a runtime folder
// of the user's own, never stopped by another user's socket, handing a later
// start's files over, and raising the window.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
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
bool MakeStaleSocket(const QString& socketPath) {
    const QByteArray path = socketPath.toLocal8Bit();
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

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets environment variables for one test and puts them back after it.
class ScopedEnvironment {
  public:
    void Set(const char* name, const QByteArray& value) {
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value, set] : saved_) {
            if (set) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        }
    }

  private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> saved_;
};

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

    void laterStartHandsItsFilesOver() {
        SingleInstance first(TestName("files"));
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QSignalSpy opened(&first, &SingleInstance::openRequested);
        QVERIFY(first.Claim());

        // Relative paths are the later start's, resolved in its folder.
        SingleInstance second(TestName("files"));
        QVERIFY(!second.Claim(QStringLiteral("/data/later"), {"a.mp4", "/x/t.tessaly.json"}));
        QVERIFY(opened.wait(5000));
        QCOMPARE(raised.size(), 1);
        QCOMPARE(opened.takeFirst().at(0).toStringList(),
                 (QStringList{"/data/later/a.mp4", "/x/t.tessaly.json"}));

        // A long command line from another process arrives whole, however
        // the socket splits it.
        QStringList many{TestName("files")};
        for (int i = 0; i < 3000; ++i)
            many << QStringLiteral("folder/%1/").arg(i) + QString(200, u'v') + ".mp4";
        QProcess third;
        third.setWorkingDirectory(QStringLiteral("/"));
        third.start(QStringLiteral(TESSALY_INSTANCE_HELPER), many);
        QVERIFY(opened.wait(20000));
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 1);
        const QStringList got = opened.takeFirst().at(0).toStringList();
        QCOMPARE(got.size(), 3000);
        QCOMPARE(got.last(), "/" + many.last());

        // A peer announcing a frame past the ceiling is cut off before it is
        // buffered; one that sends a bad frame gets nothing done.
        QLocalSocket greedy;
        greedy.connectToServer(first.ServerName());
        QVERIFY(greedy.waitForConnected(2000));
        greedy.write(QByteArray("open\n\x7f\xff\xff\xff", 9));
        QVERIFY(greedy.waitForBytesWritten(2000));
        QTRY_COMPARE_WITH_TIMEOUT(greedy.state(), QLocalSocket::UnconnectedState, 5000);
        QLocalSocket garbled;
        garbled.connectToServer(first.ServerName());
        QVERIFY(garbled.waitForConnected(2000));
        // The frame holds 5 bytes, its record claims 9.
        garbled.write(QByteArray("open\n\0\0\0\x05\0\0\0\x09/", 14));
        QVERIFY(garbled.waitForBytesWritten(2000));
        QTRY_COMPARE_WITH_TIMEOUT(garbled.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(raised.size(), 2);
        QVERIFY(opened.isEmpty());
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
        QVERIFY(MakeStaleSocket(SingleInstance(name).ServerName()));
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
        // In the user's private runtime folder.
        const QFileInfo socket(SingleInstance().ServerName());
        QVERIFY(socket.fileName().startsWith(QStringLiteral("tessaly-")));
        QCOMPARE(socket.path(), SingleInstance::RuntimeFolder());
        QCOMPARE(ModeOf(socket.path()) & 077, 0u);
    }

    void runtimeFolderIsTheUsersOwn() {
        QTemporaryDir dir;
        ScopedEnvironment environment;
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(temp));
        environment.Set("TMPDIR", QFile::encodeName(temp));
        environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString own = temp + QStringLiteral("/tessaly-") + QString::number(::getuid());

        // Open to others: not used; the private folder in the temporary one is.
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0755) == 0);
        QCOMPARE(SingleInstance::RuntimeFolder(), own);
        QCOMPARE(ModeOf(own), 0700u);
        QVERIFY(QDir(own).removeRecursively());

        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        QCOMPARE(SingleInstance::RuntimeFolder(), runtime);

        // Someone made the fallback first, open to all: no guard, but a start.
        environment.Set("XDG_RUNTIME_DIR", "");
        QVERIFY(QDir().mkpath(own));
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
        QCOMPARE(SingleInstance::RuntimeFolder(), QString());
        SingleInstance unguarded(TestName("unguarded"));
        QVERIFY(unguarded.ServerName().isEmpty());
        QVERIFY(unguarded.Claim());
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
        // A symbolic link to a private folder is not the folder itself.
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QFile::link(runtime, own));
        QCOMPARE(SingleInstance::RuntimeFolder(), QString());
        if (::getuid() == 0) {
            // Made first by another user.
            QVERIFY(QFile::remove(own));
            QVERIFY(QDir().mkpath(own));
            QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
            QVERIFY(::chown(QFile::encodeName(own).constData(), 4242, 4242) == 0);
            QCOMPARE(SingleInstance::RuntimeFolder(), QString());
        }
    }

    void peerCredentialsAreChecked() {
        QLocalServer server;
        QVERIFY(server.listen(TestName("peer")));
        QLocalSocket client;
        client.connectToServer(server.fullServerName());
        QVERIFY(client.waitForConnected(2000));
        QVERIFY(SingleInstance::PeerIsUser(client.socketDescriptor(), ::getuid()));
        QVERIFY(!SingleInstance::PeerIsUser(client.socketDescriptor(), ::getuid() + 1));
        QVERIFY(!SingleInstance::PeerIsUser(-1, ::getuid()));
    }

    void anotherUsersSocketNeverStopsTheStart() {
        // The listener runs as a user other than the one this start expects:
        // it is not the running instance, is not asked anything, and the
        // start goes on and takes the name.
        SingleInstance squatter(TestName("squat"));
        QSignalSpy asked(&squatter, &SingleInstance::raiseRequested);
        QVERIFY(squatter.Claim());
        SingleInstance start(TestName("squat"), ::getuid() + 1);
        QVERIFY(start.Claim());
        QVERIFY(start.IsPrimary());
        QTest::qWait(200);
        QVERIFY(asked.isEmpty());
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
