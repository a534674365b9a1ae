// The watermark picture library on real files (offscreen): where its folders
// are, which files it lists and in what order, the strip's geometry and the
// selection blend, importing (names, load check, never overwriting), and the
// "Browse" window: categories, thumbnails built without blocking, selecting,
// animations (GIF and a multi-image icon), choosing, Cancel, delete.

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "editors/library/LibraryFiles.h"
#include "editors/library/LibraryFolders.h"
#include "editors/library/PictureBrowser.h"
#include "editors/library/PictureTypes.h"
#include "editors/library/ThumbnailStrip.h"
#include "media_fixtures.h"

namespace {

// A picture of one colour; with alpha below 255 it is saved with its alpha.
QString WritePicture(const QString& path, QSize size, QColor colour, const char* format = nullptr) {
    // Format_ARGB32 keeps the colour's alpha. A null format lets QImage::save pick the file type
    // from the path's suffix, so "notes.txt" needs an explicit "PNG". The empty return on a failed
    // save is what callers check with isEmpty.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    if (!image.save(path, format)) return {};
    return path;
}

QString WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// An icon holding two images of different sizes (PNG-compressed entries):
// a multi-image picture that is not a GIF.
QByteArray TwoImageIcon() {
    // Each image is PNG-encoded into its own byte array first, because the icon's directory needs
    // each entry's byte size and offset before the data is written.
    QByteArray images[2];
    const QColor colours[2] = {Qt::red, Qt::blue};
    const int sides[2] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        QImage image(sides[i], sides[i], QImage::Format_ARGB32);
        image.fill(colours[i]);
        QBuffer buffer(&images[i]);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QByteArray icon;
    QDataStream out(&icon, QIODevice::WriteOnly);
    // Icon headers are little-endian: reserved 0, type 1 (icon), then the image count 2.
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(2);
    // Data starts after the 6-byte header and two 16-byte directory entries: 6 + 32 = 38.
    quint32 offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
        // Directory entry: width and height as single bytes (32 and 16 fit), palette count 0,
        // reserved 0, one plane, 32 bits per pixel, data size, then data offset.
        out << quint8(sides[i]) << quint8(sides[i]) << quint8(0) << quint8(0) << quint16(1)
            << quint16(32) << quint32(images[i].size()) << offset;
        // The second image's data starts right after the first, at 38 plus the first PNG's size.
        offset += images[i].size();
    }
    // Image data goes in the same order as the directory entries, so the offsets computed above
    // point at the right bytes.
    for (const QByteArray& image : images) out.writeRawData(image.constData(), image.size());
    return icon;
}

// Blue, green, red of a strip pixel.
QColor At(const WorkBitmap& bitmap, int x, int y) {
    // WorkBitmap rows hold three bytes per pixel in blue, green, red order, so pixel x starts at
    // byte 3 * x of its row.
    const uint8_t* p = bitmap.Row(y) + 3 * x;
    return QColor(p[2], p[1], p[0]);
}

