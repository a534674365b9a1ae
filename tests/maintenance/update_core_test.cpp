// The widget-free pieces of the update: reading the manifest, where a file
// may go, the signed digest list with its dates and sizes, the staging
// folder and Update.dat.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <sodium.h>

#include "maintenance/DigestList.h"
#include "maintenance/InstallPath.h"
#include "maintenance/Manifest.h"
#include "maintenance/ReleaseTrust.h"
#include "maintenance/StagingArea.h"
#include "maintenance/UpdateList.h"

namespace {

// Each case pairs raw manifest text with the parts ParseManifest should return. Where a part is
// malformed, only that part drops to its default and the rest still parses. For example, "2,7"
// reads as version 0.0 because a comma is not taken as a decimal point, yet the message and the
// empty file list are still read after it.
TEST(Manifest, ReadsEveryPartAsWritten) {
    struct Case {
        const char* name;
        QByteArray text;
        double version;
        bool hasDownload;
        QString message;
        bool hasLink;
        QString link;
        QStringList addresses;  // with their destinations below
        QStringList destinations;
    };
    // In the "link part" case the expected message ends in two line feeds, so the link line leaves
    // a blank line in the message. Without <end>, a trailing address with no destination line is
    // dropped, while a final destination with no line feed is kept. Lines after <end> are ignored.
    const Case cases[] = {
        {"two pairs",
         "2.7\nNews line\n<download>http://h/a\n%APPDIR%\nhttp://h/b\n%APPDIR%\\bin\n<end>\n",
         2.7,
         true,
         "News line\n",
         false,
         "",
         {"http://h/a", "http://h/b"},
         {"%APPDIR%", "%APPDIR%\\bin"}},
        {"link part",
         "2.8\nSee the site\n<link>https://h/page\n<download>http://h/a\nx\n<end>\n",
         2.8,
         true,
         "See the site\n\n",
         true,
         "https://h/page",
         {"http://h/a"},
         {"x"}},
        {"no <end>: incomplete last pair left out",
         "2.7\nN\n<download>http://h/a\nd1\nhttp://h/b\n",
         2.7,
         true,
         "N\n",
         false,
         "",
         {"http://h/a"},
         {"d1"}},
        {"no <end>, no final line feed",
         "2.7\nN\n<download>http://h/a\nd1",
         2.7,
         true,
         "N\n",
         false,
         "",
         {"http://h/a"},
         {"d1"}},
        {"lines after <end> ignored",
         "2.7\nN\n<download>http://h/a\nd1\n<end>\nhttp://h/c\nd2\n",
         2.7,
         true,
         "N\n",
         false,
         "",
         {"http://h/a"},
         {"d1"}},
        {"no <download>", "3.0\nJust news\n", 3.0, false, "", false, "", {}, {}},
        {"version line only", "2.9", 2.9, false, "", false, "", {}, {}},
        {"version not a number", "2,7\nN\n<download><end>\n", 0.0, true, "N\n", false, "", {}, {}},
        {"blanks around the version",
         " 2.75 \nN\n<download><end>\n",
         2.75,
         true,
         "N\n",
         false,
         "",
         {},
         {}},
        {"infinity is no version", "inf\n", 0.0, false, "", false, "", {}, {}},
        {"empty text", "", 0.0, false, "", false, "", {}, {}},
    };
    // SCOPED_TRACE puts the case name on every failure inside the loop, so one table can cover
    // many inputs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Manifest m = ParseManifest(c.text);
        EXPECT_DOUBLE_EQ(m.version, c.version);
        EXPECT_EQ(m.hasDownload, c.hasDownload);
        EXPECT_EQ(m.message, c.message);
        EXPECT_EQ(m.hasLink, c.hasLink);
        EXPECT_EQ(m.link, c.link);
        // Addresses and destinations are gathered into two lists so that both the order of the
        // pairs and the pairing itself are compared.
        QStringList addresses, destinations;
        for (const ManifestEntry& e : m.files) {
            addresses << e.address;
            destinations << e.destination;
        }
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(destinations, c.destinations);
    }
}

