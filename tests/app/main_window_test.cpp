// The main window over a Setup.ini in a scratch folder: its menus, the
// After Done items mirrored with the Options window, the enabling of the
// controls as real videos are added and cleared, watermark templates saved
// and opened through the menu, and the question before a run.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/AboutWindow.h"
#include "app/MainWindow.h"
#include "app/OptionsWindow.h"
#include "app/VideoInfoWindow.h"
#include "conversion/AfterDone.h"
#include "conversion/WatermarkTemplate.h"
#include "conversion/ui/AddDialogs.h"
#include "conversion/ui/JobListView.h"
#include "conversion/ui/OutputWindow.h"
#include "editors/ImageEditor.h"
#include "editors/ShapeEditor.h"
#include "effects/EffectSettings.h"
#include "effects/ui/EffectWindow.h"
#include "layers/ImageLayer.h"
#include "layers/PictureFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "layers/WatermarkLayers.h"
#include "layers/image/DefaultPicture.h"
#include "maintenance/UpdateCheck.h"
#include "maintenance/UpdateSettings.h"
#include "media_fixtures.h"
#include "settings/Settings.h"

using media_fixtures::MakeVideo;

namespace {

// The menu's items as captions, "-" for a separator.
QStringList Captions(const QMenu* menu) {
    QStringList captions;
    // Separators are written as "-" so the expected lists show where each separator falls among
    // the captions.
    for (const QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Matches the menu bar entry's text exactly. Returns null when no title matches, which Item below
// accepts.
QMenu* TopMenu(MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// Searches depth first, checking each item's own caption before its submenu, so nested items such
// as those under After Done are found from the top menu; the first match wins.
QAction* Item(QMenu* menu, const QString& caption) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == caption) return action;
        if (action->menu())
            if (QAction* inner = Item(action->menu(), caption)) return inner;
    }
    return nullptr;
}

// Null when either the top menu title or the caption is not found.
QAction* Item(MainWindow& window, const QString& menu, const QString& caption) {
    return Item(TopMenu(window, menu), caption);
}

// A one-second test video in the scratch folder.
QString ShortVideo(const QString& name, QString* errors) {
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = name;
    recipe.seconds = QStringLiteral("1");
    // An empty path means the fixture failed, with its reason appended to *errors; every caller
    // checks this before using the path.
    return MakeVideo(recipe, errors);
}

// False both when no tool button has that object name and when it is disabled, so a renamed button
// reads as disabled.
bool ButtonEnabled(MainWindow& window, const char* name) {
    auto* button = window.findChild<QToolButton*>(QLatin1String(name));
    return button && button->isEnabled();
}

}  // namespace

// Each test function gets a new scratch folder and window from init, and cleanup destroys the
// window, so no Setup.ini value or job carries over between tests.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fixedClientAreaAndTitle();
    void menusListTheirItemsInOrder();
    void afterDoneMirrorsTheOptionsWindow();
    void enablingFollowsAddAndClear();
    void watermarkTemplateRoundTripsThroughTheMenu();
    void openWatermarkNamesThePicturesThatCannotBeRead();
    void runAsksWhenThereIsNoWatermark();
    void aboutShowsTheVersion();
    void effectButtonOpensTheEffectWindowOnTheSelectedJob();
    void checkUpdateReportsAFailedCheck();
    void outputFolderWithoutAFileManagerIsReported();
    void runEndWithoutAFileManagerSaysSoInFrontOfTheWindows();

  private:
    // Holds Setup.ini and every fixture video; replaced, and so deleted, by the next init.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
    // Every text the window's message hook and the adder's reporter would have shown, in the order
    // they came.
    QStringList reports_;

    // Starts adding the given files and spins the event loop up to 60 s for addFinished; a timeout
    // fails the calling test.
    void AddVideos(const QStringList& paths);
};

// Runs once before all tests, so every window made in this process sees the same unreachable bus.
void MainWindowTest::initTestCase() {
    // No session bus: no file manager can be asked over D-Bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
}

void MainWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The scratch folder is both the settings file's folder and the program folder, so defaults
    // resolve there: with no OutputVideo subfolder the output folder is "<scratch>/".
    window_ = std::make_unique<MainWindow>(
        Settings(dir_->filePath(QStringLiteral("Setup.ini")), dir_->path()));
    // Dialogs are not run, so no test blocks in a modal loop; tests that care swap in a runner
    // that records the dialog.
    window_->SetDialogRunner([](QDialog*) {});
    window_->SetMessage(
        [this](QWidget*, const QString& text, const QString&) { reports_ << text; });
    window_->Adder().SetReporter([this](const QString& text) { reports_ << text; });
    // reports_ is a member that outlives a test, so it is emptied here before the new test runs.
    reports_.clear();
}

void MainWindowTest::cleanup() {
    // The window goes first, before the next init replaces the scratch folder it was built on.
    window_.reset();
}

void MainWindowTest::AddVideos(const QStringList& paths) {
    QSignalSpy finished(&window_->Jobs(), &JobList::addFinished);
    window_->Adder().StartAddingFiles(paths);
    // wait keeps the event loop running until addFinished arrives or 60 s pass.
    QVERIFY(finished.wait(60000));
}

void MainWindowTest::fixedClientAreaAndTitle() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Tessaly"));
    // The client area is fixed at 837 by 520, and equal minimum and maximum sizes mean the window
    // cannot be resized.
    QCOMPARE(window_->centralWidget()->size(), QSize(837, 520));
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    // The list covers x 0 to 434 and the display starts at 436, leaving one pixel between them.
    // Both start 47 px below the top.
    QCOMPARE(window_->Display()->geometry(), QRect(436, 47, 400, 300));
    QCOMPARE(window_->ListView()->geometry(), QRect(0, 47, 435, 408));
    // Every button of the window explains itself.
    for (const QToolButton* button : window_->centralWidget()->findChildren<QToolButton*>())
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
    window_->close();
    // Closing the main window must mark the application as closing.
    QVERIFY(window_->AppClosing());
}

void MainWindowTest::menusListTheirItemsInOrder() {
    QStringList titles;
    for (const QAction* action : window_->menuBar()->actions()) titles << action->text();
    QCOMPARE(titles, (QStringList{"File", "Edit", "Tools", "Help"}));
    QCOMPARE(Captions(TopMenu(*window_, "File")),
             (QStringList{"Add Files", "Add Folder", "-", "File Information", "Start Watermarking",
                          "-", "Open Watermark...", "Save Watermark...", "-", "Close"}));
    QCOMPARE(Captions(TopMenu(*window_, "Edit")),
             (QStringList{"Remove", "Clear", "-", "Add Text", "Add Image", "Add Shape"}));
    QCOMPARE(Captions(TopMenu(*window_, "Tools")), (QStringList{"Option", "After Done"}));
    // After Done is a submenu of Tools, reached through Item's recursion.
    QCOMPARE(Captions(Item(*window_, "Tools", "After Done")->menu()),
             (QStringList{"No Actions", "Exit", "Open Destination Folder",
                          "Exit and Open Destination Folder", "Restart Computer", "Shut Down"}));
    QCOMPARE(
        Captions(TopMenu(*window_, "Help")),
        (QStringList{"Help Content", "Support", "Product Info", "-", "Check Update", "About"}));

    // The disabled states at start.
    for (const char* caption : {"File Information", "Start Watermarking"})
        QVERIFY(!Item(*window_, "File", caption)->isEnabled());
    for (const char* caption : {"Remove", "Clear", "Add Text", "Add Image", "Add Shape"})
        QVERIFY(!Item(*window_, "Edit", caption)->isEnabled());
    // Adding stays possible while the list is empty.
    QVERIFY(Item(*window_, "File", "Add Files")->isEnabled());
    // With a fresh Setup.ini the After Done choice is Open Destination Folder.
    QVERIFY(Item(*window_, "Tools", "Open Destination Folder")->isChecked());
    // "File Information" with no job selected opens nothing.
    bool opened = false;
    // Replaces init's silent runner so that any attempt to show a dialog is seen.
    window_->SetDialogRunner([&](QDialog*) { opened = true; });
    window_->ShowFileInformation();
    QVERIFY(!opened);
}