// Near enough for a GIF's palette.
bool IsRed(const QColor& c) {
    // Loose thresholds accept colours shifted by GIF palette quantisation while still telling red
    // from blue.
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool IsBlue(const QColor& c) {
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

}  // namespace

// Qt Test runs each private slot in declaration order, with init before each one. Every test
// therefore gets a fresh temporary program folder, empty folders_ paths and an empty told_ list.
class PictureLibraryTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void userFolderBesideTheProgramOrInTheDataFolder();
    void listsRegularPicturesInNaturalOrder();
    void stripGeometry_data();
    void stripGeometry();
    void selectionBlend();
    void importNames_data();
    void importNames();
    void importChecksAndNeverOverwrites();
    void opensAtProtectionWithThumbnailsInTheirCells();
    void selectingAndChoosing();
    void cancelChoosesNothing();
    void animatesGifAndMultiImagePictures();
    void importLandsLastInUser();
    void importRefusalsAreTold();
    void uncreatableUserFolderIsNamed();
    void deleteAsksAndKeepsTheScroll();

  private:
    // Creates a category folder under the examples folder (mkpath succeeds if it already exists)
    // and returns its path with a trailing slash, so file names can be appended directly.
    QString Category(const char* name) {
        const QString path = folders_.examples + QLatin1String(name) + QLatin1Char('/');
        QDir().mkpath(path);
        return path;
    }
    // A window that answers its questions and records what it tells.
    std::unique_ptr<PictureBrowser> Browser() {
        auto browser = std::make_unique<PictureBrowser>(folders_);
        // Messages are recorded instead of shown, so tests can assert on what the window reported.
        browser->tell = [this](QWidget*, const QString& text) { told_ << text; };
        // Delete confirmation answers No, and the file picker behaves as if cancelled, until a
        // test replaces these hooks.
        browser->confirmDelete = [](QWidget*) { return false; };
        browser->pickFile = [](QWidget*) { return QString(); };
        return browser;
    }
    static bool Built(const PictureBrowser& browser) {
        // qWaitFor keeps processing events while polling, which lets background thumbnail work
        // deliver its results. It returns false if building has not finished within 20 seconds.
        return QTest::qWaitFor([&] { return !browser.BuildingThumbnails(); }, 20000);
    }

    // Held by pointer so init can replace it. Destroying the previous QTemporaryDir removes the
    // last test's files.
    std::unique_ptr<QTemporaryDir> root_;
    LibraryFolders folders_;
    QStringList told_;
};

void PictureLibraryTest::init() {
    root_ = std::make_unique<QTemporaryDir>();
    // folders_ is derived from the new temporary path, so root_ must be replaced first.
    folders_ = LibraryFoldersFor(root_->path());
    told_.clear();
}

void PictureLibraryTest::userFolderBesideTheProgramOrInTheDataFolder() {
    // With a writable program folder, both the examples and User sit beside it under Example/.
    // Category numbers map to named subfolders, and the user category maps to the User folder
    // itself.
    QCOMPARE(folders_.examples, root_->path() + "/Example/");
    QCOMPARE(folders_.user, root_->path() + "/Example/User/");
    QCOMPARE(folders_.CategoryFolder(0), root_->path() + "/Example/Protection/");
    QCOMPARE(folders_.CategoryFolder(9), root_->path() + "/Example/Animated/");
    QCOMPARE(folders_.CategoryFolder(kUserCategory), folders_.user);

    // A program folder nobody can write to (one that does not exist, so
    // that the test holds even for root): "User" moves to the data folder,
    // the examples stay with the program.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    // Points the data folder into the temporary tree, so the expected User paths below are known
    // and nothing outside the test folder is touched.
    qputenv("XDG_DATA_HOME", (root_->path() + "/data").toUtf8());
    const LibraryFolders installed = LibraryFoldersFor(root_->path() + "/missing/bin");
    // An installed prefix: the examples in share/tessaly, "User" in the data
    // folder although the prefix is writable here.
    QVERIFY(QDir().mkpath(root_->path() + "/usr/bin"));
    QVERIFY(QDir().mkpath(root_->path() + "/usr/share/tessaly/Example"));
    const LibraryFolders prefix = LibraryFoldersFor(root_->path() + "/usr/bin");
    // The environment is restored before any QCOMPARE, because a failing QCOMPARE returns at once
    // and would otherwise leave XDG_DATA_HOME changed for later tests.
    if (old.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", old);
    }
    QCOMPARE(installed.examples, root_->path() + "/missing/bin/Example/");
    QCOMPARE(installed.user, root_->path() + "/data/tessaly/Example/User/");
    QCOMPARE(prefix.examples, root_->path() + "/usr/share/tessaly/Example/");
    QCOMPARE(prefix.user, root_->path() + "/data/tessaly/Example/User/");
}