// ManifestProblem returns an empty string for a usable manifest. A link must be an https address
// and must not be empty. At least one download pair is needed, and each address must be an http
// address. Here ftp, file and bare relative addresses all stop the check.
TEST(Manifest, ProblemsThatStopTheCheck) {
    const struct {
        QByteArray text;
        bool usable;
    } cases[] = {
        {"2.7\nN\n<download>http://h/a\nd\n<end>\n", true},
        {"2.7\nN\n<link>https://h/page\n<download>\n<end>\n", true},
        {"2.7\nN\n<link>file:///etc/passwd\n<download>\n<end>\n", false},
        {"2.7\nN<link>\n<download>\n<end>\n", false},  // empty link
        {"2.7\nN\n<download><end>\n", false},          // nothing to download
        {"2.7\nN\n<download>\n<end>\n", false},        // an empty address
        {"2.7\nN\n<download>ftp://h/a\nd\n<end>\n", false},
        {"2.7\nN\n<download>file:///etc/passwd\nd\n<end>\n", false},
        {"2.7\nN\n<download>new.exe\nd\n<end>\n", false},
    };
    for (const auto& c : cases) {
        // The raw text is streamed into the failure message so the failing case can be identified.
        EXPECT_EQ(ManifestProblem(ParseManifest(c.text)).isEmpty(), c.usable) << c.text.constData();
    }
}

// DestinationFolder removes the %APPDIR% prefix and returns a relative folder that uses forward
// slashes and ends in one slash. An empty string stands for the program folder itself, which
// includes a line shorter than the prefix, such as "short". A "." segment is dropped, so
// "%APPDIR%.\\bin" gives "bin/". std::nullopt means the line is refused: any ".." step, a drive
// colon anywhere, a UNC or rooted path, or a control character such as a tab.
TEST(InstallPath, DestinationFolders) {
    const struct {
        const char* line;
        std::optional<QString> folder;
    } cases[] = {
        {"%APPDIR%", QString()},
        {"%APPDIR%\\", QString()},
        {"short", QString()},
        {"%APPDIR%\\bin", QStringLiteral("bin/")},
        {"%APPDIR%bin\\", QStringLiteral("bin/")},
        {"%APPDIR%\\bin\\sub", QStringLiteral("bin/sub/")},
        {"%APPDIR%bin/sub", QStringLiteral("bin/sub/")},
        {"%APPDIR%.\\bin", QStringLiteral("bin/")},
        {"%APPDIR%..", std::nullopt},
        {"%APPDIR%\\..\\x", std::nullopt},
        {"%APPDIR%bin\\..\\..", std::nullopt},
        {"%APPDIR%C:\\Windows", std::nullopt},
        {"%APPDIR%bin\\c:x", std::nullopt},
        {"%APPDIR%\\\\server\\share", std::nullopt},
        {"%APPDIR%/etc", std::nullopt},
        {"%APPDIR%bin\\a\tb", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DestinationFolder(QString::fromLatin1(c.line)), c.folder) << c.line;
    }
}

// AddressFileName takes the last path segment of the address. InstallPathFor appends it to the
// destination folder, so "%APPDIR%\\bin" with new.exe gives "bin/new.exe". An empty segment, "."
// or "..", a colon or a backslash in the name makes the result empty, and so does a refused
// destination.
TEST(InstallPath, FileNamesAndInstallPaths) {
    EXPECT_EQ(AddressFileName("http://h/files/new.exe"), "new.exe");
    EXPECT_EQ(*InstallPathFor("http://h/files/new.exe", "%APPDIR%\\bin"), "bin/new.exe");
    EXPECT_EQ(*InstallPathFor("http://h/files/tessaly", "%APPDIR%"), "tessaly");
    for (const char* address :
         {"http://h/files/", "http://h/..", "http://h/.", "http://h/C:x", "http://h/a\\b"}) {
        EXPECT_FALSE(InstallPathFor(address, "%APPDIR%")) << address;
    }
    EXPECT_FALSE(InstallPathFor("http://h/new.exe", "%APPDIR%..\\up"));
}

