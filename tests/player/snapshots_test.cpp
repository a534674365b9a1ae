// Snapshots written to real files and read back: names from the short
// path and the clock, JPEG and BMP told apart by their content, the counter
// for a second snapshot in the same second, the default folder, the
// failure message, and the snapshot menu storing Snap and SnapDIR.

#include <QFile>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/player/SnapshotMenu.h"
#include "app/player/Snapshots.h"
#include "settings/Settings.h"

namespace {

// A fixed instant fed to every Snapshots through SetClock, so names can be predicted and every
// Take in one test falls in the same second.
const QDateTime kWhen(QDate(2026, 12, 14), QTime(10, 0, 0));

// A picture with distinct corners, so a mirrored or blank file shows.
QImage TestPicture() {
    // 64 x 48 blue with a red 16 x 16 square at the top left: (4, 4) reads red, (50, 40) blue, and
    // after a horizontal mirror the red sits at the top right, where (60, 4) reads it.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, qRgb(250, 20, 20));
    return image;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An unreadable file yields an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SnapshotsTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void baseName_data();
    void baseName();
    void fileNames();
    void jpegAndBmpWritten();
    void sameSecondGetsACounter();
    void defaultFolder();
    void emptyPictureDoesNothing();
    void failureIsReported();
    void menuStoresFormat();
    void menuStoresFolder();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Snapshots> snapshots_;
    QStringList messages_;

    // Both the ini and the program folder are the temporary directory, which is what defaultFolder
    // expects as the default snapshot folder.
    Settings SettingsHere() const {
        return Settings(dir_->filePath(QStringLiteral("Setup.ini")), dir_->path());
    }
    QString IniValue(const QString& key) const {
        QSettings ini(dir_->filePath(QStringLiteral("Setup.ini")), QSettings::IniFormat);
        return ini.value(QStringLiteral("Setup/") + key).toString();
    }
    // Rebuilt whenever the stored settings must be read again, as menuStoresFormat does after
    // writing Snap; failure messages are recorded as caption, colon, text.
    void MakeSnapshots() {
        snapshots_ = std::make_unique<Snapshots>(SettingsHere());
        snapshots_->SetClock([] { return kWhen; });
        snapshots_->SetMessage([this](const QString& text, const QString& caption) {
            messages_ << caption + ": " + text;
        });
    }
};

// A fresh directory per test, so files and ini keys from one test never reach the next.
void SnapshotsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    messages_.clear();
    MakeSnapshots();
}

void SnapshotsTest::baseName_data() {
    QTest::addColumn<QString>("shortPath");
    QTest::addColumn<QString>("base");
    QTest::newRow("plain") << "/home/me/Videos/holiday.mp4"
                           << "holiday";
    // Only the last component is used, whatever the folders hold, and only the text after its last
    // dot is dropped.
    QTest::newRow("shortened folders") << "/home/../../clip.final.mkv"
                                       << "clip.final";
    QTest::newRow("no extension") << "/media/raw/take1"
                                  << "take1";
    // A title cut at 45 characters ends in "..": only the last dot goes.
    QTest::newRow("cut title") << "/home/me/a_very_long_video_name_indeed.m.."
                               << "a_very_long_video_name_indeed.m.";
}

void SnapshotsTest::baseName() {
    QFETCH(QString, shortPath);
    QFETCH(QString, base);
    QCOMPARE(SnapshotBaseName(shortPath), base);
}

void SnapshotsTest::fileNames() {
    // The name is the base, the time in brackets with dots between hour, minute and second, then
    // .JPG or .BMP; a counter argument adds _N before the extension.
    QCOMPARE(SnapshotFileName("clip", kWhen, true),
             QStringLiteral("clip(2026-12-14 10.00.00).JPG"));
    QCOMPARE(SnapshotFileName("clip", QDateTime(QDate(2027, 1, 2), QTime(21, 5, 9)), false),
             QStringLiteral("clip(2027-01-02 21.05.09).BMP"));
    QCOMPARE(SnapshotFileName("clip", kWhen, true, 2),
             QStringLiteral("clip(2026-12-14 10.00.00)_2.JPG"));
}