void PictureLibraryTest::listsRegularPicturesInNaturalOrder() {
    const QString folder = Category("Love");
    for (const char* name :
         {"10.png", "2.png", "a.PNG", "b.jpeg", "notes.txt", "old.jif", "noextension", ".png"}) {
        // Every file holds real PNG data, even notes.txt and old.jif, so only the name and the
        // file type can decide what gets listed.
        QVERIFY(!WritePicture(folder + name, {4, 4}, Qt::red, "PNG").isEmpty());
    }
    // A directory whose name ends in .png must be skipped like any non-file.
    QVERIFY(QDir().mkpath(folder + "folder.png"));
    // A FIFO named like a picture would block whoever opens it.
    QCOMPARE(mkfifo(QFile::encodeName(folder + "pipe.png").constData(), 0600), 0);

    QStringList names;
    for (const QString& path : ListLibraryPictures(folder)) {
        QVERIFY(QFileInfo(path).isAbsolute());
        names << QFileInfo(path).fileName();
    }
    // Natural order compares digit runs by value, so 2 precedes 10. The hidden ".png" sorts first,
    // and upper-case extensions count. The .jif, .txt and extensionless files, the directory and
    // the FIFO are all left out. Returned paths are absolute.
    QCOMPARE(names, (QStringList{".png", "2.png", "10.png", "a.PNG", "b.jpeg"}));
    // A folder that does not exist yields an empty list rather than an error.
    QVERIFY(ListLibraryPictures(root_->path() + "/none").isEmpty());

    QVERIFY(IsLibraryPicture("/x/y.TIFF"));
    QVERIFY(!IsLibraryPicture("/some.folder.png/file"));  // the name alone decides
    QVERIFY(!IsLibraryPicture("a.pbm"));                  // offered by the filter, not shown
    QVERIFY(LibraryPictureFilter().startsWith("All Pictures (*.tif *.gif *.jpg"));
    // Twenty ";;" separators mean the filter string holds twenty-one entries, the first being "All
    // Pictures".
    QCOMPARE(LibraryPictureFilter().count(";;"), 20);
}

void PictureLibraryTest::stripGeometry_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("fitted");
    // Each picture is fitted into a 66 x 66 cell keeping its aspect and centred with the remainder
    // rounded down. For 200 x 100: 66 x 33, top (66 - 33) / 2 = 16. For 300 x 200: height 44, top
    // 11. A 7 x 7 picture is scaled up to fill the cell.
    QTest::newRow("landscape") << QSize(200, 100) << QRect(0, 16, 66, 33);
    QTest::newRow("portrait") << QSize(100, 200) << QRect(16, 0, 33, 66);
    QTest::newRow("square") << QSize(7, 7) << QRect(0, 0, 66, 66);
    QTest::newRow("3 x 2") << QSize(300, 200) << QRect(0, 11, 66, 44);
    // 1000 x 1 would scale to under one pixel high; the expected height is kept at 1, and the top
    // is (66 - 1) / 2 = 32.
    QTest::newRow("a line stays a pixel high") << QSize(1000, 1) << QRect(0, 32, 66, 1);
}

void PictureLibraryTest::stripGeometry() {
    QFETCH(QSize, picture);
    QFETCH(QRect, fitted);
    QCOMPARE(strip::FittedThumbnail(picture), fitted);

    // Cells step by 73 pixels from x 9 (CellLeft(2) = 9 + 2 * 73 = 155). The expected strip widths
    // fit 73n + 18 (3 gives 237, 8 gives 602, 12 gives 894). Their shown widths are never below
    // 656, the width given for an empty strip.
    QCOMPARE(strip::StripWidth(0), 656);
    QCOMPARE(strip::StripWidth(3), 237);
    QCOMPARE(strip::ShownWidth(3), 656);
    QCOMPARE(strip::ShownWidth(8), 602);
    QCOMPARE(strip::ShownWidth(12), 894);
    QCOMPARE(strip::CellLeft(2), 155);
    QCOMPARE(strip::CellAt(0, 3), 0);
    QCOMPARE(strip::CellAt(145, 3), 1);
    // The expected cell indices agree with x / 73: 145 gives 1, and 219 gives 3, which is past the
    // three cells.
    QCOMPARE(strip::CellAt(219, 3), -1);  // right of the last cell
}

