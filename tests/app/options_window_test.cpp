// The Options window over a Setup.ini in a scratch folder: loading,
// enabling, storing at once, Cancel, Reset and the sound file browser.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/OptionsWindow.h"
#include "maintenance/UpdateCheck.h"
#include "maintenance/UpdateHooks.h"
#include "settings/Settings.h"

namespace {

// A program folder of its own for every test, holding Setup.ini.
struct ProgramFolder {
    // The QTemporaryDir removes its folder when the ProgramFolder goes out of scope, so no test
    // sees another test's Setup.ini.
    QTemporaryDir dir;

    QString IniPath() const { return dir.filePath(QStringLiteral("Setup.ini")); }
    // Each call builds a new Settings over the same ini path and folder. The tests call it again
    // after a window action to read back what actually reached the file.
    Settings Open() const { return Settings(IniPath(), dir.path()); }
    // Truncate makes the file hold exactly the given text. A failing QVERIFY here returns only
    // from this helper, not from the calling test.
    void WriteIni(const QByteArray& text) const {
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Returns an empty byte array when the file cannot be opened, for example before the window
    // has stored anything.
    QByteArray IniText() const {
        QFile file(IniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Looks a control up by its object name and stops the whole run with qFatal if it is missing, so a
// renamed control fails loudly instead of through a null pointer.
template <typename T>
T* Control(const OptionsWindow& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
}

// Priorities are picked by the radio button's visible caption inside grpPriority, not by index.
// qFatal does not return, so no return follows the loop.
QAbstractButton* PriorityItem(const OptionsWindow& window, const QString& caption) {
    for (auto* radio : Control<QWidget>(window, "grpPriority")->findChildren<QRadioButton*>()) {
        if (radio->text() == caption) return radio;
    }
    qFatal("no priority item %s", qPrintable(caption));
}

}  // namespace

class OptionsWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void loadsAndStoresBackTheSettings_data();
    void loadsAndStoresBackTheSettings();
    void soundCheckEnablesTheFileAndStoresAtOnce();
    void cancelRestoresTheStateOfTheLastShowing();
    void resetLeavesTheUpdateSettings();
    void browseTakesTheChosenWaveFile();
    void afterDoneIsMirroredButNotStored();
};

// Each row gives the ini text to write, or none, and the values the window must show and then
// store back.
void OptionsWindowTest::loadsAndStoresBackTheSettings_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("soundFile");  // "" = Complete.wav in the program folder
    QTest::addColumn<bool>("sound");
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("updates");
    QTest::addColumn<int>("interval");

    // With no Setup.ini the expected values are priority 3, sound on, updates on and interval 1.
    // The empty soundFile stands for Complete.wav in the program folder.
    QTest::newRow("no Setup.ini") << QByteArray() << QString() << true << 3 << true << 1;
    QTest::newRow("stored values")
        << QByteArray(
               "[Setup]\nSoundFile=/sounds/ding.wav\nSound=0\nThreadMode=1\n"
               "Updata=0\nAutoupdata=2\n")
        << "/sounds/ding.wav" << false << 1 << false << 2;
    // ThreadMode=9 must show as 5, the highest item. The keys left out fall back to the same
    // values as the "no Setup.ini" row.
    QTest::newRow("ThreadMode above 5 is Highest")
        << QByteArray("[Setup]\nThreadMode=9\n") << QString() << true << 5 << true << 1;
}

void OptionsWindowTest::loadsAndStoresBackTheSettings() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, soundFile);
    QFETCH(bool, sound);
    QFETCH(int, priority);
    QFETCH(bool, updates);
    QFETCH(int, interval);
    ProgramFolder folder;
    // An empty ini column leaves the folder with no Setup.ini, so the built-in defaults are the
    // ones being loaded.
    if (!ini.isEmpty()) folder.WriteIni(ini);
    // The temporary folder differs on every run, so this path can only be resolved here and not in
    // the data table.
    if (soundFile.isEmpty()) soundFile = folder.dir.filePath(QStringLiteral("Complete.wav"));

