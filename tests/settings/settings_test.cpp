/*
 * Tests Settings, which keeps its values as keys of the [Setup] section of one INI file, using a
 * temporary folder as both the file's home and the program folder. Each test builds Settings from
 * an INI path and a program folder, then edits the file by hand or through setters and checks both
 * the getters and the exact file text. The tests pin down several rules: reads never create
 * anything, getters see writes by other objects and outside edits at once, failed reads and writes
 * fall back to defaults, and ForProgram chooses between the program folder and the user's folders.
 * PlacesFor is checked for where program data is looked up.
 */
#include "settings/Settings.h"
#include "settings/ProgramPlaces.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    // Serves as the program folder handed to Settings, so defaults such as Complete.wav and the
    // OutputVideo folder are looked up under it.
    QString Dir() const { return dir_.path(); }
    QString IniPath() const { return dir_.filePath("Setup.ini"); }
    // Builds a fresh object over the same file on each call; objects made this way share state
    // only through that file.
    Settings Make() const { return Settings(IniPath(), Dir()); }

    // Truncates so each case starts from exactly the given text; a failing ASSERT here returns
    // from this helper only, not from the calling test.
    void WriteFile(const QByteArray& text) const {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Gives an empty string when the file cannot be opened, so a missing file and an empty one
    // compare the same.
    QString FileText() const {
        QFile file(IniPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Removed with its contents when the fixture is destroyed, so every test starts from an empty
    // folder.
    QTemporaryDir dir_;
};

// Only getters run here, so beyond the defaults this shows that no read creates the INI file or
// the default output folder.
TEST_F(SettingsTest, NoFileGivesEveryDefaultAndReadsCreateNothing) {
    const Settings s = Make();
    EXPECT_EQ(s.OutputDIR(), Dir() + "/");
    EXPECT_EQ(s.SnapDIR(), Dir() + "/");
    EXPECT_EQ(s.Snap(), "JPEG");
    EXPECT_TRUE(s.SnapIsJpeg());
    EXPECT_EQ(s.SoundFile(), Dir() + "/Complete.wav");
    EXPECT_TRUE(s.Sound());
    EXPECT_EQ(s.ThreadMode(), 3);
    EXPECT_TRUE(s.Updata());
    EXPECT_EQ(s.Autoupdata(), 1);
    EXPECT_EQ(s.Date(), "2010-02-02");
    EXPECT_EQ(s.DateCount(), 0);
    EXPECT_EQ(s.Logo(), "");
    EXPECT_EQ(s.ScrollTip(), "0");
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_FALSE(QFile::exists(Dir() + "/OutputVideo"));
}

// Defaults are worked out again on each call: the same object moves from Dir()/ to
// Dir()/OutputVideo/ as soon as that folder exists.
TEST_F(SettingsTest, DefaultFoldersCountFromTheMomentTheyExist) {
    const Settings s = Make();
    EXPECT_EQ(s.OutputDIR(), Dir() + "/");
    EXPECT_EQ(s.SnapDIR(), Dir() + "/");

    ASSERT_TRUE(QDir(Dir()).mkdir("OutputVideo"));
    EXPECT_EQ(s.OutputDIR(), Dir() + "/OutputVideo/");
    // The snapshot default depends on OutputPicture alone, so creating OutputVideo leaves it
    // unchanged.
    EXPECT_EQ(s.SnapDIR(), Dir() + "/");

    ASSERT_TRUE(QDir(Dir()).mkdir("OutputPicture"));
    EXPECT_EQ(s.SnapDIR(), Dir() + "/OutputPicture/");

    // A stored folder wins over the default.
    WriteFile("[Setup]\nOutputDIR=/srv/videos/\n");
    // The file is written after the object was built and is still picked up, since nothing is
    // cached.
    EXPECT_EQ(s.OutputDIR(), "/srv/videos/");
}

// Each line is written alone under [Setup] and read back through one object, and results are
// compared as text so ints and bools share a table.
TEST_F(SettingsTest, StoredValuesAreInterpretedAndOutOfRangeNumbersClamped) {
    struct Case {
        QByteArray line;
        std::function<QString(const Settings&)> read;
        QString expected;
    };
    const auto threadMode = [](const Settings& s) { return QString::number(s.ThreadMode()); };
    const auto autoupdata = [](const Settings& s) { return QString::number(s.Autoupdata()); };
    const auto sound = [](const Settings& s) { return QString::number(s.Sound()); };
    const auto updata = [](const Settings& s) { return QString::number(s.Updata()); };
    const auto jpeg = [](const Settings& s) { return QString::number(s.SnapIsJpeg()); };
    const auto dateCount = [](const Settings& s) { return QString::number(s.DateCount()); };
    // Worked cases: ThreadMode 9 clamps to 5, -2 to 0, and non-numeric text gives the default 3;
    // Autoupdata clamps to 0..2; Sound is false only for exactly 0; Updata=yes reads as true;
    // Date_count takes decimal only, with blanks around key and value ignored.
    const Case cases[] = {
        {"Snap=JPEG", jpeg, "1"},
        {"Snap=jpeg", jpeg, "0"},  // only the exact text selects JPEG
        {"Snap=BMP", jpeg, "0"},
        {"ThreadMode=9", threadMode, "5"},
        {"ThreadMode=-2", threadMode, "0"},
        {"ThreadMode=1", threadMode, "1"},
        {"ThreadMode=high", threadMode, "3"},
        {"Autoupdata=7", autoupdata, "2"},
        {"Autoupdata=-1", autoupdata, "0"},
        {"Autoupdata=0", autoupdata, "0"},
        {"Sound=7", sound, "1"},
        {"Sound=-1", sound, "1"},
        {"Sound=0", sound, "0"},
        {"Sound=abc", sound, "1"},
        {"Sound=", sound, "1"},
        {"Updata=0", updata, "0"},
        {"Updata=yes", updata, "1"},
        {"Date_count=12", dateCount, "12"},
        {"Date_count=0x10", dateCount, "0"},  // decimal only
        {"  Date_count =  4  ", dateCount, "4"},
    };
    // One object reused across all cases shows that every read goes back to the file.
    const Settings s = Make();
    for (const Case& c : cases) {
        WriteFile("[Setup]\n" + c.line + "\n");
        EXPECT_EQ(c.read(s), c.expected) << c.line.constData();
    }
}

// A key before any header and keys in [Other] are both ignored, leaving the defaults 3 and JPEG.
TEST_F(SettingsTest, KeysOutsideSectionSetupAreNotRead) {
    WriteFile("ThreadMode=1\n[Other]\nThreadMode=2\nSnap=BMP\n");
    const Settings s = Make();
    EXPECT_EQ(s.ThreadMode(), 3);
    EXPECT_EQ(s.Snap(), "JPEG");
}

// The comment line, other sections and blank lines survive byte for byte; an existing key is
// replaced in place and a new key (Snap) goes after the last key of [Setup], ahead of the blank
// line before [Tail].
TEST_F(SettingsTest, WriteReplacesOnlyItsKey) {
    WriteFile(
        "; kept as written\n"
        "[Other]\n"
        "ThreadMode=2\n"
        "\n"
        "[Setup]\n"
        "Sound=0\n"
        "ThreadMode=1\n"
        "\n"
        "[Tail]\n"
        "x=y\n");
    Settings s = Make();
    s.SetThreadMode(4);
    s.SetSnap("BMP");

    EXPECT_EQ(FileText(),
              "; kept as written\n"
              "[Other]\n"
              "ThreadMode=2\n"
              "\n"
              "[Setup]\n"
              "Sound=0\n"
              "ThreadMode=4\n"
              "Snap=BMP\n"
              "\n"
              "[Tail]\n"
              "x=y\n");
    EXPECT_EQ(s.ThreadMode(), 4);
    EXPECT_FALSE(s.Sound());
    EXPECT_EQ(s.Snap(), "BMP");

    // Another INI reader sees the same, well-formed file.
    const QSettings other(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(other.value("Other/ThreadMode").toString(), "2");
    EXPECT_EQ(other.value("Setup/ThreadMode").toString(), "4");
    EXPECT_EQ(other.value("Tail/x").toString(), "y");
}

// Booleans are stored as 1 and 0, the first write adds the [Setup] header, and new keys follow in
// order of their first write.
TEST_F(SettingsTest, FirstWriteCreatesThePlainFileWithOneAndZeroForBooleans) {
    Settings s = Make();
    s.SetSound(false);
    EXPECT_EQ(FileText(), "[Setup]\nSound=0\n");
    s.SetSound(true);
    s.SetDateCount(12);
    s.SetDate("2024-05-06");
    EXPECT_EQ(FileText(), "[Setup]\nSound=1\nDate_count=12\nDate=2024-05-06\n");
}

// First case: the missing final newline is added, then a blank line and a new [Setup] go at the
// end. Second case: the key lands right under the empty header, before [Other].
TEST_F(SettingsTest, NewKeyGoesIntoSectionSetupWhereverItIs) {
    const struct {
        QByteArray before;
        QString after;
    } cases[] = {
        // No final line end, no Setup section yet.
        {"[Other]\nk=v", "[Other]\nk=v\n\n[Setup]\nlogo=/pics/logo.png\n"},
        // An empty Setup section followed by another one.
        {"[Setup]\n[Other]\nk=v\n", "[Setup]\nlogo=/pics/logo.png\n[Other]\nk=v\n"},
    };
    Settings s = Make();
    for (const auto& c : cases) {
        WriteFile(c.before);
        s.SetLogo("/pics/logo.png");
        EXPECT_EQ(FileText(), c.after) << c.before.constData();
    }
}

// Two objects over one path: the reader sees each of the writer's values on its next call.
TEST_F(SettingsTest, WritesByAnotherObjectAndExternalEditsAreSeenAtOnce) {
    Settings writer = Make();
    const Settings reader = Make();
    writer.SetOutputDIR("/a/");
    EXPECT_EQ(reader.OutputDIR(), "/a/");
    writer.SetOutputDIR("/b/");
    EXPECT_EQ(reader.OutputDIR(), "/b/");

    // An edit by another process that keeps the file's length and lands in the
    // same millisecond as our own write: repeated, so that a reader trusting
    // size and modification time would be caught.
    for (int i = 0; i < 200; ++i) {
        writer.SetSound(true);
        ASSERT_TRUE(reader.Sound());
        WriteFile("[Setup]\nSound=0\n");
        ASSERT_FALSE(reader.Sound()) << "round " << i;
        ASSERT_FALSE(writer.Sound()) << "round " << i;
    }
}

// Non-ASCII text, outer blanks, quotes, INI special characters and the empty string must all read
// back exactly as set.
TEST_F(SettingsTest, ValuesRoundTripUnchanged) {
    const QString values[] = {
        QString::fromUtf8("/home/anna/My Videos/Vidéos 東京/"),
        " leading and trailing blanks ",
        "\"already quoted\"",
        "a;b#c=d,e\\f@g[h]",
        "",
    };
    Settings s = Make();
    for (const QString& value : values) {
        s.SetOutputDIR(value);
        EXPECT_EQ(s.OutputDIR(), value) << value.toStdString();
    }

    // An ordinary path stays readable text in the file.
    s.SetOutputDIR(values[0]);
    EXPECT_TRUE(
        FileText().contains(QString::fromUtf8("OutputDIR=/home/anna/My Videos/Vidéos 東京/\n")))
        << FileText().toStdString();
}

// A folder at the INI path: setters fail without error, and getters give defaults, with OutputDIR
// falling back to Dir()/ because OutputVideo does not exist.
TEST_F(SettingsTest, FailedWritesAreIgnoredAndReadsGiveDefaults) {
    // A folder where the file should be: it can be neither read nor written.
    ASSERT_TRUE(QDir(Dir()).mkdir("Setup.ini"));
    Settings s = Make();
    s.SetSound(false);
    s.SetThreadMode(5);
    s.SetOutputDIR("/x/");
    EXPECT_TRUE(s.Sound());
    EXPECT_EQ(s.ThreadMode(), 3);
    EXPECT_EQ(s.OutputDIR(), Dir() + "/");
}

// A parent path component is a regular file, so the INI file cannot be created and the setter has
// no effect.
TEST_F(SettingsTest, WriteUnderAFileInsteadOfAFolderIsIgnored) {
    QFile blocker(Dir() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings s(Dir() + "/blocker/Setup.ini", Dir());
    s.SetSnap("BMP");
    EXPECT_EQ(s.Snap(), "JPEG");
}

// Points HOME and XDG_CONFIG_HOME at a temporary home so user folders resolve under home_.
// TearDown unsets XDG_CONFIG_HOME if qgetenv returned a null array, meaning it was unset before.
class ForProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldHome_ = qgetenv("HOME");
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    }
    void TearDown() override {
        qputenv("HOME", oldHome_);
        if (oldConfig_.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        }
    }

    QTemporaryDir home_;
    // Stands in for the folder holding the program binary.
    QTemporaryDir program_;
    QByteArray oldHome_;
    QByteArray oldConfig_;
};

// A writable program folder: not installed, the INI sits beside the program, defaults are relative
// to it, and the first write creates the file there.
TEST_F(ForProgramTest, WritableProgramFolderKeepsSettingsBesideTheProgram) {
    Settings s = Settings::ForProgram(program_.path());
    EXPECT_FALSE(s.Installed());
    EXPECT_EQ(s.IniPath(), program_.path() + "/Setup.ini");
    EXPECT_EQ(s.OutputDIR(), program_.path() + "/");
    s.SetSnap("BMP");
    EXPECT_TRUE(QFile::exists(program_.path() + "/Setup.ini"));
}

// The folder cannot be written, so the INI moves under XDG_CONFIG_HOME, while the sound still
// comes from the program folder because there is no share folder. The default folders prefer the
// program-named subfolders of Videos and Pictures once they exist, and writing never creates
// programDir.
TEST_F(ForProgramTest, UnwritableProgramFolderUsesTheUserFolders) {
    // A folder that does not exist cannot be written, even by root.
    const QString programDir = program_.path() + "/missing/bin";
    Settings s = Settings::ForProgram(programDir);
    EXPECT_TRUE(s.Installed());
    EXPECT_EQ(s.IniPath(), home_.path() + "/config/tessaly/Setup.ini");
    EXPECT_EQ(s.SoundFile(), programDir + "/Complete.wav");

    EXPECT_EQ(s.OutputDIR(), home_.path() + "/Videos/");
    EXPECT_EQ(s.SnapDIR(), home_.path() + "/Pictures/");
    ASSERT_TRUE(QDir().mkpath(home_.path() + "/Videos/Tessaly"));
    ASSERT_TRUE(QDir().mkpath(home_.path() + "/Pictures/Tessaly"));
    EXPECT_EQ(s.OutputDIR(), home_.path() + "/Videos/Tessaly/");
    EXPECT_EQ(s.SnapDIR(), home_.path() + "/Pictures/Tessaly/");

    s.SetThreadMode(2);
    EXPECT_EQ(s.ThreadMode(), 2);
    EXPECT_TRUE(QFile::exists(home_.path() + "/config/tessaly/Setup.ini"));
    EXPECT_FALSE(QFile::exists(programDir));
}

// bin is writable, but share/<name> beside it makes this an installed layout, so data comes from
// share and settings go under the config home.
TEST_F(ForProgramTest, InstalledLayoutNeverWritesBesideThePrograms) {
    // <prefix>/bin writable (as /usr/bin is for root), the data in
    // <prefix>/share/tessaly: settings and defaults go to the user's folders.
    const QString prefix = program_.path() + "/usr";
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/share/tessaly"));
    Settings s = Settings::ForProgram(prefix + "/bin");
    EXPECT_TRUE(s.Installed());
    EXPECT_EQ(s.IniPath(), home_.path() + "/config/tessaly/Setup.ini");
    EXPECT_EQ(s.DataDir(), prefix + "/share/tessaly");
    EXPECT_EQ(s.SoundFile(), prefix + "/share/tessaly/Complete.wav");
    EXPECT_EQ(s.OutputDIR(), home_.path() + "/Videos/");
    EXPECT_EQ(s.SnapDIR(), home_.path() + "/Pictures/");
    s.SetThreadMode(1);
    // bin must stay empty after a write.
    EXPECT_EQ(QDir(prefix + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(QFile::exists(home_.path() + "/config/tessaly/Setup.ini"));
}

// dataDir becomes <prefix>/share/<name> only when that folder exists; a share folder without it,
// or a missing path, falls back to the program folder with installedLayout false.
// Settings::ForProgram still reports Installed for missing/bin, so Installed is more than
// installedLayout.
TEST(ProgramPlacesTest, DataBesideTheProgramOrInTheInstalledPrefix) {
    QTemporaryDir root;
    const QString r = root.path();
    ASSERT_TRUE(QDir().mkpath(r + "/build/bin/Data"));
    ASSERT_TRUE(QDir().mkpath(r + "/usr/bin"));
    ASSERT_TRUE(QDir().mkpath(r + "/usr/share/tessaly/Data"));
    ASSERT_TRUE(QDir().mkpath(r + "/other/bin"));
    ASSERT_TRUE(QDir().mkpath(r + "/other/share"));  // share, but no tessaly in it
    struct Case {
        QString programDir;
        QString dataDir;
        bool installed;
    };
    for (const Case& c : {Case{r + "/build/bin", r + "/build/bin", false},
                          Case{r + "/usr/bin", r + "/usr/share/tessaly", true},
                          Case{r + "/other/bin", r + "/other/bin", false},
                          Case{r + "/missing/bin", r + "/missing/bin", false}}) {
        const ProgramPlaces places = PlacesFor(c.programDir);
        EXPECT_EQ(places.programDir, c.programDir);
        EXPECT_EQ(places.dataDir, c.dataDir) << c.programDir.toStdString();
        EXPECT_EQ(places.installedLayout, c.installed) << c.programDir.toStdString();
    }
}

// Built directly over an unwritable program folder: Installed stays false, yet the snapshot
// default moves to Pictures, and an explicit folder is returned as stored, with no slash added.
TEST_F(ForProgramTest, SnapshotsGoToPicturesWhenTheProgramFolderIsNotWritable) {
    // Settings kept elsewhere, a program folder nobody can write to.
    Settings s(home_.path() + "/Setup.ini", program_.path() + "/missing/bin");
    EXPECT_FALSE(s.Installed());
    EXPECT_EQ(s.SnapDIR(), home_.path() + "/Pictures/");
    s.SetSnapDIR("/chosen");
    EXPECT_EQ(s.SnapDIR(), "/chosen");
}

}  // namespace