void PictureLibraryTest::selectionBlend() {
    struct Case {
        const char* name;
        uint8_t mask[3];
        uint8_t frame, strip;
        int expected;
    };
    const Case cases[] = {
        {"black mask leaves the strip", {0, 0, 0}, 10, 200, 200},
        {"white mask gives the frame", {255, 255, 255}, 10, 200, 10},
        // a = 51 / 255 = 0.2: round(50) + round(160).
        {"channel mean", {0, 51, 102}, 250, 200, 210},
        // a = 127.33 / 255: round(127.33) + 0.
        {"unequal channels", {255, 0, 127}, 255, 0, 127},
        // a = 1/255: round(0.003) + round(254.003).
        {"faint", {1, 1, 1}, 1, 255, 254},
    };
    for (const Case& c : cases) {
        // The strip is 4 x 2 pixels (24 bytes), and the frame and mask are 2 x 2 (12 bytes each).
        // Every channel of a pixel gets the same value, so one byte stands for the whole pixel.
        WorkBitmap stripPixels(4, 2), frame(2, 2), mask(2, 2);
        std::fill(stripPixels.Bits(), stripPixels.Bits() + 24, c.strip);
        std::fill(frame.Bits(), frame.Bits() + 12, c.frame);
        for (int i = 0; i < 4; ++i) std::copy(c.mask, c.mask + 3, mask.Bits() + 3 * i);
        // Placed at x 3: its second column falls off the strip.
        strip::BlendSelection(stripPixels, frame, mask, 3, 0);
        for (int y = 0; y < 2; ++y) {
            // Byte 9 is the blue channel of column 3, the only blended column. Byte 6, in column 2
            // left of the placement, must keep the strip's value.
            QCOMPARE(int(stripPixels.Row(y)[9]), c.expected);
            QCOMPARE(int(stripPixels.Row(y)[6]), int(c.strip));
        }
    }
}

void PictureLibraryTest::importNames_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // The expected names fit this rule: start at the folder's file count plus one, padded to two
    // digits, and step past names already taken. For example, "01 03" gives count 2, then 03 is
    // taken, so 04. Any file counts, including x.txt and extensionless ones.
    QTest::newRow("empty") << QStringList{} << "/a/b.png"
                           << "01.png";
    QTest::newRow("01 02") << QStringList{"01.png", "02.png"} << "/a/b.png"
                           << "03.png";
    QTest::newRow("01 03") << QStringList{"01.png", "03.png"} << "/a/b.png"
                           << "04.png";
    QTest::newRow("other types count") << QStringList{"x.txt"} << "/a/b.gif"
                                       << "02.gif";
    QTest::newRow("ten") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"} << "/a/b.png"
                         << "10.png";
    // The extension is copied with its original case. A dot in a folder name is not taken as an
    // extension.
    QTest::newRow("extension as written") << QStringList{} << "/a/B.JPEG"
                                          << "01.JPEG";
    QTest::newRow("dotted folder") << QStringList{} << "/a.b/file"
                                   << "01";
}

void PictureLibraryTest::importNames() {
    QFETCH(QStringList, present);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // A folder of its own, since ImportFileName only reads the folder it is given.
    const QString folder = root_->path() + "/User/";
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : present) QVERIFY(!WriteBytes(folder + name, "x").isEmpty());
    QCOMPARE(ImportFileName(folder, source), expected);
}