    // The window is never shown in this test. Loading, and storing back as checked below, both
    // happen by construction alone.
    OptionsWindow window(folder.Open());
    QCOMPARE(window.windowTitle(), QStringLiteral("Option"));
    // The after-done choice does not come from the ini; every new window starts at
    // OpenDestinationFolder.
    QCOMPARE(window.AfterDone(), int(OptionsWindow::OpenDestinationFolder));
    QCOMPARE(Control<QComboBox>(window, "ComboBox1")->currentText(),
             QStringLiteral("Open Destination Folder"));
    // Spelt as the main menu's "After Done" items.
    QCOMPARE(Control<QComboBox>(window, "ComboBox1")->itemText(3),
             QStringLiteral("Exit and Open Destination Folder"));
    QCOMPARE(window.Priority(), priority);
    QCOMPARE(window.SoundFile(), soundFile);
    QCOMPARE(window.PlaySound(), sound);
    QCOMPARE(window.CheckUpdates(), updates);
    QCOMPARE(window.UpdateInterval(), interval);
    // The dependants are enabled by the loaded values.
    QCOMPARE(Control<QLineEdit>(window, "Edit3")->isEnabled(), sound);
    QCOMPARE(Control<QPushButton>(window, "openfolderbutton")->isEnabled(), sound);
    QCOMPARE(Control<QComboBox>(window, "ComboBox3")->isEnabled(), updates);

    // Every loaded value is stored back as the window shows it.
    const Settings stored = folder.Open();
    // The -1 default makes a missing key fail, since no expected value is -1. For the "above 5"
    // row, the file must now hold 5 rather than the 9 written.
    QCOMPARE(stored.ReadInt(QStringLiteral("ThreadMode"), -1), priority);
    QCOMPARE(stored.ReadText(QStringLiteral("SoundFile"), QString()), soundFile);
    QCOMPARE(stored.ReadInt(QStringLiteral("Sound"), -1), int(sound));
    QCOMPARE(stored.ReadInt(QStringLiteral("Updata"), -1), int(updates));
    QCOMPARE(stored.ReadInt(QStringLiteral("Autoupdata"), -1), interval);
}

// Clicks need a shown window. Every click must write its key to the file at once, without OK.
void OptionsWindowTest::soundCheckEnablesTheFileAndStoresAtOnce() {
    ProgramFolder folder;
    OptionsWindow window(folder.Open());
    window.show();
    auto* check = Control<QCheckBox>(window, "Sound_complete");
    auto* field = Control<QLineEdit>(window, "Edit3");
    auto* browse = Control<QPushButton>(window, "openfolderbutton");
    QVERIFY(field->isEnabled() && browse->isEnabled());

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!check->isChecked());
    QVERIFY(!field->isEnabled());
    QVERIFY(!browse->isEnabled());
    // The newlines on both sides match Sound=0 only as a whole line, not as the tail of a longer
    // key.
    QVERIFY(folder.IniText().contains("\nSound=0\n"));

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(field->isEnabled() && browse->isEnabled());
    QVERIFY(folder.IniText().contains("\nSound=1\n"));

    // The update interval follows its own check box the same way.
    QTest::mouseClick(Control<QCheckBox>(window, "update_check"), Qt::LeftButton);
    QVERIFY(!Control<QComboBox>(window, "ComboBox3")->isEnabled());
    // Updates start on with no Setup.ini, so one click turns them off and Updata reads back false.
    QCOMPARE(folder.Open().Updata(), false);
    window.accept();
}