void SnapshotsTest::jpegAndBmpWritten() {
    const QString folder = dir_->filePath(QStringLiteral("shots"));
    QVERIFY(QDir().mkpath(folder));
    snapshots_->SetFolder(folder);  // stored without the trailing slash
    const QImage picture = TestPicture();

    // Both formats in the same second: the names differ by extension, so neither gets a counter.
    for (const bool jpeg : {true, false}) {
        snapshots_->SetJpeg(jpeg);
        // Take returns the full path it wrote, the folder joined with a single slash.
        const QString path = snapshots_->Take(picture, QStringLiteral("/videos/holiday.mp4"));
        QCOMPARE(path, folder + "/" + SnapshotFileName("holiday", kWhen, jpeg));
        QImageReader reader(path);
        // The format comes from the bytes, so a file whose content does not match its extension
        // would fail here.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), jpeg ? QByteArray("jpeg") : QByteArray("bmp"));
        const QImage back = reader.read();
        QCOMPARE(back.size(), picture.size());
        // Quality 100 keeps the colours within a few steps.
        const QRgb red = back.pixel(4, 4), blue = back.pixel(50, 40);
        QVERIFY(qAbs(qRed(red) - 250) <= 4 && qAbs(qBlue(red) - 20) <= 4);
        QVERIFY(qAbs(qBlue(blue) - 220) <= 4 && qAbs(qRed(blue) - 20) <= 4);
        if (!jpeg) {
            // A 24-bit bitmap: biBitCount at offset 28.
            const QByteArray bytes = ReadAll(path);
            // The field is 16-bit little-endian, low byte first.
            QCOMPARE(int(uchar(bytes[28])) | int(uchar(bytes[29])) << 8, 24);
        }
    }
    QVERIFY(messages_.isEmpty());
}

void SnapshotsTest::sameSecondGetsACounter() {
    snapshots_->SetFolder(dir_->path());
    QImage first = TestPicture();
    QImage second = first.mirrored(true, false);
    // The bytes of the first file are read before the later takes, so any overwrite of it would
    // show.
    const QString a = snapshots_->Take(first, QStringLiteral("/v/clip.mp4"));
    const QByteArray firstBytes = ReadAll(a);
    const QString b = snapshots_->Take(second, QStringLiteral("/v/clip.mp4"));
    const QString c = snapshots_->Take(second, QStringLiteral("/v/clip.mp4"));
    QCOMPARE(QFileInfo(a).fileName(), QStringLiteral("clip(2026-12-14 10.00.00).JPG"));
    QCOMPARE(QFileInfo(b).fileName(), QStringLiteral("clip(2026-12-14 10.00.00)_2.JPG"));
    QCOMPARE(QFileInfo(c).fileName(), QStringLiteral("clip(2026-12-14 10.00.00)_3.JPG"));
    // The first snapshot is untouched, the second holds the second picture.
    QCOMPARE(ReadAll(a), firstBytes);
    // Mirrored, the red square covers the top right, so the second file holds the second picture.
    QVERIFY(qRed(QImage(b).pixel(60, 4)) > 200);
    QVERIFY(messages_.isEmpty());
}

void SnapshotsTest::defaultFolder() {
    // Without SnapDIR: the program folder, or its OutputPicture/ once that exists.
    const QString inProgram = snapshots_->Take(TestPicture(), QStringLiteral("/v/a.mp4"));
    QCOMPARE(QFileInfo(inProgram).absolutePath(), QFileInfo(dir_->path()).absoluteFilePath());
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("OutputPicture")));
    // The folder is chosen again at each Take: the same Snapshots now writes into the new
    // OutputPicture folder.
    const QString inPictures = snapshots_->Take(TestPicture(), QStringLiteral("/v/b.mp4"));
    QCOMPARE(inPictures,
             dir_->path() + QStringLiteral("/OutputPicture/") + SnapshotFileName("b", kWhen, true));
    QVERIFY(QFileInfo::exists(inPictures));
}

void SnapshotsTest::emptyPictureDoesNothing() {
    // A null image gives an empty path, no message and no file.
    QVERIFY(snapshots_->Take(QImage(), QStringLiteral("/v/a.mp4")).isEmpty());
    QVERIFY(messages_.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{});
}