void PictureLibraryTest::importChecksAndNeverOverwrites() {
    const QString user = folders_.user;
    QVERIFY(QDir().mkpath(user));
    const QString outside = root_->path() + "/outside/";
    QVERIFY(QDir().mkpath(outside));
    const QString good = WritePicture(outside + "logo.png", {20, 10}, QColor(0, 0, 255, 128));
    QVERIFY(!good.isEmpty());
    QVERIFY(!WriteBytes(user + "01.png", "kept").isEmpty());
    QVERIFY(!WriteBytes(user + "03.png", "kept").isEmpty());

    // Two files are present, so numbering starts at 03; that is taken, so the copy becomes 04.png.
    // The byte comparison shows a straight copy, not a re-encoded picture.
    const ImportOutcome copied = ImportPicture(user, good);
    QCOMPARE(copied.copy, user + "04.png");
    QFile a(good), b(copied.copy);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    for (const char* name : {"01.png", "03.png"}) {
        QFile kept(user + name);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }

    // A JPEG the library would never list, a broken PNG, a FIFO named like a
    // picture (must not block) and a file without extension: nothing copied.
    QFile::copy(good, outside + "real.jif");
    const QString broken = WriteBytes(outside + "broken.png", "\x89PNG\r\n\x1a\n garbage");
    const QString fifo = outside + "pipe.png";
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile::copy(good, outside + "plain");
    for (const QString& source :
         {outside + "real.jif", broken, fifo, outside + "plain", outside + "missing.png"}) {
        const ImportOutcome refused = ImportPicture(user, source);
        QVERIFY2(refused.copy.isEmpty(), qPrintable(source));
        QVERIFY(!refused.error.isEmpty());
    }
    // Three files remain: 01, 03 and the copied 04. No refused import left anything behind.
    QCOMPARE(QDir(user).entryList(QDir::Files).size(), 3);
}

void PictureLibraryTest::opensAtProtectionWithThumbnailsInTheirCells() {
    const QString protection = Category("Protection");
    WritePicture(protection + "1.png", {200, 100}, Qt::red);
    WritePicture(protection + "2.png", {100, 200}, QColor(0, 0, 255, 255));
    WriteBytes(protection + "3.png", "not a picture");
    WriteBytes(protection + "readme.txt", "not listed");
    WritePicture(Category("Love") + "1.png", {8, 8}, Qt::green);

    auto browser = Browser();
    browser->show();
    QCOMPARE(browser->Category(), 0);
    // readme.txt is not listed, but the undecodable 3.png is, giving three pictures.
    QCOMPARE(browser->Pictures().size(), 3);
    QCOMPARE(browser->Selected(), 0);
    // The button of the shown category is disabled and the others are enabled: VaskButton1 here at
    // category 0, VaskButton3 after switching to category 2.
    QVERIFY(!browser->findChild<QPushButton*>("VaskButton1")->isEnabled());
    QVERIFY(browser->findChild<QPushButton*>("VaskButton3")->isEnabled());
    QVERIFY(Built(*browser));

    const WorkBitmap& pixels = browser->Strip().Pixels();
    // The bitmap is sized for three cells (237 wide, 87 high), while the view widget takes the
    // wider shown width.
    QCOMPARE(pixels.Width(), 237);
    QCOMPARE(pixels.Height(), 87);
    QCOMPARE(browser->findChild<QWidget*>("paintbox1")->width(), 656);
    // Landscape: 66 x 33 from y 4 + 16; portrait 33 x 66 from x 82 + 16.
    QCOMPARE(At(pixels, 9 + 33, 4 + 16), QColor(Qt::red));
    QCOMPARE(At(pixels, 9 + 33, 4 + 15), QColor(Qt::white));
    QCOMPARE(At(pixels, 9 + 33, 4 + 48), QColor(Qt::red));
    QCOMPARE(At(pixels, 9 + 33, 4 + 49), QColor(Qt::white));
    QCOMPARE(At(pixels, 82 + 16, 40), QColor(Qt::blue));
    QCOMPARE(At(pixels, 82 + 15, 40), QColor(Qt::white));
    QCOMPARE(At(pixels, 82 + 48, 40), QColor(Qt::blue));
    QCOMPARE(At(pixels, 82 + 49, 40), QColor(Qt::white));
    // The undecodable file keeps its cell, marked.
    QVERIFY(At(pixels, 155 + 33, 4 + 10) != QColor(Qt::white));
    // The selection frame is painted over the first cell only.
    const WorkBitmap painted = browser->PaintedStrip();
    // The selection frame is blended only into the painted copy, at the selected cell. Pixels()
    // keeps the bare thumbnails, and cell 1 is identical in both.
    QVERIFY(At(painted, 9 + 1, 4 + 33) != At(pixels, 9 + 1, 4 + 33));
    QCOMPARE(At(painted, 82 + 1, 4 + 33), At(pixels, 82 + 1, 4 + 33));

    // Another category, then a new opening: "Protection" again, first picture.
    QTest::mouseClick(browser->findChild<QPushButton*>("VaskButton3"), Qt::LeftButton);
    QCOMPARE(browser->Category(), 2);
    QCOMPARE(browser->Pictures().size(), 1);
    QVERIFY(!browser->findChild<QPushButton*>("VaskButton3")->isEnabled());
    QVERIFY(browser->findChild<QPushButton*>("VaskButton1")->isEnabled());
    QTest::mouseClick(browser->findChild<QPushButton*>("VaskButton2"), Qt::LeftButton);
    // A category whose folder does not exist shows no pictures and selects nothing (-1).
    QVERIFY(browser->Pictures().isEmpty());  // no folder: an empty strip
    QCOMPARE(browser->Selected(), -1);
    // Reopening after reject resets to category 0 and its first picture, whatever was shown
    // before.
    browser->reject();
    browser->show();
    QCOMPARE(browser->Category(), 0);
    QCOMPARE(browser->Selected(), 0);
}

