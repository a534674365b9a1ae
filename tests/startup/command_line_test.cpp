// The program's command line and what a later start hands the running one:
// options and paths as parsed, paths made absolute against the caller's
// folder, and the request's framing, every length of which comes from a
// peer and is checked.

#include <QtEndian>
#include <QtTest>

#include "app/startup/CommandLine.h"
#include "app/startup/InstanceRequest.h"
#include "settings/ProgramVersion.h"

namespace {

// Four big-endian bytes, the form the frame uses for every length; for example, 9 becomes 00 00 00
// 09.
QByteArray Count(quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// An open request built by hand: the frame's count, then its records.
QByteArray OpenFrame(const QList<QByteArray>& records, qint64 extraCount = 0) {
    // Each record is its 4-byte length followed by its bytes. The frame count is the body size
    // plus extraCount, so a positive extraCount announces more bytes than are present. "open\n"
    // plus the count makes 9 bytes before the body.
    QByteArray body;
    for (const QByteArray& record : records) body += Count(quint32(record.size())) + record;
    return "open\n" + Count(quint32(body.size() + extraCount)) + body;
}

}  // namespace

// Each private slot runs as a test, and a slot ending in _data supplies the rows for the slot of
// the same name.
class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    void optionsAndPaths_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("paths");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{"tessaly"} << int(A::Run) << QStringList{};
        QTest::newRow("files") << QStringList{"tessaly", "a.mp4", "sub/", "/t.tessaly.json"}
                               << int(A::Run) << QStringList{"a.mp4", "sub/", "/t.tessaly.json"};
        QTest::newRow("help") << QStringList{"tessaly", "--help"} << int(A::Help) << QStringList{};
        QTest::newRow("short help")
            << QStringList{"tessaly", "-h"} << int(A::Help) << QStringList{};
        QTest::newRow("version after a file")
            << QStringList{"tessaly", "a.mp4", "--version"} << int(A::Version) << QStringList{};
        // Help is chosen even when an unknown option comes first.
        QTest::newRow("help wins over a bad option")
            << QStringList{"tessaly", "--bogus", "--help"} << int(A::Help) << QStringList{};
        // An unknown option fails the whole line, and the file after it is not returned.
        QTest::newRow("unknown option")
            << QStringList{"tessaly", "--bogus", "a.mp4"} << int(A::Fail) << QStringList{};
        QTest::newRow("names after -- are files")
            << QStringList{"tessaly", "--", "--help", "-v.mp4"} << int(A::Run)
            << QStringList{"--help", "-v.mp4"};
    }
    void optionsAndPaths() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, paths);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.paths, paths);
        // Each action has its own text: usage for help, a single version line, a message naming
        // the bad option on failure, and nothing for a plain run.
        switch (line.action) {
            case CommandLine::Action::Help:
                QVERIFY(line.text.startsWith(QStringLiteral("Usage: tessaly ")));
                QVERIFY(line.text.contains(QStringLiteral("--version")));
                break;
            case CommandLine::Action::Version:
                QCOMPARE(line.text, QStringLiteral("tessaly %1\n").arg(kProgramVersion));
                break;
            case CommandLine::Action::Fail:
                QVERIFY2(line.text.contains(QStringLiteral("bogus")), qPrintable(line.text));
                break;
            case CommandLine::Action::Run:
                QVERIFY(line.text.isEmpty());
                break;
        }
    }

    // Six inputs give five results: the empty string is dropped, "." and ".." are resolved, and
    // the trailing slashes of "sub/" and "./" are removed.
    void pathsAreMadeAbsoluteAgainstTheCallersFolder() {
        QCOMPARE(AbsolutePaths(QStringLiteral("/home/u/videos"),
                               {"a.mp4", "../b.mp4", "/abs/./c.mp4", "", "sub/", "./"}),
                 (QStringList{"/home/u/videos/a.mp4", "/home/u/b.mp4", "/abs/c.mp4",
                              "/home/u/videos/sub", "/home/u/videos"}));
    }

    void requestsRoundTrip() {
        const QByteArray raise = EncodeInstanceRequest(QStringLiteral("/w"), {});
        // Without paths, only the six bytes of the raise line are sent.
        QCOMPARE(raise, QByteArray("raise\n"));
        QCOMPARE(InstanceRequestLength(raise), raise.size());
        const auto raised = DecodeInstanceRequest(raise);
        QVERIFY(raised && !raised->open);

        // Names in any script, with spaces and newlines, and a leading dash.
        const QStringList paths{"clip 1.mp4", "/abs/Ünïcode 影片.mkv", "-dash\nline.avi",
                                "../up/t.tessaly.json"};
        const QByteArray open = EncodeInstanceRequest(QStringLiteral("/work/here"), paths);
        // The first 9 bytes, the open line plus its count, are enough to know the whole length.
        QCOMPARE(InstanceRequestLength(open.first(9)), open.size());
        const auto opened = DecodeInstanceRequest(open);
        QVERIFY(opened && opened->open);
        // Relative names are resolved against the working folder sent in the request, while
        // newlines and a leading dash pass through unchanged.
        QCOMPARE(opened->paths,
                 (QStringList{"/work/here/clip 1.mp4", "/abs/Ünïcode 影片.mkv",
                              "/work/here/-dash\nline.avi", "/work/up/t.tessaly.json"}));

        // Past the ceiling nothing is encoded: the caller only raises.
        const QStringList many(1024, QString(20 * 1024, u'x'));
        QVERIFY(EncodeInstanceRequest(QStringLiteral("/w"), many).isEmpty());
    }

    // Whether the first bytes can tell the request's length yet.
    void lengthFromTheFirstBytes_data() {
        // 0 means more bytes are needed, a positive value is the full length, and -1 means refuse.
        // Extra bytes after "raise\n" are not counted, a count above kMaxOpenFrame is refused
        // before any body arrives, and the command word is matched case-sensitively.
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<qint64>("length");
        QTest::newRow("nothing yet") << QByteArray() << qint64(0);
        QTest::newRow("part of raise") << QByteArray("rai") << qint64(0);
        QTest::newRow("raise and more") << QByteArray("raise\nxyz") << qint64(6);
        QTest::newRow("open line only") << QByteArray("open\n") << qint64(0);
        QTest::newRow("count cut") << QByteArray("open\n\0\0", 7) << qint64(0);
        QTest::newRow("empty frame") << OpenFrame({}) << qint64(9);
        QTest::newRow("at the ceiling")
            << ("open\n" + Count(quint32(kMaxOpenFrame))) << qint64(9 + kMaxOpenFrame);
        QTest::newRow("above the ceiling")
            << ("open\n" + Count(quint32(kMaxOpenFrame + 1))) << qint64(-1);
        QTest::newRow("count of 4 GiB") << ("open\n" + Count(0xffffffffu)) << qint64(-1);
        QTest::newRow("another word") << QByteArray("hello\n") << qint64(-1);
        QTest::newRow("raise in capitals") << QByteArray("RAISE\n") << qint64(-1);
    }
    void lengthFromTheFirstBytes() {
        QFETCH(QByteArray, received);
        QFETCH(qint64, length);
        QCOMPARE(InstanceRequestLength(received), length);
    }

    void malformedRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("request");
        // The first record must be an absolute working folder followed by at least one path, and
        // no path may be empty or contain a NUL.
        QTest::newRow("no paths") << OpenFrame({"/w"});
        QTest::newRow("relative working folder") << OpenFrame({"w", "a.mp4"});
        QTest::newRow("empty path") << OpenFrame({"/w", ""});
        QTest::newRow("NUL in a path") << OpenFrame({"/w", QByteArray("a\0b.mp4", 7)});
        QByteArray overrun = OpenFrame({"/w", "a.mp4"});
        // Offset 9 skips the frame header, 4 + 2 skip the "/w" record, and 3 is the low byte of
        // the path's count, so the record now claims 100 bytes where 5 remain.
        overrun[9 + 4 + 2 + 3] = 100;  // the path's record claims more than the frame holds
        QTest::newRow("record past the frame") << overrun;
        // The frame counts the two trailing NUL bytes, which leaves a 2-byte partial record count
        // inside the frame.
        QTest::newRow("count cut inside the frame") << (OpenFrame({"/w", "a.mp4"}, 2) + "\0\0");
        QTest::newRow("frame shorter than announced") << OpenFrame({"/w", "a.mp4"}, 5);
        // The decoder accepts only input exactly as long as the frame.
        QTest::newRow("bytes after the frame") << (OpenFrame({"/w", "a.mp4"}) + "x");
        QTest::newRow("raise with more") << QByteArray("raise\nx");
    }
    void malformedRequestsAreRefused() {
        QFETCH(QByteArray, request);
        QVERIFY(!DecodeInstanceRequest(request));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
