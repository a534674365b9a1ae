/*
 * Tests OutputWindow, which gathers output choices and runs conversion jobs on a real Encoder,
 * placed inside a plain parent widget. SetUp replaces its message, question, report and
 * folder-picker dialogs with recorders, and gives it a run-options source. Questions are answered
 * from the answers queue, and duringQuestion lets a test look at the run while a question is open.
 * Jobs are short generated clips, probed as the job list would probe them. Tests set combo boxes
 * by object name, open the window with OpenForRun, and click buttons or tray actions. They then
 * check the run state, the widgets, the stored settings, the recorded dialogs and the files
 * written to the temporary output folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <functional>
#include <memory>

#include "conversion/Probe.h"
#include "conversion/ui/OutputWindow.h"
#include "conversion/ui/TrayIcon.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "media_fixtures.h"
#include "run_test_support.h"

namespace {

// One recorded message-dialog call; the defaulted == lets a whole vector of them be compared in a
// single EXPECT_EQ.
struct Shown {
    QString text;
    QString caption;
    RunMessageKind kind;
    bool operator==(const Shown&) const = default;
};

// Gives gtest a readable form of a Shown when a comparison fails, printing the kind as its number.
std::ostream& operator<<(std::ostream& os, const Shown& m) {
    return os << '"' << m.text.toStdString() << "\" [" << m.caption.toStdString() << ", "
              << static_cast<int>(m.kind) << ']';
}

// A 160 x 120 clip (0.5 s unless said), probed as the job list would.
TList_item Job(const QString& name, const char* seconds = "0.5") {
    // EXPECT is used, not ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. On a failed make or probe the test is marked failed and an empty TList_item comes
    // back.
    media_fixtures::VideoRecipe recipe;
    recipe.fileName = name;
    recipe.width = 160;
    recipe.height = 120;
    recipe.seconds = seconds;
    QString errors;
    const QString path = media_fixtures::MakeVideo(recipe, &errors);
    EXPECT_FALSE(path.isEmpty()) << errors.toStdString();
    ProbeResult probed = ProbeVideoFile(path);
    EXPECT_TRUE(probed.job.has_value()) << probed.error.toStdString();
    return probed.job.value_or(TList_item{});
}

// The exact texts the stop button and the close box must ask. The stop wording keeps its padding
// spaces, and both break the line with a carriage return.
constexpr char kStopQuestion[] =
    "   Are you sure to stop converting?    \r   Unfinished-conversion file in some formats "
    "cannot be played properly.   ";
constexpr char kCloseQuestion[] =
    "Are you sure to stop converting?\rUnfinished-conversion file in some formats cannot be "
    "played properly.";

}  // namespace

// The window over the real encoder, inside a stand-in main window, with its
// dialogs answered and recorded by the test.
class OutputWindowTest : public ::testing::Test {
  protected:
    // program holds Setup.ini and out receives converted files; both are temporary folders removed
    // with the fixture.
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(out.isValid());
        settings.SetOutputDIR(out.path());
        main.resize(400, 300);
        main.show();
        // The window is parented to the shown main widget. The dialog hooks are installed before
        // any test acts, so no real dialog ever opens.
        window = std::make_unique<OutputWindow>(encoder, actions, document, film, settings, &main);
        OutputDialogs dialogs;
        dialogs.message = [this](QWidget*, const QString& text, const QString& caption,
                                 RunMessageKind kind) {
            messages.push_back({text, caption, kind});
        };
        // Each question is logged as "caption: text". The optional hook then runs while the
        // question is still open, and the next queued answer is returned. A question with nothing
        // queued fails the test and is answered No.
        dialogs.question = [this](QWidget*, const QString& text, const QString& caption) {
            questions << caption + ": " + text;
            if (duringQuestion) duringQuestion();
            EXPECT_FALSE(answers.empty()) << "unexpected question " << text.toStdString();
            if (answers.empty()) return false;
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        };
        dialogs.report = [this](QWidget*, const RunReport& report) { reports.push_back(report); };
        // The picker's start folder is recorded, and whatever picked holds is returned; the folder
        // test clears picked to return an empty string for the cancel case.
        dialogs.pickFolder = [this](QWidget*, const QString&, const QString& start) {
            pickerStart = start;
            return picked;
        };
        window->SetDialogs(dialogs);
        // Each run takes these options: no action after it ends, no sound, and output to out. A
        // finished run therefore leaves the machine alone, and the written files are easy to find.
        window->SetRunOptionsSource([this] {
            RunOptions options;
            options.afterDone = static_cast<int>(AfterDoneChoice::NoAction);
            options.sound = false;
            options.outputDir = out.path();
            return options;
        });
    }

    // The window is destroyed first, ahead of the encoder, settings and parent widget it refers
    // to.
    void TearDown() override { window.reset(); }

    // Finds a child widget by object name; a missing one is reported with its name and comes back
    // null.
    template <typename T>
    T* Child(const char* name) const {
        T* child = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    void Click(const char* button) {
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
    }

    // Opens the window for the jobs and starts them, held paused at once so
    // that the tiny clips cannot finish before the test looks.
    void StartPaused(std::vector<TList_item> jobs) {
        window->OpenForRun(std::move(jobs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Click("run_button");
        ASSERT_EQ(window->Run().State(), RunState::Running);
        window->PauseRun();
    }

    // Both the Closed state and a hidden window are required, since a finished run reaches both.
    bool WaitUntilClosed(int timeoutMs = 60000) {
        return WaitFor(
            [&] { return window->Run().State() == RunState::Closed && window->isHidden(); },
            timeoutMs);
    }

    QTemporaryDir program;
    QTemporaryDir out;
    // settings is declared after program because it is built from program's paths, and members are
    // built in declaration order.
    Settings settings{program.filePath("Setup.ini"), program.path()};
    WatermarkDocument document;
    OldFilm film;
    Encoder encoder;
    RecordingAfterDone actions;
    QWidget main;
    std::unique_ptr<OutputWindow> window;

    std::vector<Shown> messages;
    std::vector<RunReport> reports;
    QStringList questions;
    std::deque<bool> answers;
    std::function<void()> duringQuestion;  // runs while a question is open
    QString picked;
    QString pickerStart;
};

TEST_F(OutputWindowTest, ControlsHoldTheirItemsAndInitialChoices) {
    EXPECT_EQ(window->windowTitle(), "Output Process");
    QStringList labels;
    for (const QLabel* label : window->findChildren<QLabel*>()) labels << label->text();
    for (const char* label :
         {"Output Format :", "Resolution:", "Bit Rate(Quality):", "Encoder:", "Frame Rate:",
          "Aspect Ratio:", "Channels:", "Sample Rate(Hz):", "Bit Rate(Kbps):", "Volume:",
          "Current Progress:", "Total Progress:", "Elapsed time:", "Remaining time:"})
        EXPECT_TRUE(labels.contains(label)) << label;

    // items lists a combo's texts in order; list turns a table of C strings into a QStringList so
    // the two compare directly.
    const auto items = [&](const char* name) {
        QStringList texts;
        const QComboBox* combo = Child<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    };
    const auto list = [](auto const& array) {
        QStringList texts;
        for (const char* item : array) texts << item;
        return texts;
    };
    QStringList formats;
    for (const OutputFormat& format : kOutputFormats) formats << format.item;
    EXPECT_EQ(items("ComboBox_format"), formats);
    EXPECT_EQ(items("cboFrameSize"), list(kFrameSizeItems));
    EXPECT_EQ(items("VideoBitrate"), list(kVideoBitrateItems));
    EXPECT_EQ(items("Video_Encoder"), list(kVideoEncoderItems));
    EXPECT_EQ(items("grpFrameRate"), list(kFrameRateItems));
    EXPECT_EQ(items("grpAspectRatio"), list(kAspectRatioItems));
    EXPECT_EQ(items("grpAudioChannels"), list(kChannelItems));
    EXPECT_EQ(items("Audio_SampleRate"), list(kSampleRateItems));
    EXPECT_EQ(items("AudioBitrate"), list(kAudioBitrateItems));
    EXPECT_EQ(items("Audio_Encoder"), list(kAudioEncoderItems));
    EXPECT_EQ(items("AudioVolume"), list(kVolumeItems));

    // The initial choices are the builder's defaults, the folder is the stored one.
    OutputChoices initial;
    // The expected defaults are those of a default OutputChoices, except the folder, which the
    // window reads from the stored output directory.
    initial.folder = out.path();
    const OutputChoices shown = window->CurrentChoices();
    EXPECT_EQ(shown.format, "AVI  (*.avi) Audio Video Interleaved");
    EXPECT_EQ(shown.frameRate, "29.97");
    EXPECT_EQ(shown.channels, "Stereo");
    EXPECT_EQ(shown.sampleRate, "48000");
    EXPECT_EQ(shown.audioBitrate, "128");
    for (auto [a, b] : {std::pair{shown.frameSize, initial.frameSize},
                        {shown.videoBitrate, initial.videoBitrate},
                        {shown.videoEncoder, initial.videoEncoder},
                        {shown.aspectRatio, initial.aspectRatio},
                        {shown.audioEncoder, initial.audioEncoder},
                        {shown.volume, initial.volume},
                        {shown.folder, initial.folder}})
        EXPECT_EQ(a, b);
    EXPECT_TRUE(shown.toFolder);
    EXPECT_EQ(Child<QRadioButton>("RadioButton2")->text(), "To Folder ");
    EXPECT_EQ(Child<QRadioButton>("RadioButton1")->text(), "Original Image Folder(s)");

    // Opening for two files resets both gauges and both times to zero and the clip counter to 1/2.
    // Back stays disabled because no task exists until Run is clicked.
    window->OpenForRun({Job("ow_a.mp4"), Job("ow_b.mp4")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(Child<QComboBox>("Norm")->isHidden());
    EXPECT_EQ(Child<QLabel>("Label20")->text(), "Current Clip [1/2]: ");
    EXPECT_EQ(Child<QLabel>("Label16")->text(), "00:00:00");
    EXPECT_EQ(Child<QLabel>("Label19")->text(), "00:00:00");
    EXPECT_EQ(Child<QProgressBar>("Gauge")->text(), "0 %");
    EXPECT_EQ(Child<QProgressBar>("Main_Gauge")->text(), "0 %");
    EXPECT_FALSE(Child<QPushButton>("run_button")->isHidden());
    EXPECT_TRUE(Child<QPushButton>("pause")->isHidden());
    EXPECT_FALSE(Child<QPushButton>("back_button")->isEnabled());
    EXPECT_TRUE(Child<QComboBox>("ComboBox_format")->isEnabled());
}

// Each choice's value is the item text itself, read back through a pointer to the OutputChoices
// member that holds it.
TEST_F(OutputWindowTest, ChoicesBecomeTheBuildersInput) {
    struct Case {
        const char* control;
        const char* item;
        QString OutputChoices::*member;
    };
    const Case cases[] = {
        {"ComboBox_format", "MKV  (*.mkv) Matroska video", &OutputChoices::format},
        {"cboFrameSize", "1280x720 - hd720", &OutputChoices::frameSize},
        {"VideoBitrate", "2000", &OutputChoices::videoBitrate},
        {"Video_Encoder", "H264", &OutputChoices::videoEncoder},
        {"grpFrameRate", "Keep Original", &OutputChoices::frameRate},
        {"grpAspectRatio", "16:9", &OutputChoices::aspectRatio},
        {"grpAudioChannels", "5.1 Channel Surround", &OutputChoices::channels},
        {"Audio_SampleRate", "22050", &OutputChoices::sampleRate},
        {"AudioBitrate", "Keep Original", &OutputChoices::audioBitrate},
        {"Audio_Encoder", "MP3", &OutputChoices::audioEncoder},
        {"AudioVolume", "50", &OutputChoices::volume},
    };
    for (const Case& c : cases) {
        QComboBox* combo = Child<QComboBox>(c.control);
        const int index = combo->findText(c.item);
        ASSERT_GE(index, 0) << c.control;
        combo->setCurrentIndex(index);
    }
    // RadioButton1 is the source-folder choice, so toFolder turns false.
    Child<QRadioButton>("RadioButton1")->click();
    const OutputChoices choices = window->CurrentChoices();
    for (const Case& c : cases) EXPECT_EQ(choices.*c.member, c.item) << c.control;
    EXPECT_FALSE(choices.toFolder);

    // A folder typed in is used as it stands.
    Child<QRadioButton>("RadioButton2")->click();
    Child<QLineEdit>("Edit1")->setText("/typed/folder");
    EXPECT_TRUE(window->CurrentChoices().toFolder);
    EXPECT_EQ(window->CurrentChoices().folder, "/typed/folder");
}

// Each change is stored in Setup.ini as it is made, so a new window built over the same settings
// shows the same items and the same radio button.
TEST_F(OutputWindowTest, ChoicesAreKeptForTheNextStart) {
    const std::pair<const char*, const char*> chosen[] = {
        {"ComboBox_format", "MP4  (*.mp4) Optimized for portable device"},
        {"cboFrameSize", "1280x720 - hd720"},
        {"VideoBitrate", "2000"},
        {"Video_Encoder", "H264"},
        {"grpFrameRate", "25"},
        {"grpAspectRatio", "16:9"},
        {"grpAudioChannels", "Mono"},
        {"Audio_SampleRate", "44100"},
        {"AudioBitrate", "192"},
        {"Audio_Encoder", "AAC"},
        {"AudioVolume", "150"},
    };
    for (const auto& [control, item] : chosen) {
        QComboBox* combo = Child<QComboBox>(control);
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << control << " has no " << item;
        combo->setCurrentIndex(index);
    }
    Child<QRadioButton>("RadioButton1")->click();

    // The next start: a new window over the same Setup.ini.
    window = std::make_unique<OutputWindow>(encoder, actions, document, film, settings, &main);
    for (const auto& [control, item] : chosen)
        EXPECT_EQ(Child<QComboBox>(control)->currentText(), item) << control;
    EXPECT_TRUE(Child<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_FALSE(window->CurrentChoices().toFolder);

    // An item the list no longer offers keeps the initial choice.
    settings.WriteText("OutputFormat", "Betamax");
    window = std::make_unique<OutputWindow>(encoder, actions, document, film, settings, &main);
    // Only the unknown entry falls back; the frame rate stored earlier is still restored.
    EXPECT_EQ(window->CurrentChoices().format, OutputChoices().format);
    EXPECT_EQ(Child<QComboBox>("grpFrameRate")->currentText(), "25");
}

// RadioButton1 disables the folder edit and picker button; RadioButton2 enables them again.
TEST_F(OutputWindowTest, DestinationRadiosAndFolderPicker) {
    auto* edit = Child<QLineEdit>("Edit1");
    auto* button = Child<QToolButton>("openfolderbutton");
    Child<QRadioButton>("RadioButton1")->click();
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    Child<QRadioButton>("RadioButton2")->click();
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(button->isEnabled());

    // A typed folder is not stored; a picked one is.
    edit->setText("/typed/folder");
    EXPECT_EQ(settings.OutputDIR(), out.path());
    const QString chosen = out.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    picked = chosen;
    button->click();
    // The picker opens at the stored folder, not at the typed text.
    EXPECT_EQ(pickerStart, out.path());
    EXPECT_EQ(edit->text(), chosen);
    EXPECT_EQ(settings.OutputDIR(), chosen);
    // Cancelled: nothing changes.
    picked.clear();
    button->click();
    EXPECT_EQ(edit->text(), chosen);
    EXPECT_EQ(settings.OutputDIR(), chosen);
}

// The folder is checked when Run is clicked. The message is shown, and the window stays Ready with
// no task queued and every choice still editable.
TEST_F(OutputWindowTest, MissingFolderIsReportedAndNothingStarts) {
    window->OpenForRun({Job("ow_a.mp4")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Child<QLineEdit>("Edit1")->setText(out.filePath("gone"));
    Click("run_button");
    EXPECT_EQ(messages, std::vector<Shown>({{"Can not find the output folder, please reselect an "
                                             "output folder.",
                                             "Tips", RunMessageKind::Information}}));
    EXPECT_EQ(window->Run().State(), RunState::Ready);
    EXPECT_EQ(encoder.TaskCount(), 0);
    EXPECT_TRUE(Child<QComboBox>("ComboBox_format")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>("Edit1")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("run_button")->isHidden());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OutputWindowTest, PauseAndResumeSwapTheButtonsAndTheTrayCaption) {
    StartPaused({Job("ow_a.mp4"), Job("ow_b.mp4")});
    auto* run = Child<QPushButton>("run_button");
    auto* pause = Child<QPushButton>("pause");
    EXPECT_FALSE(run->isHidden());
    EXPECT_TRUE(pause->isHidden());
    // While paused, the run button is what resumes, and the tray item reads Resume.
    EXPECT_EQ(window->Tray().PauseAction()->text(), "Resume");
    // Choices stay fixed and the run can go to the tray while tasks exist.
    EXPECT_FALSE(Child<QComboBox>("ComboBox_format")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>("RadioButton1")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>("Edit1")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>("openfolderbutton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("back_button")->isEnabled());

    // The tray's item resumes, the pause button pauses again.
    window->Tray().PauseAction()->trigger();
    EXPECT_EQ(window->Run().State(), RunState::Running);
    EXPECT_TRUE(run->isHidden());
    EXPECT_FALSE(pause->isHidden());
    EXPECT_EQ(window->Tray().PauseAction()->text(), "Pause");
    Click("pause");
    EXPECT_EQ(window->Run().State(), RunState::Paused);
    EXPECT_EQ(window->Tray().PauseAction()->text(), "Resume");
    Click("run_button");
    EXPECT_EQ(window->Run().State(), RunState::Running);
    window->PauseRun();

    // A progress event: the second of two files at half its length.
    window->Run().OnProgress(1, 250'000, 500'000);
    EXPECT_EQ(Child<QProgressBar>("Gauge")->text(), "50 %");
    EXPECT_EQ(Child<QProgressBar>("Main_Gauge")->text(), "75 %");
    const QString clip = Child<QLabel>("Label20")->text();
    EXPECT_TRUE(clip.startsWith("Current Clip [2/2]: ")) << clip.toStdString();
    // The tray picture follows total progress: 7 here at 75 %, and 10 at 100 % in the finished-run
    // test.
    EXPECT_EQ(window->Tray().PictureIndex(), 7);
    EXPECT_EQ(window->Tray().Hint(),
              clip + "\nElapsed time:00:00:00\nRemaining time:00:00:00\n75 % Processed");
}

// Each ask takes one queued answer. No to the stop button and No to the close box leave the run
// paused and the window open. Yes to the stop button closes the run with no after-done action and
// no message, so questions ends up with 3 entries.
TEST_F(OutputWindowTest, StopAndCloseAskWhileTasksExist) {
    StartPaused({Job("ow_a.mp4"), Job("ow_b.mp4")});
    answers = {false};
    Click("VaskButton2");
    EXPECT_EQ(questions, QStringList({QString("Warning: ") + kStopQuestion}));
    EXPECT_EQ(window->Run().State(), RunState::Paused);
    EXPECT_TRUE(window->isVisible());

    answers = {false};
    window->close();
    EXPECT_EQ(questions.last(), QString("Warning: ") + kCloseQuestion);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Run().State(), RunState::Paused);

    answers = {true};
    Click("VaskButton2");
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(window->Run().State(), RunState::Closed);
    EXPECT_TRUE(window->Run().RunStopped());
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(window->RunPrepared());
    EXPECT_EQ(encoder.TaskCount(), 0);
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_TRUE(messages.empty());

    // Shown again for a new run: ready, without a question on closing.
    window->OpenForRun({Job("ow_a.mp4")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->Run().State(), RunState::Ready);
    EXPECT_FALSE(window->Run().RunStopped());
    EXPECT_EQ(Child<QLabel>("Label20")->text(), "Current Clip [1/1]: ");
    window->close();
    // No task exists before Run is clicked, so closing asks nothing and the count stays at 3.
    EXPECT_EQ(questions.size(), 3);
    EXPECT_TRUE(window->isHidden());
}

TEST_F(OutputWindowTest, RunHoldsStillWhileAStopQuestionIsOpen) {
    // Paused once the first file holds pictures (a stop before any is
    // written keeps nothing); two minutes of it outlast the questions below.
    window->OpenForRun({Job("ow_long.mp4", "120"), Job("ow_b.mp4")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Click("run_button");
    // A file percent above zero means the first file has pictures written, so a stop will have
    // something to keep.
    ASSERT_TRUE(WaitFor([&] { return window->Run().FilePercent() > 0; }));
    window->PauseRun();
    // Written under its hidden name until the task ends.
    ASSERT_TRUE(QFileInfo::exists(out.filePath(".ow_long_(new).avi.tessaly-part")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("ow_long_(new).avi")));
    // Running again, with no event handled yet: the question comes first.
    window->Run().Resume();
    // The spy starts before any question; a taskFinished while a question is open would mean a
    // converted file slipped through.
    QSignalSpy finished(&window->Run(), &RunController::taskFinished);
    bool held = false;
    // held ends true only if the run and the encoder are paused when the question opens, and they
    // stay so through 300 ms of event handling with no task finished.
    duringQuestion = [&] {
        held = window->Run().State() == RunState::Paused && encoder.IsPaused();
        // Events keep coming while the question is read; none may be a
        // converted file.
        QTest::qWait(300);
        held = held && encoder.IsPaused() && finished.isEmpty();
    };

    // No, to the stop button and to the close box: the run goes on.
    for (const auto& ask : std::initializer_list<std::function<void()>>{
             [&] { Click("VaskButton2"); }, [&] { window->close(); }}) {
        held = false;
        answers = {false};
        ask();
        EXPECT_TRUE(held);
        // After No the run resumes: Running again, the encoder no longer paused, the window still
        // open.
        EXPECT_EQ(window->Run().State(), RunState::Running);
        EXPECT_FALSE(encoder.IsPaused());
        EXPECT_TRUE(window->isVisible());
    }

    // Yes: stopped at once; the partial file of the first job stays.
    held = false;
    answers = {true};
    Click("VaskButton2");
    EXPECT_TRUE(held);
    EXPECT_EQ(window->Run().State(), RunState::Closed);
    EXPECT_TRUE(window->Run().RunStopped());
    EXPECT_TRUE(window->isHidden());
    // Yes stops the encoder at once, without waiting for the first task to end.
    EXPECT_FALSE(encoder.IsRunning());
    EXPECT_TRUE(finished.isEmpty());
    // The hidden part file now carries its final name, and the second job's file was never
    // created.
    EXPECT_TRUE(QFileInfo::exists(out.filePath("ow_long_(new).avi")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("ow_b_(new).avi")));

    // The stop is told: how far the first file got, the second never began.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Headline(),
              "Watermarking was stopped: 0 of 2 files converted, 1 stopped, 1 not started.");
    const JobOutcome& partial = reports[0].Jobs()[0];
    EXPECT_EQ(partial.result, JobResult::Stopped);
    EXPECT_EQ(partial.outputFile, out.filePath("ow_long_(new).avi"));
    EXPECT_GT(partial.outputBytes, 0);
    EXPECT_LT(partial.outputDuration, partial.sourceDuration);
    // 00:02:00.000 is the 120-second source length, and the text gives how much of it was written.
    EXPECT_TRUE(RunReport::DetailText(partial).contains(" of 00:02:00.000 written ("))
        << RunReport::DetailText(partial).toStdString();
    EXPECT_EQ(reports[0].Jobs()[1].result, JobResult::NotStarted);
}

// Back sends the run to the tray when the platform has one, hiding both windows; otherwise both
// are minimized. A tray double-click restores both either way.
TEST_F(OutputWindowTest, TrayOpensTheWindowAndExitEndsTheProgram) {
    StartPaused({Job("ow_a.mp4"), Job("ow_b.mp4")});
    Click("back_button");
    if (TrayIcon::Available()) {
        EXPECT_TRUE(window->Tray().IsShown());
        EXPECT_TRUE(window->isHidden());
        EXPECT_TRUE(main.isHidden());
    } else {
        EXPECT_TRUE(window->isMinimized());
        EXPECT_TRUE(main.isMinimized());
    }
    window->Tray().DoubleClick();
    EXPECT_FALSE(window->Tray().IsShown());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());

    // Exit while running: paused for the question; No goes on running.
    window->Tray().PauseAction()->trigger();
    ASSERT_EQ(window->Run().State(), RunState::Running);
    answers = {false};
    // Exit asks the close question while the run is Running; No leaves it running.
    window->Tray().ExitAction()->trigger();
    EXPECT_EQ(questions, QStringList({QString("Warning: ") + kCloseQuestion}));
    EXPECT_EQ(window->Run().State(), RunState::Running);
    // Paused again before the Yes, so that exit is tried from the paused state too.
    window->PauseRun();

    answers = {true};
    window->Tray().ExitAction()->trigger();
    // Yes closes the run and hides the main window as well as the output window.
    EXPECT_EQ(window->Run().State(), RunState::Closed);
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(main.isHidden());
}

TEST_F(OutputWindowTest, RunOfTwoFilesFinishesThroughTheWindow) {
    window->OpenForRun({Job("ow_a.mp4"), Job("ow_b.mp4")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Click("run_button");
    // The run goes to the end by itself, within the 60-second default wait; the state is printed
    // on a timeout.
    ASSERT_TRUE(WaitUntilClosed()) << static_cast<int>(window->Run().State());

    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Headline(), "Watermarking process has finished!");
    EXPECT_EQ(reports[0].Count(JobResult::Converted), 2);
    // No after-done action is recorded, because the run options choose none.
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_EQ(Child<QProgressBar>("Gauge")->text(), "100 %");
    EXPECT_EQ(Child<QProgressBar>("Main_Gauge")->text(), "100 %");
    EXPECT_EQ(window->Tray().PictureIndex(), 10);
    EXPECT_EQ(window->Tray().Hint(), "100 % Processed");
    // Outputs take each source's base name plus "_(new)" and the default AVI extension. The
    // listing is sorted by name, so its order is fixed.
    const QStringList written = QDir(out.path()).entryList({"*.avi"}, QDir::Files, QDir::Name);
    EXPECT_EQ(written, QStringList({"ow_a_(new).avi", "ow_b_(new).avi"}));
    for (const QString& name : written)
        EXPECT_GT(media_fixtures::CountVideoFrames(out.filePath(name)), 0) << name.toStdString();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(OutputWindowTest, EndReportTellsABrokenAndATruncatedFileAmongGoodOnes) {
    // broken is probed while valid, then its path is swapped for a text file, so it fails only
    // when the run opens it.
    const TList_item good = Job("ow_a.mp4");
    // Added while fine, then broken on disk before the run.
    TList_item broken = Job("ow_broken.mp4");
    broken.SourcePath = media_fixtures::WriteScratchFile("ow_broken_now.mp4", "not a video");
    // Cut to 40 % of its bytes: its header still says 4 s.
    TList_item truncated = Job("ow_cut.mkv", "4");
    ASSERT_TRUE(QDir().mkpath(out.filePath("sources")));
    const QString cut = out.filePath("sources/ow_cut.mkv");
    ASSERT_TRUE(QFile::copy(truncated.SourcePath, cut));
    {
        QFile file(cut);
        // file.size() * 4 / 10 keeps 40 % of the bytes, rounded down, and leaves the header's
        // 4-second length in place.
        ASSERT_TRUE(file.resize(file.size() * 4 / 10));
    }
    truncated.SourcePath = cut;

    window->OpenForRun({good, broken, truncated});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Click("run_button");
    ASSERT_TRUE(WaitUntilClosed()) << static_cast<int>(window->Run().State());

    ASSERT_EQ(reports.size(), 1u);
    const RunReport& report = reports[0];
    ASSERT_EQ(report.Jobs().size(), 3u);
    // The plain success line must not appear. Whether the cut file converts decides between 1 and
    // 2 of 3 converted.
    EXPECT_NE(report.Headline(), "Watermarking process has finished!");
    EXPECT_TRUE(report.Headline().contains("1 of 3 files converted") ||
                report.Headline().contains("2 of 3 files converted"))
        << report.Headline().toStdString();

    const JobOutcome& a = report.Jobs()[0];
    EXPECT_EQ(a.result, JobResult::Converted);
    EXPECT_FALSE(a.shortOutput);
    // A converted job's detail begins with its output file name and a space.
    EXPECT_EQ(RunReport::DetailText(a).left(15), "ow_a_(new).avi ");

    const JobOutcome& b = report.Jobs()[1];
    EXPECT_EQ(b.result, JobResult::Failed);
    EXPECT_TRUE(b.reason.startsWith("File open error: ")) << b.reason.toStdString();

    // Either flagged as much shorter than its source, or failed for ending early.
    const JobOutcome& c = report.Jobs()[2];
    // The cut file may fail outright or convert short; the short case must show in both the
    // headline and the job's detail.
    EXPECT_TRUE(c.result == JobResult::Failed || c.shortOutput) << static_cast<int>(c.result);
    if (c.shortOutput) {
        EXPECT_TRUE(report.Headline().endsWith(", 1 much shorter than its source."))
            << report.Headline().toStdString();
        EXPECT_TRUE(RunReport::DetailText(c).contains("much shorter than its source (00:00:04"));
    }
    // The tray's last hint counts the failures.
    EXPECT_TRUE(window->Tray().Hint().startsWith("100 % Processed\n"))
        << window->Tray().Hint().toStdString();
    // The hint's last line ends with the failure count's word.
    EXPECT_TRUE(window->Tray().Hint().endsWith(" failed"));
}