void MainWindowTest::afterDoneMirrorsTheOptionsWindow() {
    // Triggering the menu item must write the choice through to the Options window.
    Item(*window_, "Tools", "Shut Down")->trigger();
    QCOMPARE(window_->Options()->AfterDone(), int(OptionsWindow::ShutDown));
    QVERIFY(Item(*window_, "Tools", "Shut Down")->isChecked());
    // The After Done items act as one group: checking Shut Down unchecks the default.
    QVERIFY(!Item(*window_, "Tools", "Open Destination Folder")->isChecked());

    // The other direction: a choice made in the Options window moves the menu's check.
    window_->Options()->SetAfterDone(OptionsWindow::Exit);
    QVERIFY(Item(*window_, "Tools", "Exit")->isChecked());
    QVERIFY(!Item(*window_, "Tools", "Shut Down")->isChecked());
}

void MainWindowTest::enablingFollowsAddAndClear() {
    QString errors;
    const QString first = ShortVideo("main_first.mp4", &errors);
    const QString second = ShortVideo("main_second.mkv", &errors);
    QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(errors));

    AddVideos({first, second});
    QCOMPARE(window_->Jobs().Count(), 2);
    // Both containers are accepted, so the adder reports nothing.
    QVERIFY(reports_.isEmpty());
    QVERIFY(ButtonEnabled(*window_, "DELETE_Button"));
    QVERIFY(ButtonEnabled(*window_, "RUN_Button"));
    QVERIFY(ButtonEnabled(*window_, "ADD_Button"));
    for (const char* caption : {"File Information", "Start Watermarking"})
        QVERIFY(Item(*window_, "File", caption)->isEnabled());
    for (const char* caption : {"Remove", "Clear"})
        QVERIFY(Item(*window_, "Edit", caption)->isEnabled());
    // Ties the window's state to the pure rule EnablingFor, applied to this list just after files
    // were added.
    QCOMPARE(window_->Enabling(), EnablingFor(window_->Jobs(), JobListChange::FilesAdded));

    // "File Information" shows the selected job's file.
    QDialog* shown = nullptr;
    // Records the last dialog the window would show instead of showing it.
    window_->SetDialogRunner([&](QDialog* dialog) { shown = dialog; });
    Item(*window_, "File", "File Information")->trigger();
    QCOMPARE(shown, static_cast<QDialog*>(window_->InfoWindow()));
    // The second video is the selected job after the add.
    QCOMPARE(window_->InfoWindow()->SourcePath(), second);
    // "Add Image" opens the image editor on it.
    QVERIFY(ButtonEnabled(*window_, "ADD_IMAGE_BUTTON"));
    Item(*window_, "Edit", "Add Image")->trigger();
    QCOMPARE(shown, static_cast<QDialog*>(window_->ImageEditorWindow()));
    // "Add Shape" and its button open the shape editor, on the same document.
    QVERIFY(ButtonEnabled(*window_, "ADD_SIGN_BUTTON"));
    Item(*window_, "Edit", "Add Shape")->trigger();
    QCOMPARE(shown, static_cast<QDialog*>(window_->ShapeEditorWindow()));
    // The shape editor works on the window's own layer list and editor session, compared by
    // address.
    QCOMPARE(&window_->ShapeEditorWindow()->Layers(), &window_->Document().Layers());
    QCOMPARE(&window_->ShapeEditorWindow()->Session(), &window_->EditorState());

    // Remove takes out one job; with one left, Run stays enabled.
    Item(*window_, "Edit", "Remove")->trigger();
    QCOMPARE(window_->Jobs().Count(), 1);
    QVERIFY(ButtonEnabled(*window_, "RUN_Button"));

    // Clear empties the list, and every control that needs a job is disabled again.
    Item(*window_, "Edit", "Clear")->trigger();
    QCOMPARE(window_->Jobs().Count(), 0);
    QVERIFY(!ButtonEnabled(*window_, "DELETE_Button"));
    QVERIFY(!ButtonEnabled(*window_, "RUN_Button"));
    for (const char* caption : {"File Information", "Start Watermarking"})
        QVERIFY(!Item(*window_, "File", caption)->isEnabled());
    for (const char* caption : {"Remove", "Clear"})
        QVERIFY(!Item(*window_, "Edit", caption)->isEnabled());
}