void PictureLibraryTest::selectingAndChoosing() {
    const QString protection = Category("Protection");
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        WritePicture(protection + name, {10, 10}, Qt::red);
    }
    auto browser = Browser();
    browser->show();
    QWidget* view = browser->findChild<QWidget*>("paintbox1");
    // A left click selects the cell under it. A right click does not change the selection, nor
    // does a click past the last cell. A middle click does select.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(150, 40));
    QCOMPARE(browser->Selected(), 2);
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(80, 40));
    QCOMPARE(browser->Selected(), 2);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(230, 40));  // past the last cell
    QCOMPARE(browser->Selected(), 2);
    QTest::mouseClick(view, Qt::MiddleButton, {}, QPoint(80, 40));
    QCOMPARE(browser->Selected(), 1);
    // Accepting returns the selected picture's full path: index 1 is b.png in natural order.
    QTest::mouseClick(browser->findChild<QPushButton*>("ok_BUTTON"), Qt::LeftButton);
    QCOMPARE(browser->result(), int(QDialog::Accepted));
    QCOMPARE(browser->Chosen(), protection + "b.png");

    browser->show();
    // Showing again clears the previous choice. A double click selects and accepts in one gesture.
    QVERIFY(browser->Chosen().isEmpty());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(150, 40));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(150, 40));
    QCOMPARE(browser->result(), int(QDialog::Accepted));
    QCOMPARE(browser->Chosen(), protection + "c.png");
}