// Four changes are made while the window is shown and each reaches the file. Cancel must then
// return both the window and the file to the values at show().
void OptionsWindowTest::cancelRestoresTheStateOfTheLastShowing() {
    ProgramFolder folder;
    OptionsWindow window(folder.Open());
    // The spy shows that Cancel also emits afterDoneChanged with the restored value, not only sets
    // it.
    QSignalSpy afterDone(&window, &OptionsWindow::afterDoneChanged);

    window.show();
    QTest::mouseClick(PriorityItem(window, QStringLiteral("Idle")), Qt::LeftButton);
    QCOMPARE(window.Priority(), 0);
    QCOMPARE(folder.Open().ThreadMode(), 0);  // stored at once
    // This relies on the after-done enum values being the indexes of the ComboBox1 items.
    Control<QComboBox>(window, "ComboBox1")->setCurrentIndex(OptionsWindow::ShutDown);
    // Index 2 of ComboBox3 is expected to store Autoupdata=2, as read back two lines below.
    Control<QComboBox>(window, "ComboBox3")->setCurrentIndex(2);
    QTest::mouseClick(Control<QCheckBox>(window, "Sound_complete"), Qt::LeftButton);
    QCOMPARE(folder.Open().Autoupdata(), 2);

    QTest::mouseClick(Control<QPushButton>(window, "CANCEL_BUTTON"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    // 3 is the Normal priority that a run with no Setup.ini loads.
    QCOMPARE(window.Priority(), 3);
    QVERIFY(PriorityItem(window, QStringLiteral("Normal"))->isChecked());
    QCOMPARE(window.AfterDone(), int(OptionsWindow::OpenDestinationFolder));
    // last() is the newest emission, the one Cancel makes when it undoes the ShutDown chosen
    // above.
    QCOMPARE(afterDone.last().at(0).toInt(), int(OptionsWindow::OpenDestinationFolder));
    QVERIFY(window.PlaySound());
    QCOMPARE(window.UpdateInterval(), 1);
    Settings stored = folder.Open();
    QCOMPARE(stored.ThreadMode(), 3);
    QCOMPARE(stored.Autoupdata(), 1);
    QCOMPARE(stored.Sound(), true);

    // The snapshot is taken at every showing: what OK kept is what a later
    // Cancel (here by Escape) returns to.
    window.show();
    QTest::mouseClick(PriorityItem(window, QStringLiteral("Lower")), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(window, "OK_BUTTON"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    window.show();
    QTest::mouseClick(PriorityItem(window, QStringLiteral("Highest")), Qt::LeftButton);
    QCOMPARE(folder.Open().ThreadMode(), 5);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.Priority(), 2);
    QCOMPARE(folder.Open().ThreadMode(), 2);
}

// The file sets every value away from its default, and SetAfterDone moves the after-done choice.
// Reset must restore the defaults, except that Updata and Autoupdata keep the file's 0 and 2.
void OptionsWindowTest::resetLeavesTheUpdateSettings() {
    ProgramFolder folder;
    folder.WriteIni(
        "[Setup]\nSoundFile=/sounds/ding.wav\nSound=0\nThreadMode=0\n"
        "Updata=0\nAutoupdata=2\n");
    OptionsWindow window(folder.Open());
    window.SetAfterDone(OptionsWindow::ShutDown);
    // The spy starts after SetAfterDone, so its last entry can only come from Reset.
    QSignalSpy afterDone(&window, &OptionsWindow::afterDoneChanged);
    window.show();

    QTest::mouseClick(Control<QPushButton>(window, "RESETALL_BUTTON"), Qt::LeftButton);
    QCOMPARE(window.AfterDone(), int(OptionsWindow::NoAction));
    QCOMPARE(Control<QComboBox>(window, "ComboBox1")->currentText(), QStringLiteral("No Action"));
    QCOMPARE(afterDone.last().at(0).toInt(), int(OptionsWindow::NoAction));
    QCOMPARE(window.Priority(), 3);
    QCOMPARE(window.SoundFile(), folder.dir.filePath(QStringLiteral("Complete.wav")));
    QVERIFY(window.PlaySound());
    // Sound is on again, so its file field and button are enabled. ComboBox3 stays disabled
    // because Updata stays 0.
    QVERIFY(Control<QLineEdit>(window, "Edit3")->isEnabled());
    QVERIFY(Control<QPushButton>(window, "openfolderbutton")->isEnabled());
    QVERIFY(!window.CheckUpdates());
    QCOMPARE(window.UpdateInterval(), 2);
    QVERIFY(!Control<QComboBox>(window, "ComboBox3")->isEnabled());

    // Reset is written to the file at once, without OK.
    const Settings stored = folder.Open();
    QCOMPARE(stored.ThreadMode(), 3);
    QCOMPARE(stored.Sound(), true);
    QCOMPARE(stored.SoundFile(), folder.dir.filePath(QStringLiteral("Complete.wav")));
    QCOMPARE(stored.Updata(), false);
    QCOMPARE(stored.Autoupdata(), 2);
    window.accept();
}

void OptionsWindowTest::browseTakesTheChosenWaveFile() {
    ProgramFolder folder;
    // This gives the dialog an existing .wav file to select. This test does not check the file's
    // content.
    const QString chime = folder.dir.filePath(QStringLiteral("chime.wav"));
    QFile file(chime);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    file.close();
    OptionsWindow window(folder.Open());
    window.show();
    auto* browse = Control<QPushButton>(window, "openfolderbutton");

    // Answers the browse dialog once it runs; `choose` empty cancels it.
    QStringList filters;
    // The dialog runs modally inside mouseClick, so the answer must be queued before the click.
    // The zero-delay timer then fires from within the dialog's own event loop.
    const auto answer = [&](const QString& choose) {
        // choose is copied because the inner lambda runs after answer() has returned. filters and
        // window are captured by reference and outlive it.
        QTimer::singleShot(0, &window, [&, choose] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Any other modal widget is closed so the click can return and the comparisons below
            // fail, instead of the test hanging.
            if (!dialog) {
                if (auto* modal = QApplication::activeModalWidget()) modal->close();
                return;
            }
            filters = dialog->nameFilters();
            if (choose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(choose);
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog's is protected
            }
        });
    };

    answer(chime);
    QTest::mouseClick(browse, Qt::LeftButton);
    // The dialog must offer exactly one name filter.
    QCOMPARE(filters, QStringList{QStringLiteral("Wave File (*.wav)")});
    QCOMPARE(window.SoundFile(), chime);
    // The chosen file is stored in Setup.ini at once.
    QCOMPARE(folder.Open().SoundFile(), chime);

    filters.clear();
    // Refilled filters prove the dialog really ran. SoundFile staying chime shows that a cancelled
    // browse changes nothing.
    answer(QString());
    QTest::mouseClick(browse, Qt::LeftButton);
    QVERIFY(!filters.isEmpty());
    QCOMPARE(window.SoundFile(), chime);
    window.accept();
}

// SetAfterDone and combo changes both emit afterDoneChanged, but the choice never reaches
// Setup.ini, as the second window over the same folder shows.
void OptionsWindowTest::afterDoneIsMirroredButNotStored() {
    ProgramFolder folder;
    {
        OptionsWindow window(folder.Open());
        QSignalSpy afterDone(&window, &OptionsWindow::afterDoneChanged);
        QSignalSpy checkNow(&window, &OptionsWindow::checkNowRequested);
        window.SetAfterDone(OptionsWindow::ShutDown);
        QCOMPARE(window.AfterDone(), int(OptionsWindow::ShutDown));
        QCOMPARE(Control<QComboBox>(window, "ComboBox1")->currentText(),
                 QStringLiteral("Shut Down"));
        // Both AfterDone and the signal count are unchanged by 7. The spy holds only the ShutDown
        // and Exit emissions, 2 in all.
        window.SetAfterDone(7);  // no such item: ignored
        QCOMPARE(window.AfterDone(), int(OptionsWindow::ShutDown));
        Control<QComboBox>(window, "ComboBox1")->setCurrentIndex(OptionsWindow::Exit);
        QCOMPARE(afterDone.size(), 2);
        QCOMPARE(afterDone.at(0).at(0).toInt(), int(OptionsWindow::ShutDown));
        QCOMPARE(afterDone.at(1).at(0).toInt(), int(OptionsWindow::Exit));

        // The button also runs the reporting check; with no server to ask,
        // it reports the network failure.
        Settings(folder.IniPath(), folder.dir.path())
            .WriteText(QStringLiteral("UpdateHost"), QStringLiteral("http://127.0.0.1:1"));
        QStringList said;
        UpdateHooks hooks;
        // The hook takes the place of the message box, so the test neither blocks on a modal box
        // nor loses the text.
        hooks.message = [&said](QWidget*, const QString& text, const QString&) { said << text; };
        window.Updates().SetHooks(hooks);
        // The button must both emit checkNowRequested and start the check itself, whose finished
        // signal is awaited for up to 10 s.
        QSignalSpy checked(&window.Updates(), &UpdateCheck::finished);
        window.show();
        QTest::mouseClick(Control<QPushButton>(window, "Button_now"), Qt::LeftButton);
        QCOMPARE(checkNow.size(), 1);
        QVERIFY(checked.wait(10000));
        QCOMPARE(said, QStringList{QLatin1String(update_text::kNetworkFailure)});
        window.accept();
    }
    // A new start begins with "Open Destination Folder" again.
    const OptionsWindow later(folder.Open());
    QCOMPARE(later.AfterDone(), int(OptionsWindow::OpenDestinationFolder));
}

QTEST_MAIN(OptionsWindowTest)
#include "options_window_test.moc"