void SnapshotsTest::failureIsReported() {
    // A folder below a regular file cannot be written, not even by root.
    QFile plain(dir_->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    snapshots_->SetFolder(plain.fileName() + QStringLiteral("/shots"));
    for (const bool jpeg : {true, false}) {
        snapshots_->SetJpeg(jpeg);
        QVERIFY(snapshots_->Take(TestPicture(), QStringLiteral("/v/a.mp4")).isEmpty());
    }
    // One message per failed Take, the same text for JPEG and BMP.
    QCOMPARE(messages_, QStringList(2, QStringLiteral("Tips: Error, picture has not been saved.")));
}

void SnapshotsTest::menuStoresFormat() {
    struct Case {
        const char* stored;  // nullptr: no Snap key
        bool jpeg;
    };
    // Only the exact text "JPEG" selects JPEG.
    for (const Case& c :
         {Case{nullptr, true}, Case{"JPEG", true}, Case{"BMP", false}, Case{"jpeg", false}}) {
        // The ini persists across the cases, so the case with no Snap key must come first; a new
        // Snapshots is made after each write.
        if (c.stored) SettingsHere().SetSnap(QLatin1String(c.stored));
        MakeSnapshots();
        SnapshotMenu menu(*snapshots_, nullptr);
        QCOMPARE(menu.JpegItem()->isChecked(), c.jpeg);
        QCOMPARE(menu.BmpItem()->isChecked(), !c.jpeg);
        QCOMPARE(snapshots_->Jpeg(), c.jpeg);
    }
    // The menu lists the two formats, a separator, then the two folder items, in this order.
    SnapshotMenu menu(*snapshots_, nullptr);
    QStringList captions;
    for (const QAction* item : menu.actions())
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(captions,
             (QStringList{"JPEG", "BMP", "-", "Select output folder", "Open output folder"}));

    // A trigger writes Snap to the ini and updates Jpeg() on the shared Snapshots at once, and the
    // two items never stay checked together.
    menu.JpegItem()->trigger();
    QVERIFY(menu.JpegItem()->isChecked() && !menu.BmpItem()->isChecked());
    QCOMPARE(IniValue("Snap"), QStringLiteral("JPEG"));
    QVERIFY(snapshots_->Jpeg());
    menu.BmpItem()->trigger();
    QVERIFY(!menu.JpegItem()->isChecked() && menu.BmpItem()->isChecked());
    QCOMPARE(IniValue("Snap"), QStringLiteral("BMP"));
    QVERIFY(!snapshots_->Jpeg());
}

void SnapshotsTest::menuStoresFolder() {
    SnapshotMenu menu(*snapshots_, nullptr);
    QStringList starts;
    QString answer = dir_->filePath(QStringLiteral("chosen"));
    // The picker records the start folder it is given and returns whatever answer holds at that
    // moment.
    menu.SetFolderPicker([&](QWidget*, const QString& start) {
        starts << start;
        return answer;
    });
    QUrl opened;
    menu.SetUrlOpener([&](const QUrl& url) { opened = url; });

    // Cancelled at first: the start folder (the default) is written back.
    answer.clear();
    // An empty answer counts as a cancel: the start folder, the program folder with a trailing
    // slash, is written as SnapDIR.
    menu.SelectFolderItem()->trigger();
    QCOMPARE(starts.last(), dir_->path() + QStringLiteral("/"));
    QCOMPARE(IniValue("SnapDIR"), dir_->path() + QStringLiteral("/"));

    answer = dir_->filePath(QStringLiteral("chosen"));
    menu.SelectFolderItem()->trigger();
    QCOMPARE(IniValue("SnapDIR"), answer);
    // The next pick starts from the folder chosen last.
    menu.SelectFolderItem()->trigger();
    QCOMPARE(starts.last(), answer);

    menu.OpenFolderItem()->trigger();
    // Opening the folder passes the stored folder with a trailing slash added.
    QCOMPARE(opened, QUrl::fromLocalFile(answer + QStringLiteral("/")));
}

QTEST_MAIN(SnapshotsTest)
#include "snapshots_test.moc"