void PictureLibraryTest::cancelChoosesNothing() {
    WritePicture(Category("Protection") + "a.png", {10, 10}, Qt::red);
    WritePicture(Category("Protection") + "b.png", {10, 10}, Qt::red);
    // Through the call the image editor makes: exec() and the buttons.
    std::optional<QString> chosen = QStringLiteral("untouched");
    // The zero-delay timer fires once exec's modal loop is running, so the browser is then the
    // active modal widget.
    QTimer::singleShot(0, [] {
        auto* browser = qobject_cast<PictureBrowser*>(QApplication::activeModalWidget());
        QVERIFY(browser);
        // x 80 falls in cell 1, so b.png is selected before each button press.
        browser->SelectAt(80);
        QTest::mouseClick(browser->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
    });
    chosen = ChooseWatermarkPicture(nullptr, folders_);
    QVERIFY(!chosen);

    QTimer::singleShot(0, [] {
        auto* browser = qobject_cast<PictureBrowser*>(QApplication::activeModalWidget());
        QVERIFY(browser);
        browser->SelectAt(80);
        QTest::mouseClick(browser->findChild<QPushButton*>("ok_BUTTON"), Qt::LeftButton);
    });
    chosen = ChooseWatermarkPicture(nullptr, folders_);
    QCOMPARE(chosen.value_or(QString()), folders_.CategoryFolder(0) + "b.png");
}

void PictureLibraryTest::animatesGifAndMultiImagePictures() {
    const QString animated = Category("Animated");
    WritePicture(animated + "1.png", {10, 10}, Qt::green);
    // Two frames, red then blue, 40 x 20: each stretched over the whole cell.
    QVERIFY(!WritePicture(root_->path() + "/frame1.png", {40, 20}, Qt::red).isEmpty());
    QVERIFY(!WritePicture(root_->path() + "/frame2.png", {40, 20}, Qt::blue).isEmpty());
    // ffmpeg joins the two frames into a looping GIF at ten frames a second.
    const auto run = media_fixtures::RunTool(
        "ffmpeg", {"-v", "error", "-y", "-framerate", "10", "-i", root_->path() + "/frame%d.png",
                   "-loop", "0", animated + "2.gif"});
    QVERIFY2(run.ok, run.err.constData());
    QVERIFY(!WriteBytes(animated + "3.ico", TwoImageIcon()).isEmpty());

    auto browser = Browser();
    browser->show();
    QTest::mouseClick(browser->findChild<QPushButton*>("VaskButton0"), Qt::LeftButton);
    QVERIFY(Built(*browser));
    // Cell 0 holds the still 1.png, so selecting it starts no animation.
    QVERIFY(!browser->Animating());  // a still picture is selected

    const auto cellCorner = [&](int index) {
        // A 40 x 20 frame fitted to the cell would leave the corner white; seeing red or blue
        // there shows each frame is stretched over the whole cell.
        return At(browser->Strip().Pixels(), strip::CellLeft(index) + 1, strip::kTop + 1);
    };
    for (int index : {1, 2}) {
        browser->SelectAt(strip::CellLeft(index));
        QVERIFY(browser->Animating());
        // Both frames turn up, each over the whole cell (the corner too).
        QTRY_VERIFY_WITH_TIMEOUT(IsBlue(cellCorner(index)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(IsRed(cellCorner(index)), 20000);
    }
    // Leaving the cell stops its animation; the cell keeps its last frame.
    browser->SelectAt(0);
    QVERIFY(!browser->Animating());
    const QColor last = cellCorner(2);
    QTest::qWait(250);
    QCOMPARE(cellCorner(2), last);
}

void PictureLibraryTest::importLandsLastInUser() {
    const QString user = folders_.user;
    QVERIFY(QDir().mkpath(user));
    // Nine files named 01, 03 and 05 to 11, so the count-plus-one start of 10 is taken, as is 11,
    // and the import becomes 12.png.
    for (int i : {1, 3, 5, 6, 7, 8, 9, 10, 11}) {
        WritePicture(user + QStringLiteral("%1.png").arg(i, 2, 10, QChar('0')), {10, 10}, Qt::red);
    }
    const QString source =
        WritePicture(root_->path() + "/my logo.png", {30, 10}, QColor(255, 0, 0, 100));
    WritePicture(Category("Protection") + "a.png", {10, 10}, Qt::red);

    auto browser = Browser();
    browser->pickFile = [&](QWidget*) { return source; };
    browser->show();
    QTest::mouseClick(browser->findChild<QPushButton*>("browse_button"), Qt::LeftButton);
    // A successful import switches to the user category, disables its button and lists the new
    // picture last.
    QCOMPARE(browser->Category(), kUserCategory);
    QVERIFY(!browser->findChild<QPushButton*>("VaskButton10")->isEnabled());
    QCOMPARE(browser->Pictures().size(), 10);
    QCOMPARE(browser->Pictures().last(), user + "12.png");  // 9 files + 1 = 10 taken, 11 taken
    QVERIFY(told_.isEmpty());
    QScrollBar* bar = browser->StripArea()->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The scroll bar ends at its maximum, so the new last cell is in view.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(Built(*browser));

    // A cancelled dialog changes nothing.
    browser->pickFile = [](QWidget*) { return QString(); };
    browser->OpenCategory(0);
    QTest::mouseClick(browser->findChild<QPushButton*>("browse_button"), Qt::LeftButton);
    QCOMPARE(browser->Category(), 0);
}

void PictureLibraryTest::importRefusalsAreTold() {
    const QString outside = root_->path() + "/outside/";
    QVERIFY(QDir().mkpath(outside));
    WriteBytes(outside + "broken.png", "\x89PNG\r\n\x1a\n garbage");
    QFile::copy(WritePicture(outside + "photo.jpg", {10, 10}, Qt::red, "JPEG"), outside + "a.jif");
    auto browser = Browser();
    browser->show();
    for (const char* name : {"broken.png", "a.jif"}) {
        browser->pickFile = [&](QWidget*) { return outside + name; };
        // Each refusal still switches to the user category, which stays empty, and reports one
        // message naming the refused file.
        browser->Import();
        QCOMPARE(browser->Category(), kUserCategory);
        QVERIFY(browser->Pictures().isEmpty());
    }
    QCOMPARE(told_.size(), 2);
    QVERIFY(told_[0].contains("broken.png"));
    QVERIFY(told_[1].contains("a.jif"));
}

void PictureLibraryTest::uncreatableUserFolderIsNamed() {
    QVERIFY(!WriteBytes(root_->path() + "/file", "a file, not a folder").isEmpty());
    // The user folder lies under a regular file, so it cannot be created.
    folders_.user = root_->path() + "/file/User/";
    const QString source = WritePicture(root_->path() + "/a.png", {10, 10}, Qt::red);
    auto browser = Browser();
    browser->pickFile = [&](QWidget*) { return source; };
    browser->show();
    browser->Import();
    // The window stays on category 0, and the message names the folder that could not be made.
    QCOMPARE(browser->Category(), 0);
    QCOMPARE(told_.size(), 1);
    QVERIFY2(told_[0].contains(folders_.user), qPrintable(told_[0]));
}

void PictureLibraryTest::deleteAsksAndKeepsTheScroll() {
    const QString protection = Category("Protection");
    for (int i = 1; i <= 20; ++i) {
        WritePicture(protection + QStringLiteral("%1.png").arg(i), {10, 10}, Qt::red);
    }
    auto browser = Browser();
    browser->show();
    QScrollBar* bar = browser->StripArea()->horizontalScrollBar();
    // The scroll position is set before deleting, to show that the deletion does not move it.
    bar->setValue(300);
    // Cell 5 in natural order is 6.png.
    browser->SelectAt(strip::CellLeft(5));
    QTest::mouseClick(browser->findChild<QPushButton*>("del_button"), Qt::LeftButton);
    // The stub answers No, so the file stays.
    QVERIFY(QFile::exists(protection + "6.png"));  // answered No

    browser->confirmDelete = [](QWidget*) { return true; };
    QTest::mouseClick(browser->findChild<QPushButton*>("del_button"), Qt::LeftButton);
    QVERIFY(!QFile::exists(protection + "6.png"));
    QCOMPARE(browser->Pictures().size(), 19);
    // After a deletion the selection returns to the first picture, with no message and the scroll
    // position kept at 300.
    QCOMPARE(browser->Selected(), 0);
    QCOMPARE(bar->value(), 300);
    QVERIFY(told_.isEmpty());
}

QTEST_MAIN(PictureLibraryTest)
#include "picture_library_test.moc"