void MainWindowTest::watermarkTemplateRoundTripsThroughTheMenu() {
    // A text layer, a shape layer and one effect value make up the saved template.
    auto text = std::make_unique<TTextLayer>(QStringList{"© Tessaly"});
    window_->Document().Layers().InsertTop(std::move(text));
    window_->Document().Layers().InsertTop(std::make_unique<TSignLayer>(TShapeKind::Ellipse));
    window_->Document().Effects().Brightness = 40;

    // The suffix is added to a name chosen without it.
    const QString chosen = dir_->filePath(QStringLiteral("logo"));
    // The chooser hook returns the path the file dialog would; its window and bool arguments are
    // ignored here.
    window_->SetTemplateChooser([&](QWidget*, bool) { return chosen; });
    Item(*window_, "File", "Save Watermark...")->trigger();
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.join('\n')));
    // For example "<scratch>/logo" is saved as "<scratch>/logo.tessaly.json".
    const QString saved = chosen + QStringLiteral(".tessaly.json");
    QVERIFY(QFileInfo::exists(saved));
    // Emptying the document first proves that the values read back come from the file.
    window_->Document().Layers().Clear();
    window_->Document().Effects() = EffectSettings{};

    window_->SetTemplateChooser([&](QWidget*, bool) { return saved; });
    Item(*window_, "File", "Open Watermark...")->trigger();
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.join('\n')));
    QCOMPARE(window_->Document().Layers().Count(), 2);
    QCOMPARE(window_->Document().Effects().Brightness, 40);
    // The text went in first and the shape above it, so reading the text back at index 1 shows
    // that the order survived the round trip.
    QCOMPARE(static_cast<const TTextLayer&>(window_->Document().Layers().At(1)).Lines,
             QStringList{"© Tessaly"});

    // A refused file is reported with the loader's message and changes nothing.
    QFile broken(dir_->filePath(QStringLiteral("broken.tessaly.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Valid JSON, but with another format name.
    broken.write(R"({"format": "something-else", "version": 1})");
    broken.close();
    window_->SetTemplateChooser([&](QWidget*, bool) { return broken.fileName(); });
    Item(*window_, "File", "Open Watermark...")->trigger();
    QCOMPARE(reports_.size(), 1);
    QString expected;
    // The expected text comes from the loader itself, so the test does not depend on its wording.
    QVERIFY(!LoadWatermarkTemplate(broken.fileName(), &expected));
    QCOMPARE(reports_.first(), expected);
    // Still the two layers from before: the refused file changed nothing.
    QCOMPARE(window_->Document().Layers().Count(), 2);

    // Cancelling the dialog does nothing.
    window_->SetTemplateChooser([](QWidget*, bool) { return QString(); });
    Item(*window_, "File", "Open Watermark...")->trigger();
    // Still one report: an empty path is not treated as a file to open.
    QCOMPARE(reports_.size(), 1);
}

// The watermark is loaded with the default picture, as the editors show it,
// and one message names every picture that is missing.
void MainWindowTest::openWatermarkNamesThePicturesThatCannotBeRead() {
    // A 5 by 4 picture, so the loaded layer can be told from the default picture by its width.
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(dir_->filePath(QStringLiteral("here.png"))));
    QFile file(dir_->filePath(QStringLiteral("pictures.tessaly.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three image layers: a relative name that is missing, a relative name that exists, and a
    // missing absolute path.
    file.write(R"({"format": "tessaly-watermark", "version": 1, "layers": [
        {"kind": "image", "FileName": "gone.png"}, {"kind": "image", "FileName": "here.png"},
        {"kind": "image", "FileName": "/no/such/logo.gif"}]})");
    file.close();
    window_->SetTemplateChooser([&](QWidget*, bool) { return file.fileName(); });
    Item(*window_, "File", "Open Watermark...")->trigger();

    QCOMPARE(window_->Document().Layers().Count(), 3);
    const auto& gone = static_cast<const TImageLayer&>(window_->Document().Layers().At(0));
    // Relative names resolve against the template's folder even when the file is missing: gone.png
    // becomes "<scratch>/gone.png".
    QCOMPARE(gone.FileName, dir_->filePath(QStringLiteral("gone.png")));
    QCOMPARE(gone.Picture, DefaultPicture().picture);
    QCOMPARE(static_cast<const TImageLayer&>(window_->Document().Layers().At(1)).Picture.Width(),
             5);
    // One message lists layers 0 and 2 but not layer 1, and keeps the absolute path as written.
    QCOMPARE(reports_.size(), 1);
    QCOMPARE(reports_.first(),
             QStringLiteral("The watermark is loaded, but these pictures cannot be read; their "
                            "layers show the default picture instead:\n"
                            "layers[0].FileName: cannot read the picture %1\n"
                            "layers[2].FileName: cannot read the picture /no/such/logo.gif")
                 .arg(dir_->filePath(QStringLiteral("gone.png"))));
}

void MainWindowTest::runAsksWhenThereIsNoWatermark() {
    QString errors;
    const QString video = ShortVideo("main_run.mp4", &errors);
    QVERIFY2(!video.isEmpty(), qPrintable(errors));
    window_->show();
    AddVideos({video});

    QStringList asked;
    // Answering false is Cancel in the question's terms, so the run must not start.
    window_->SetQuestion([&](QWidget*, const QString& text, const QString& caption) {
        asked << caption + ": " + text;
        return false;
    });
    window_->findChild<QToolButton*>(QStringLiteral("RUN_Button"))->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first(),
             QStringLiteral("Tips: No any changes, if you just would like to convert video format, "
                            "please click \"Ok\".\nIf you would like to add watermark to your "
                            "video, please click \"Cancel\" to back to main interface."));
    // After Cancel the output window stays closed and the main window stays shown.
    QVERIFY(!window_->Output()->isVisible());
    QVERIFY(window_->isVisible());

    // With an effect set there is no question and the output window opens.
    window_->Document().Effects().MirrorOn = 1;
    Item(*window_, "File", "Start Watermarking")->trigger();
    // No second question was asked.
    QCOMPARE(asked.size(), 1);
    QVERIFY(window_->Output()->isVisible());
    QVERIFY(window_->Output()->RunPrepared());
    window_->Output()->close();
}

void MainWindowTest::aboutShowsTheVersion() {
    QDialog* shown = nullptr;
    window_->SetDialogRunner([&](QDialog* dialog) { shown = dialog; });
    Item(*window_, "Help", "About")->trigger();
    // The About dialog is recorded, not run.
    QCOMPARE(shown, static_cast<QDialog*>(window_->About()));
    QCOMPARE(window_->About()->VersionLabel(), QStringLiteral("2.6"));
    QCOMPARE(window_->About()->windowTitle(), QStringLiteral("About"));
}

void MainWindowTest::effectButtonOpensTheEffectWindowOnTheSelectedJob() {
    QString errors;
    const QString video = ShortVideo("main_effects.mp4", &errors);
    QVERIFY2(!video.isEmpty(), qPrintable(errors));
    // Disabled while the list has no job.
    QVERIFY(!ButtonEnabled(*window_, "EFFECT_BUTTON"));
    AddVideos({video});
    QVERIFY(ButtonEnabled(*window_, "EFFECT_BUTTON"));

    // The window is modal: look at it while it shows, then keep its change.
    bool shown = false;
    QImage preview;
    // Clicking the button runs the modal window's own loop and returns only after it closes, so
    // the checks run from a timer that fires inside that loop after 200 ms.
    QTimer::singleShot(200, [&] {
        EffectWindow* effects = window_->Effects();
        shown = effects->isVisible() && effects->isModal();
        preview = effects->PreviewFrame();
        // Changed on the shared document while the window is open; OK must keep it.
        window_->Document().Effects().Brightness = 40;
        effects->findChild<QAbstractButton*>(QStringLiteral("OK_BUTTON"))->click();
    });
    window_->centralWidget()->findChild<QToolButton*>(QStringLiteral("EFFECT_BUTTON"))->click();
    QVERIFY(shown);
    QVERIFY(!preview.isNull());
    // After OK the effect window is hidden and the change made during it remains.
    QVERIFY(!window_->Effects()->isVisible());
    QCOMPARE(window_->Document().Effects().Brightness, 40);
    QVERIFY(reports_.isEmpty());
}

void MainWindowTest::checkUpdateReportsAFailedCheck() {
    // Nothing listens on the discard port of this machine.
    Settings(dir_->filePath(QStringLiteral("Setup.ini")), dir_->path())
        .WriteText(QLatin1String(kUpdateHostKey), QStringLiteral("http://127.0.0.1:9"));
    QStringList messages;
    UpdateHooks hooks;
    hooks.message = [&](QWidget*, const QString& text, const QString&) { messages << text; };
    hooks.question = [](QWidget*, const QString&, const QString&) { return false; };
    // The hooks record messages and refuse every question and URL, so nothing outside the test is
    // opened.
    hooks.openUrl = [](const QUrl&) {};
    window_->Options()->Updates().SetHooks(hooks);
    QSignalSpy finished(&window_->Options()->Updates(), &UpdateCheck::finished);
    Item(*window_, "Help", "Check Update")->trigger();
    QVERIFY(finished.wait(15000));
    // Exactly one message: the network failure text.
    QCOMPARE(messages, QStringList{update_text::kNetworkFailure});
}

void MainWindowTest::outputFolderWithoutAFileManagerIsReported() {
    QStringList opened;
    // The opener reports failure, which is what happens when no file manager can be started.
    window_->Desktop().SetFolderOpener([&](const QString& folder) {
        opened << folder;
        return false;
    });
    window_->OpenOutputFolder();
    // The default output folder: the scratch folder has no OutputVideo subfolder, so it is the
    // program folder with a trailing slash.
    QCOMPARE(opened, QStringList{dir_->path() + QStringLiteral("/")});
    QCOMPARE(reports_,
             QStringList{QStringLiteral(
                             "No file manager could be started to open the destination folder:\n") +
                         dir_->path() + QStringLiteral("/")});
}

// The default after-done choice opens the destination folder. With no file
// manager and no launcher (an empty PATH, no session bus) the user is told,
// once the run has closed and the main window is back: a message shown
// before that was covered by the restored main window.
void MainWindowTest::runEndWithoutAFileManagerSaysSoInFrontOfTheWindows() {
    QString errors;
    const QString video = ShortVideo("main_after_done.mp4", &errors);
    QVERIFY2(!video.isEmpty(), qPrintable(errors));
    window_->show();
    AddVideos({video});
    window_->Document().Effects().MirrorOn = 1;
    // Kept so the message hook can read the run's and the windows' state at the moment each
    // message comes.
    OutputWindow* output = window_->Output();
    QStringList when;
    // Besides the text, each message records whether the run is closed and which windows are shown
    // at that moment.
    window_->SetMessage([&](QWidget*, const QString& text, const QString&) {
        reports_ << text;
        when << QStringLiteral("run %1, output window %2, main window %3")
                    .arg(output->Run().State() == RunState::Closed ? "closed" : "open",
                         output->isVisible() ? "shown" : "hidden",
                         window_->isVisible() ? "shown" : "hidden");
    });
    // Puts PATH back when the test returns, also when a failed check returns early.
    struct RestorePath {
        QByteArray value;
        ~RestorePath() { qputenv("PATH", value); }
    } restore{qgetenv("PATH")};
    // With an empty PATH no launcher program can be found.
    qputenv("PATH", "");

    Item(*window_, "File", "Start Watermarking")->trigger();
    QVERIFY(output->isVisible());
    // Starts the conversion; when it ends, the after-done step tries to open the destination
    // folder.
    output->StartOrResume();
    // Keeps the event loop running for up to 60 s while the conversion proceeds.
    QTRY_VERIFY_WITH_TIMEOUT(!reports_.isEmpty(), 60000);
    // Unlike OpenOutputFolder's report above, this folder has no trailing slash.
    QCOMPARE(reports_,
             QStringList{QStringLiteral(
                             "No file manager could be started to open the destination folder:\n") +
                         dir_->path()});
    // One message, and only after the run closed, the output window was hidden and the main window
    // was shown again.
    QCOMPARE(when, QStringList{"run closed, output window hidden, main window shown"});
    // For example main_after_done.mp4 becomes main_after_done_(new).avi in the output folder.
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("main_after_done_(new).avi"))));
}

// Creates the QApplication the widgets need and runs each private slot as a test, with init and
// cleanup around every one.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