// IsInsideFolder tests against the real location. A link inside prog that points outside counts as
// outside, while paths that do not exist yet still count as inside. "prog-other" starts with the
// same text as "prog" but is refused, so the check is not a plain string prefix test.
TEST(InstallPath, InsideTheFolderAfterFollowingLinks) {
    QTemporaryDir root;
    const QString prog = root.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(prog + "/bin"));
    ASSERT_TRUE(QDir().mkpath(root.filePath("outside")));
    ASSERT_TRUE(QFile::link(root.filePath("outside"), prog + "/link"));

    EXPECT_TRUE(IsInsideFolder(prog, prog + "/bin/new.exe"));
    EXPECT_TRUE(IsInsideFolder(prog, prog + "/not/yet/there"));
    EXPECT_TRUE(IsInsideFolder(prog, prog));
    EXPECT_FALSE(IsInsideFolder(prog, prog + "/link/new.exe"));
    EXPECT_FALSE(IsInsideFolder(prog, prog + "/../outside/x"));
    EXPECT_FALSE(IsInsideFolder(prog, root.filePath("prog-other/x")));  // a name sharing the prefix
}

// Each test gets a fresh Ed25519 key pair from libsodium. sodium_init returns 0, or 1 if libsodium
// is already initialised, and -1 on failure, so any non-negative result is accepted.
class Signing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk_.data()),
                            reinterpret_cast<unsigned char*>(sk_.data()));
    }
    QByteArray Sign(const QByteArray& message) const {
        // A detached Ed25519 signature is always crypto_sign_BYTES (64) long. The length
        // out-parameter is therefore passed as nullptr.
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             message.size(),
                             reinterpret_cast<const unsigned char*>(sk_.constData()));
        return sig;
    }
    // The key buffers are sized by libsodium's constants (32 public bytes, 64 secret bytes) and
    // filled in SetUp.
    QByteArray pk_ = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray sk_ = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
};

// VerifySignature accepts the raw 64 bytes, or the same bytes as base64 text with a trailing line
// feed. Each of the following makes it fail: one extra byte in the message, one flipped bit in the
// signature, a 63-byte signature, an empty signature, a changed key or an empty key.
TEST_F(Signing, SignatureOfTheExactBytesOnly) {
    const QByteArray sums = "abc  up.txt\n";
    const QByteArray sig = Sign(sums);
    EXPECT_TRUE(VerifySignature(sums, sig, pk_));
    EXPECT_TRUE(VerifySignature(sums, sig.toBase64() + "\n", pk_));  // text form
    EXPECT_FALSE(VerifySignature(sums + " ", sig, pk_));
    QByteArray flipped = sig;
    // XOR with 1 flips only the lowest bit of byte 10, the smallest possible change to the
    // signature.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(VerifySignature(sums, flipped, pk_));
    EXPECT_FALSE(VerifySignature(sums, sig.left(63), pk_));
    EXPECT_FALSE(VerifySignature(sums, QByteArray(), pk_));
    QByteArray otherKey = pk_;
    otherKey[0] = static_cast<char>(otherKey[0] ^ 1);
    EXPECT_FALSE(VerifySignature(sums, sig, otherKey));
    EXPECT_FALSE(VerifySignature(sums, sig, QByteArray()));
}

// DecodePublicKey accepts base64 or hex and ignores surrounding whitespace. It returns an empty
// array for text that does not decode to exactly 32 bytes, for example a 31-byte key. The built-in
// kDefaultUpdateKey must decode to a full 32-byte key.
TEST_F(Signing, PublicKeyTexts) {
    EXPECT_EQ(DecodePublicKey(QString::fromLatin1(pk_.toBase64())), pk_);
    EXPECT_EQ(DecodePublicKey(QString::fromLatin1(pk_.toHex())), pk_);
    EXPECT_EQ(DecodePublicKey(" " + QString::fromLatin1(pk_.toBase64()) + "\n"), pk_);
    EXPECT_TRUE(DecodePublicKey(QString::fromLatin1(pk_.left(31).toBase64())).isEmpty());
    EXPECT_TRUE(DecodePublicKey("not a key").isEmpty());
    EXPECT_EQ(DecodePublicKey(QLatin1String(kDefaultUpdateKey)).size(), 32);
}

