/*
 * Tests how PerformAfterDone maps a stored choice number to calls on an after-done interface. It
 * then tests DesktopAfterDone against a dbus-daemon started for each test, where QObjects in this
 * file export slots that stand in for the file manager and logind. A recording launcher replaces
 * process start, and a file URL handler catches what QDesktopServices would open. Each test can
 * therefore see which route was taken: a D-Bus call, a folder open, a systemctl command line, or
 * the openFailed signal.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "conversion/AfterDone.h"
#include "run_test_support.h"

// The after-done choices, and the desktop implementation talking to a
// private D-Bus daemon on which the tests play file manager and logind. The
// real session and system buses are never used, so no file manager opens and
// the machine is never powered off.

TEST(AfterDone, EachChoiceAsksForItsAction) {
    // The converted file is created so that it exists. The gone file never is, so OpenDestination
    // has to fall back to the stored output folder.
    QTemporaryDir dir;
    const QString converted = dir.filePath("clip_(new).avi");
    QFile(converted).open(QIODevice::WriteOnly);
    const QString gone = dir.filePath("gone_(new).avi");
    const QString outputDir = "/videos/OutputVideo";

    // calls is the exact, ordered list RecordingAfterDone should hold for one choice. For
    // ExitAndOpenDestination the file is selected before the exit.
    struct Case {
        AfterDoneChoice choice;
        QString lastOutputFile;
        QStringList calls;
    };
    const Case cases[] = {
        {AfterDoneChoice::NoAction, converted, {}},
        {AfterDoneChoice::Exit, converted, {"exit"}},
        {AfterDoneChoice::OpenDestination, converted, {"select " + converted}},
        // A last file that no longer exists, or none at all: the stored folder.
        {AfterDoneChoice::OpenDestination, gone, {"open " + outputDir}},
        {AfterDoneChoice::OpenDestination, "", {"open " + outputDir}},
        {AfterDoneChoice::ExitAndOpenDestination, converted, {"select " + converted, "exit"}},
        {AfterDoneChoice::Restart, converted, {"restart"}},
        {AfterDoneChoice::ShutDown, converted, {"shut down"}},
    };
    for (const Case& c : cases) {
        RecordingAfterDone actions;
        PerformAfterDone(static_cast<int>(c.choice), c.lastOutputFile, outputDir, actions);
        EXPECT_EQ(actions.calls, c.calls)
            << static_cast<int>(c.choice) << " " << c.lastOutputFile.toStdString();
    }
    // The numbers 6 and -1 are expected to fall outside the choices and record nothing at all.
    RecordingAfterDone actions;
    PerformAfterDone(6, converted, outputDir, actions);
    PerformAfterDone(-1, converted, outputDir, actions);
    EXPECT_TRUE(actions.calls.isEmpty());
}

namespace {

// Plays org.freedesktop.FileManager1.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    QStringList shown;

  public slots:
    // Exported as a D-Bus method through ExportAllSlots. Every URI of a call is kept, so the test
    // can compare the whole list.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Plays org.freedesktop.login1.Manager, recording "PowerOff false" and the like.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    QStringList calls;

  public slots:
    // Recording the bool through arg gives its integer form, so a non-interactive request reads
    // "PowerOff 0".
    void PowerOff(bool interactive) { calls << QString("PowerOff %1").arg(interactive); }
    void Reboot(bool interactive) { calls << QString("Reboot %1").arg(interactive); }
};

// Catches what the desktop would open with its default handler.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QStringList opened;

  public slots:
    // SetUp registers this slot as the file-scheme handler, so opening a local folder lands here
    // instead of launching anything. It stores the local path, not the URL.
    void Open(const QUrl& url) { opened << url.toLocalFile(); }
};

// A D-Bus daemon of the test's own, with no service activation (nothing
// real can start on it), and a connection playing the services.
class PrivateBus : public ::testing::Test {
  protected:
    // Writes a session-type bus config that listens on a socket in the temp directory with a
    // policy allowing everything, so the services connection can own well-known names.
    // --print-address=1 makes the daemon print its address as the first stdout line. If no
    // dbus-daemon can start, the test is skipped rather than failed.
    void SetUp() override {
        const QString config = dir_.filePath("bus.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" +
            QDir::tempPath().toUtf8() + R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        file.close();
        daemon_.start("dbus-daemon",
                      {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon_.waitForStarted(5000)) GTEST_SKIP() << "no dbus-daemon on this machine";
        ASSERT_TRUE(WaitFor([&] { return daemon_.canReadLine(); }, 5000))
            << daemon_.readAllStandardError().toStdString();
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // Qt keys connections by name and hands back an existing one for a repeated name, hence
        // the counter suffix.
        services_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, "services-" + Unique()));
        ASSERT_TRUE(services_->isConnected()) << services_->lastError().message().toStdString();

        // Unset again in TearDown, so file URLs opened by later tests do not reach a recorder that
        // has been destroyed.
        QDesktopServices::setUrlHandler("file", &urls_, "Open");
    }

    void TearDown() override {
        QDesktopServices::unsetUrlHandler("file");
        if (services_) QDBusConnection::disconnectFromBus(services_->name());
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    // A fresh name each time gives a distinct connection for every argument instead of one shared
    // one.
    QDBusConnection Client() {
        return QDBusConnection::connectToBus(address_, "client-" + Unique());
    }

    template <class Service>
    void Offer(const QString& name, const QString& path, Service& service) {
        // Claiming the name and exporting every slot must both succeed, or callers cannot reach
        // the fake.
        ASSERT_TRUE(services_->registerService(name));
        ASSERT_TRUE(services_->registerObject(path, &service, QDBusConnection::ExportAllSlots));
    }

    // counter_ is shared by all fixture instances, so names stay unique across every test in the
    // process.
    static QString Unique() { return QString::number(++counter_); }

    // Never starts anything: records the command line.
    CommandLauncher Recorder() {
        // Returning true reports the launch as successful, so DesktopAfterDone takes no further
        // fallback.
        return [this](const QString& program, const QStringList& arguments) {
            launched << (QStringList{program} + arguments).join(' ');
            return true;
        };
    }

    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> services_;
    UrlRecorder urls_;
    QStringList launched;
    static inline int counter_ = 0;
};

}  // namespace

TEST_F(PrivateBus, FileBrowserSelectsTheFileOverDBus) {
    FakeFileManager manager;
    Offer("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", manager);
    DesktopAfterDone desktop(Client(), Client(), Recorder());

    const QString file = dir_.filePath("my clip_(new).avi");
    desktop.OpenFolderSelecting(file);
    ASSERT_TRUE(WaitFor([&] { return !manager.shown.isEmpty(); }));
    // The fully encoded file URL is expected, so the space in the name travels as %20.
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(manager.shown.front().contains("my%20clip_(new).avi"));
    // A predicate that never holds makes this a 200 ms pause. Any stray fallback has that long to
    // reach the URL handler before the check.
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(urls_.opened.isEmpty());
}

TEST_F(PrivateBus, WithoutAFileManagerTheFolderOpens) {
    DesktopAfterDone desktop(Client(), Client(), Recorder());
    // Nothing owns FileManager1 on this bus, so the call fails asynchronously and the containing
    // folder is opened instead, hence the wait.
    desktop.OpenFolderSelecting(dir_.filePath("clip_(new).avi"));
    ASSERT_TRUE(WaitFor([&] { return !urls_.opened.isEmpty(); }));
    EXPECT_EQ(urls_.opened, QStringList{dir_.path()});

    // Without any session bus at all, at once.
    urls_.opened.clear();
    // These connections are never connected, so the fallback happens synchronously and no wait is
    // needed.
    DesktopAfterDone noBus(QDBusConnection("not connected"), QDBusConnection("not connected"),
                           Recorder());
    noBus.OpenFolderSelecting(dir_.filePath("clip_(new).avi"));
    EXPECT_EQ(urls_.opened, QStringList{dir_.path()});
    noBus.OpenFolder("/videos/OutputVideo");
    EXPECT_EQ(urls_.opened.back(), "/videos/OutputVideo");
}

TEST_F(PrivateBus, AFolderNoFileManagerOpensIsReported) {
    DesktopAfterDone desktop(Client(), Client(), Recorder());
    // An opener returning false stands for a desktop where nothing opens folders; each such folder
    // goes out through openFailed.
    desktop.SetFolderOpener([](const QString&) { return false; });
    QStringList failed;
    QObject::connect(&desktop, &DesktopAfterDone::openFailed,
                     [&](const QString& folder) { failed << folder; });
    desktop.OpenFolder("/videos/OutputVideo");
    EXPECT_EQ(failed, QStringList{"/videos/OutputVideo"});
    // Neither the file browser over D-Bus nor the folder: the folder is named.
    desktop.OpenFolderSelecting(dir_.filePath("clip_(new).avi"));
    // The failed D-Bus attempt reports later, naming the containing folder rather than the file.
    ASSERT_TRUE(WaitFor([&] { return failed.size() == 2; }));
    EXPECT_EQ(failed.back(), dir_.path());
    EXPECT_TRUE(urls_.opened.isEmpty());
}

TEST_F(PrivateBus, PowerGoesThroughLogindWithoutQuestions) {
    FakeLogind logind;
    Offer("org.freedesktop.login1", "/org/freedesktop/login1", logind);
    DesktopAfterDone desktop(Client(), Client(), Recorder());
    desktop.ShutDown();
    desktop.Restart();
    ASSERT_TRUE(WaitFor([&] { return logind.calls.size() == 2; }));
    // Both requests pass interactive as false. The launcher stays unused while logind answers.
    EXPECT_EQ(logind.calls, QStringList({"PowerOff 0", "Reboot 0"}));
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(PrivateBus, WithoutLogindSystemctlIsStartedWithFixedArguments) {
    DesktopAfterDone desktop(Client(), Client(), Recorder());
    desktop.ShutDown();
    // With no logind on the bus, each request falls back to systemctl. Waiting for the first
    // before sending the second fixes the recorded order.
    ASSERT_TRUE(WaitFor([&] { return launched.size() == 1; }));
    desktop.Restart();
    ASSERT_TRUE(WaitFor([&] { return launched.size() == 2; }));
    EXPECT_EQ(launched, QStringList({"systemctl poweroff", "systemctl reboot"}));
}

// The real opener on a desktop with no file manager and no launcher (no
// xdg-open on an empty PATH, no session bus): the folder is reported.
TEST(DesktopAfterDone, WithoutAnyLauncherTheFolderIsReported) {
    // Puts PATH back on scope exit, including when an assertion returns early.
    struct RestorePath {
        QByteArray value;
        ~RestorePath() { qputenv("PATH", value); }
    } restore{qgetenv("PATH")};
    // An empty PATH leaves no xdg-open to find.
    qputenv("PATH", "");
    QTemporaryDir dir;
    DesktopAfterDone desktop(QDBusConnection("not connected"), QDBusConnection("not connected"),
                             [](const QString&, const QStringList&) { return true; });
    QStringList failed;
    QObject::connect(&desktop, &DesktopAfterDone::openFailed,
                     [&](const QString& folder) { failed << folder; });
    desktop.OpenFolder(dir.path());
    desktop.OpenFolderSelecting(dir.filePath("clip_(new).avi"));
    // With no connected bus, both failures are reported at once. The second names the folder that
    // holds the file.
    EXPECT_EQ(failed, QStringList({dir.path(), dir.path()}));
}

TEST(DesktopAfterDone, ExitIsAskedForAfterTheDelay) {
    DesktopAfterDone desktop(QDBusConnection("not connected"), QDBusConnection("not connected"),
                             [](const QString&, const QStringList&) { return true; });
    int asked = 0;
    QObject::connect(&desktop, &DesktopAfterDone::exitRequested, [&] { ++asked; });
    QElapsedTimer clock;
    clock.start();
    desktop.ExitProgram();
    // ExitProgram only schedules the signal; nothing has fired on return.
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(WaitFor([&] { return asked == 1; }, 10000));
    // 50 ms of slack allows for timer granularity.
    EXPECT_GE(clock.elapsed(), DesktopAfterDone::kExitDelayMs - 50);
}

#include "after_done_test.moc"