// Parse reads sha256sum lines: 64 hex digits (upper or lower case), then two spaces or a space and
// '*', then the name, which may contain spaces. CR line ends and blank lines are tolerated. Lists
// matches the raw 32-byte digest against the exact name, so "new exe" does not match "bin/new
// exe".
TEST(DigestListTest, ReadsSha256sumOutput) {
    const QByteArray a = QCryptographicHash::hash("a", QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash("b", QCryptographicHash::Sha256);
    const auto list =
        DigestList::Parse(a.toHex() + "  up.txt\r\n\n" + b.toHex().toUpper() + " *bin/new exe\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Size(), 2);
    EXPECT_TRUE(list->Lists("up.txt", a));
    EXPECT_TRUE(list->Lists("bin/new exe", b));
    EXPECT_FALSE(list->Lists("bin/new exe", a));
    EXPECT_FALSE(list->Lists("new exe", b));
    EXPECT_FALSE(list->Lists("up.txt", QByteArray()));

    const QByteArray hex = a.toHex();
    // Each of these lines on its own makes the whole parse fail: 63 digits, a single space, an
    // empty name, a non-hex digit, or the same name listed twice.
    for (const QByteArray& bad : {hex.left(63) + "  x\n", hex + " x\n", hex + "  \n",
                                  "g" + hex.mid(1) + "  x\n", hex + "  x\n" + hex + "  x\n"}) {
        EXPECT_FALSE(DigestList::Parse(bad)) << bad.constData();
    }
}

// Lines starting with '#' carry fields, and the space after '#' is optional. "release" and
// "expires" take UTC times with a date and a time ending in Z. "size" gives the byte count of a
// name that is already listed. Other comment lines are ignored.
TEST(DigestListTest, ReleaseExpiryAndSizes) {
    const QByteArray a = QCryptographicHash::hash("a", QCryptographicHash::Sha256).toHex();
    const QByteArray head = a + "  up.txt\n" + a + "  bin/new exe\n";
    const auto list = DigestList::Parse(head +
                                        "# release 2026-12-14T09:30:00Z\n"
                                        "#expires 2027-01-14T09:30:00Z\n"
                                        "# size 1 up.txt\n# size 0 bin/new exe\n"
                                        "# a comment, and fields of later lists\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Released(), QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(list->Expires(), QDateTime(QDate(2027, 1, 14), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(list->FileSize("up.txt"), 1);
    EXPECT_EQ(list->FileSize("bin/new exe"), 0);
    // A name with no size field, or a name not in the list, gives -1.
    EXPECT_EQ(list->FileSize("other"), -1);

    const auto plain = DigestList::Parse(head);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Released().isValid());
    EXPECT_EQ(plain->FileSize("up.txt"), -1);

    // Each addition makes Parse fail: a date with no time, an offset instead of Z, a second
    // release line, an unreadable expiry, a size for an unlisted name, a negative,
    // trailing-character or overflowing size, a repeated size, or a size with no number.
    for (const char* bad : {
             "# release 2026-12-14\n",                 // no time
             "# release 2026-12-14T09:30:00+01:00\n",  // not UTC
             "# release 2026-12-14T09:30:00Z\n# release 2026-12-15T09:30:00Z\n",
             "# expires tomorrow\n",
             "# size 1 other\n",  // not listed
             "# size -1 up.txt\n",
             "# size 1x up.txt\n",
             "# size 99999999999999999999 up.txt\n",
             "# size 1 up.txt\n# size 2 up.txt\n",
             "# size up.txt\n",
         }) {
        EXPECT_FALSE(DigestList::Parse(head + bad)) << bad;
    }
}

// FreshnessProblem is empty only when both dates are present, the release is not earlier than the
// running build's release, and now is strictly before the expiry. With now at 12:00:00, an expiry
// at 12:00:01 passes and one at 12:00:00 fails. A release equal to running passes, and one a
// second earlier fails.
TEST(DigestListTest, FreshOnlyBetweenTheRunningReleaseAndTheExpiry) {
    const QDateTime running(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    const QDateTime now(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
    const auto listed = [](const QByteArray& fields) {
        // Sixty-four 'a' characters are valid hex, so the parse always succeeds and the
        // dereference holds.
        return *DigestList::Parse(QByteArray(64, 'a') + "  up.txt\n" + fields);
    };
    const struct {
        const char* fields;
        bool fresh;
    } cases[] = {
        {"# release 2026-12-10T00:00:00Z\n# expires 2027-03-10T00:00:00Z\n", true},
        {"# release 2026-12-01T00:00:00Z\n# expires 2026-12-20T12:00:01Z\n", true},
        {"# release 2026-11-30T23:59:59Z\n# expires 2027-03-10T00:00:00Z\n", false},  // older
        {"# release 2026-12-10T00:00:00Z\n# expires 2026-12-20T12:00:00Z\n", false},  // expired
        {"# expires 2027-03-10T00:00:00Z\n", false},
        {"# release 2026-12-10T00:00:00Z\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreshnessProblem(listed(c.fields), now, running).isEmpty(), c.fresh) << c.fields;
    }
    // This build's own release moment reads.
    EXPECT_TRUE(ProgramReleased().isValid());
    // ProgramReleased must be in UTC so that it compares directly with the list's UTC release
    // time.
    EXPECT_EQ(ProgramReleased().timeSpec(), Qt::UTC);
}

// Create replaces whatever is at the staging path with a real folder of mode 0700, removing a link
// as a link so its target survives. lstat is used so that the mode and type read are the staging
// path's own, not those of a link target. The mask 07777 also catches setuid, setgid and sticky
// bits.
TEST(StagingAreaTest, MadePrivateAndNothingFollowedOrReused) {
    QTemporaryDir root;
    const QString outside = root.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString staging = root.filePath("update-staging");
    // Whatever was there goes, a link as a link: its target stays.
    ASSERT_TRUE(QFile::link(outside, staging));
    StagingArea area(staging);
    ASSERT_TRUE(area.Create());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(staging).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFileInfo::exists(outside));

    // CreateFile makes the missing parent folders with mode 0700 and returns an open descriptor,
    // or a negative value when it refuses.
    const int fd = area.CreateFile("files/bin/new.part");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ASSERT_EQ(::lstat(QFile::encodeName(staging + "/files/bin").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Made once only; never through a link, never outside.
    EXPECT_LT(area.CreateFile("files/bin/new.part"), 0);
    // One link points to a real folder outside and one is dangling. The loop shows that neither is
    // followed, and that parent steps, rooted paths, empty segments and the empty path are
    // refused.
    ASSERT_TRUE(QFile::link(outside, staging + "/files/linked"));
    ASSERT_TRUE(QFile::link(outside + "/victim", staging + "/files/planted"));
    for (const char* refused :
         {"files/linked/x", "files/planted", "../x", "files/../x", "/x", "files//x", ""}) {
        EXPECT_LT(area.CreateFile(refused), 0) << refused;
    }
    EXPECT_FALSE(QFileInfo::exists(outside + "/x"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/victim"));

    // Renamed only while the name is still the file that was written.
    EXPECT_TRUE(area.Rename("files/bin/new.part", "files/bin/new", fd));
    // The second staged file is deleted and a link is put under its name, so Rename sees that the
    // name no longer refers to the file behind the descriptor and refuses.
    const int second = area.CreateFile("files/second.part");
    ASSERT_GE(second, 0);
    ASSERT_TRUE(QFile::remove(staging + "/files/second.part"));
    ASSERT_TRUE(QFile::link(outside, staging + "/files/second.part"));
    EXPECT_FALSE(area.Rename("files/second.part", "files/second", second));
    ::close(second);
    ::close(fd);

    // Remove deletes the whole staging tree, including the link files/linked, without following
    // it, so the outside folder remains.
    area.Remove();
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(QFileInfo(outside).isDir());
}

// RemoveTree deletes fifty sibling folders and a link to a folder outside the tree, leaving the
// link's target and its contents untouched. A path that never existed counts as removed.
TEST(StagingAreaTest, RemoveTreeTakesFoldersAndLinksButNotTheirTargets) {
    QTemporaryDir root;
    const QString victim = root.filePath("victim");
    ASSERT_TRUE(QDir().mkpath(victim + "/inner"));
    const QString tree = root.filePath("tree");
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(QDir().mkpath(tree + "/a/" + QString::number(i)));
    ASSERT_TRUE(QFile::link(victim, tree + "/a/0/link"));
    EXPECT_TRUE(RemoveTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo(victim + "/inner").isDir());
    EXPECT_TRUE(RemoveTree(root.filePath("never-there")));
}

// The release tool's output (OpenSSL's Ed25519) verifies with the program's
// check (libsodium), under the names the program looks for, with the sizes
// and the dates that make it fresh.
TEST(SignReleaseTool, SignsWhatTheProgramVerifies) {
    // The test is skipped when no openssl command is on the path. SIGN_TOOL is run through bash in
    // two steps: --new-key writes key.pem and prints the public key, then the folder is signed
    // with that key.
    if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "no openssl command";
    QTemporaryDir dir;
    const QString release = dir.filePath("release");
    ASSERT_TRUE(QDir().mkpath(release + "/files/bin"));
    const QByteArray manifest = "2.7\nNews\n<download>http://h/new.exe\n%APPDIR%\\bin\n<end>\n";
    const auto write = [](const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    write(release + "/up.txt", manifest);
    write(release + "/files/bin/new.exe", "new program");

    QProcess tool;
    tool.start("bash", {SIGN_TOOL, "--new-key", dir.filePath("key.pem")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QByteArray key = DecodePublicKey(QString::fromLatin1(tool.readAllStandardOutput()));
    ASSERT_EQ(key.size(), 32);
    // One second is taken off because the release field has whole-second precision, and a stamp
    // truncated to the second could otherwise be earlier than now.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    tool.start("bash", {SIGN_TOOL, "--valid-days", "10", dir.filePath("key.pem"), release});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();

    // VerifiedDigestList checks the signature, parses the list and applies the freshness test at
    // the given time. Names are relative: up.txt sits at the release root, and files under files/
    // are listed without that prefix.
    QFile sums(release + "/SHA256SUMS"), sig(release + "/SHA256SUMS.sig");
    ASSERT_TRUE(sums.open(QIODevice::ReadOnly) && sig.open(QIODevice::ReadOnly));
    const QByteArray sumsText = sums.readAll();
    const auto list =
        VerifiedDigestList(sumsText, sig.readAll(), key, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(list) << sumsText.constData();
    EXPECT_EQ(list->Size(), 2);
    EXPECT_TRUE(
        list->Lists("up.txt", QCryptographicHash::hash(manifest, QCryptographicHash::Sha256)));
    EXPECT_TRUE(list->Lists("bin/new.exe", FileSha256(release + "/files/bin/new.exe")));
    EXPECT_EQ(list->FileSize("up.txt"), manifest.size());
    // 11 is the length of "new program".
    EXPECT_EQ(list->FileSize("bin/new.exe"), 11);
    EXPECT_GE(list->Released(), before);
    EXPECT_LE(list->Released(), QDateTime::currentDateTimeUtc());
    // Ten days between release and expiry matches --valid-days 10.
    EXPECT_EQ(list->Released().daysTo(list->Expires()), 10);
    // Still what sha256sum itself checks.
    QProcess check;
    check.setWorkingDirectory(release + "/files");
    check.start("sh", {"-c", "grep -v up.txt ../SHA256SUMS | sha256sum -c --strict -"});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().constData();
}

// WriteUpdateList writes the program's file name first and then each staged path, every line
// ending in CR LF. ReadUpdateList reads the same parts back, and a missing file gives an empty
// result.
TEST(UpdateListTest, CrLfLinesProgramFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Update.dat");
    ASSERT_TRUE(WriteUpdateList(
        path, {"tessaly", {"/p/update-staging/tessaly", "/p/update-staging/bin/x"}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "tessaly\r\n/p/update-staging/tessaly\r\n/p/update-staging/bin/x\r\n");
    const auto list = ReadUpdateList(path);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->programFileName, "tessaly");
    EXPECT_EQ(list->stagedPaths,
              QStringList({"/p/update-staging/tessaly", "/p/update-staging/bin/x"}));
    EXPECT_FALSE(ReadUpdateList(dir.filePath("missing")));
}

}  // namespace
