/*
 * Lets the user set the output choices for a run and start, pause, resume or stop it, following a
 * RunController through its signals. OpenForRun stores the jobs and opens the dialog; the first
 * showEvent of that opening calls Activate, which prepares the controller for the job count.
 * StartOrResume then hands the jobs, the current choices and the run options to Start. The
 * controller's state changes drive the buttons, the enabling of the choices and the tray icon.
 * When the controller reaches Closed, CloseWindow ends the dialog. The combo choices and the
 * destination mode are read from and written to the settings as they change. The small dialogs go
 * through the replaceable OutputDialogs hooks.
 */
#include "conversion/ui/OutputWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "conversion/OutputFormats.h"
#include "conversion/ui/TrayIcon.h"

namespace {

// "\r" is the line break here; MessageBoxText turns it into "\n" when the question is shown.
constexpr char kStopQuestion[] =
    "   Are you sure to stop converting?    \r   Unfinished-conversion file in some formats "
    "cannot be played properly.   ";
constexpr char kCloseQuestion[] =
    "Are you sure to stop converting?\rUnfinished-conversion file in some formats cannot be "
    "played properly.";
constexpr char kWarning[] = "Warning";
constexpr char kFolderPickerTitle[] = "Select the output folder";
// Setup.ini key of the destination mode kept between starts.
constexpr char kToFolderKey[] = "OutputToFolder";

// The selectors use the object names given in BuildControls ("run_button", "pause", "Label20" …),
// so renaming a widget drops its styling.
constexpr char kStyleSheet[] = R"(
QDialog#OutputWindow { background: #f4f6f9; }
QGroupBox {
    border: 1px solid #d8dde4; border-radius: 8px; background: #ffffff;
    margin-top: 12px; padding: 12px 10px 8px 10px;
}
QGroupBox::title {
    subcontrol-origin: margin; left: 12px; padding: 0 4px; color: #2b6fd6;
}
QProgressBar {
    border: none; border-radius: 7px; background: #e3e7ed; min-height: 14px;
    max-height: 14px; text-align: center; color: #1e2530; font-size: 10px;
}
QProgressBar::chunk {
    border-radius: 7px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f80ed, stop:1 #36b6ff);
}
QPushButton {
    padding: 6px 18px; border-radius: 6px; border: 1px solid #c6ccd5; background: #ffffff;
    color: #1e2530;
}
QPushButton:hover { background: #eef3fa; }
QPushButton:disabled { color: #a3aab5; background: #f0f2f5; border-color: #dde1e7; }
QPushButton#run_button, QPushButton#pause {
    background: #2f80ed; color: #ffffff; border-color: #2a70d2; font-weight: 600;
}
QPushButton#run_button:hover, QPushButton#pause:hover { background: #3d8df7; }
QLabel#Label20 { color: #3c4350; }
QLabel#Label16, QLabel#Label19 { font-weight: 600; color: #1e2530; }
)";

// N comes from the array, so the loop adds exactly the table's items. If the initial text is not
// among them, findText returns -1 and the combo starts with no current item.
template <size_t N>
QComboBox* Combo(const char* name, const char* const (&items)[N], const QString& initial) {
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    for (const char* item : items) combo->addItem(QLatin1String(item));
    combo->setCurrentIndex(combo->findText(initial));
    return combo;
}

QComboBox* FormatCombo(const QString& initial) {
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("ComboBox_format"));
    // Only each format's item text is shown; the index in the combo follows the order of
    // kOutputFormats.
    for (const OutputFormat& format : kOutputFormats) combo->addItem(QLatin1String(format.item));
    combo->setCurrentIndex(combo->findText(initial));
    return combo;
}

QProgressBar* Gauge(const char* name) {
    auto* gauge = new QProgressBar;
    gauge->setObjectName(QLatin1String(name));
    gauge->setRange(0, 100);
    gauge->setValue(0);
    // The bar shows its value as, for example, "42 %".
    gauge->setFormat(QStringLiteral("%p %"));
    gauge->setTextVisible(true);
    return gauge;
}

QLabel* Named(QLabel* label, const char* name) {
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton* Button(const char* name, const QString& text, QStyle::StandardPixmap icon,
                    QStyle* style) {
    auto* button = new QPushButton(style->standardIcon(icon), text);
    button->setObjectName(QLatin1String(name));
    // With auto-default off, Enter in the dialog does not press Start, Stop or Hide to Tray.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

OutputWindow::OutputWindow(Encoder& encoder, AfterDoneActions& afterDone,
                           const WatermarkDocument& document, OldFilm& film, Settings settings,
                           QWidget* parent)
    : QDialog(parent),
      settings_(std::move(settings)),
      dialogs_(DefaultOutputDialogs()),
      run_(std::make_unique<RunController>(encoder, afterDone, document, film)),
      tray_(new TrayIcon(this)) {
    setObjectName(QStringLiteral("OutputWindow"));
    setWindowTitle(QStringLiteral("Output Process"));
    setStyleSheet(QLatin1String(kStyleSheet));
    // The settings are read each time the source is called, that is at every start, so settings
    // changed between runs apply. SetRunOptionsSource can replace this source.
    optionsSource_ = [this] {
        RunOptions options;
        options.sound = settings_.Sound();
        options.soundFile = settings_.SoundFile();
        options.outputDir = settings_.OutputDIR();
        options.priority = settings_.ThreadMode();
        return options;
    };
    // The controls are built before the connections below, because those target gauge_, total_,
    // clipLine_ and the labels.
    BuildControls();

    // stateChanged is the only path by which the buttons, the choices and the tray follow the run.
    connect(run_.get(), &RunController::stateChanged, this, &OutputWindow::OnStateChanged);
    connect(run_.get(), &RunController::message, this, &OutputWindow::OnMessage);
    connect(run_.get(), &RunController::filePercentChanged, gauge_, &QProgressBar::setValue);
    connect(run_.get(), &RunController::totalPercentChanged, total_, &QProgressBar::setValue);
    connect(run_.get(), &RunController::clipLineChanged, clipLine_, &QLabel::setText);
    connect(run_.get(), &RunController::elapsedChanged, elapsed_, &QLabel::setText);
    connect(run_.get(), &RunController::remainingChanged, remaining_, &QLabel::setText);
    connect(run_.get(), &RunController::trayChanged, tray_, &TrayIcon::SetProgress);
    connect(run_.get(), &RunController::restoreRequested, this, &OutputWindow::RestoreFromTray);
    connect(run_.get(), &RunController::reportReady, this, [this](const RunReport& report) {
        // Over the main window, like the run's last message.
        QWidget* main = MainWindow();
        // When the report hook is empty, the report is not shown.
        if (dialogs_.report) dialogs_.report(main ? main : this, report);
    });

    connect(tray_, &TrayIcon::openWindowRequested, this, &OutputWindow::OpenFromTray);
    connect(tray_, &TrayIcon::pauseRequested, this, &OutputWindow::PauseRun);
    connect(tray_, &TrayIcon::resumeRequested, this, &OutputWindow::StartOrResume);
    connect(tray_, &TrayIcon::exitRequested, this, &OutputWindow::ExitFromTray);
}

OutputWindow::~OutputWindow() = default;

void OutputWindow::BuildControls() {
    // A default OutputChoices supplies the starting items; RememberChoices then overrides them
    // from the settings.
    const OutputChoices initial;

    format_ = FormatCombo(initial.format);
    frameSize_ = Combo("cboFrameSize", kFrameSizeItems, initial.frameSize);
    videoBitrate_ = Combo("VideoBitrate", kVideoBitrateItems, initial.videoBitrate);
    videoEncoder_ = Combo("Video_Encoder", kVideoEncoderItems, initial.videoEncoder);
    frameRate_ = Combo("grpFrameRate", kFrameRateItems, initial.frameRate);
    aspectRatio_ = Combo("grpAspectRatio", kAspectRatioItems, initial.aspectRatio);
    channels_ = Combo("grpAudioChannels", kChannelItems, initial.channels);
    sampleRate_ = Combo("Audio_SampleRate", kSampleRateItems, initial.sampleRate);
    audioBitrate_ = Combo("AudioBitrate", kAudioBitrateItems, initial.audioBitrate);
    audioEncoder_ = Combo("Audio_Encoder", kAudioEncoderItems, initial.audioEncoder);
    volume_ = Combo("AudioVolume", kVolumeItems, initial.volume);
    norm_ = Combo("Norm", kNormItems, initial.norm);
    // Norm is parented but kept out of every layout and hidden, yet CurrentChoices still reads its
    // text.
    norm_->setParent(this);
    norm_->hide();

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("Output Format :")));
    formatRow->addWidget(format_, 1);

    auto* video = new QGroupBox(QStringLiteral("Video"));
    auto* videoForm = new QFormLayout(video);
    videoForm->addRow(QStringLiteral("Resolution:"), frameSize_);
    videoForm->addRow(QStringLiteral("Bit Rate(Quality):"), videoBitrate_);
    videoForm->addRow(QStringLiteral("Encoder:"), videoEncoder_);
    videoForm->addRow(QStringLiteral("Frame Rate:"), frameRate_);
    videoForm->addRow(QStringLiteral("Aspect Ratio:"), aspectRatio_);

    auto* audio = new QGroupBox(QStringLiteral("Audio"));
    auto* audioForm = new QFormLayout(audio);
    audioForm->addRow(QStringLiteral("Channels:"), channels_);
    audioForm->addRow(QStringLiteral("Sample Rate(Hz):"), sampleRate_);
    audioForm->addRow(QStringLiteral("Bit Rate(Kbps):"), audioBitrate_);
    audioForm->addRow(QStringLiteral("Encoder:"), audioEncoder_);
    audioForm->addRow(QStringLiteral("Volume:"), volume_);
    for (QFormLayout* form : {videoForm, audioForm}) {
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* avRow = new QHBoxLayout;
    avRow->addWidget(video, 1);
    avRow->addWidget(audio, 1);

    auto* destination = new QGroupBox(QStringLiteral("Destination"));
    originalFolder_ = new QRadioButton(QLatin1String(kOriginalFolderCaption));
    originalFolder_->setObjectName(QStringLiteral("RadioButton1"));
    toFolder_ = new QRadioButton(QLatin1String(kToFolderCaption));
    toFolder_->setObjectName(QStringLiteral("RadioButton2"));
    // Both radio buttons are set explicitly rather than relying on the exclusive group to switch
    // the other.
    toFolder_->setChecked(initial.toFolder);
    originalFolder_->setChecked(!initial.toFolder);
    folder_ = new QLineEdit(settings_.OutputDIR());
    folder_->setObjectName(QStringLiteral("Edit1"));
    folderButton_ = new QToolButton;
    folderButton_->setObjectName(QStringLiteral("openfolderbutton"));
    folderButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    folderButton_->setToolTip(QLatin1String(kFolderPickerTitle));
    auto* destinationGrid = new QGridLayout(destination);
    destinationGrid->addWidget(originalFolder_, 0, 0, 1, 3);
    destinationGrid->addWidget(toFolder_, 1, 0);
    destinationGrid->addWidget(folder_, 1, 1);
    destinationGrid->addWidget(folderButton_, 1, 2);
    destinationGrid->setColumnStretch(1, 1);
    // format_'s enabled state stands for whether the choices are live. Toggling the mode
    // re-applies it, so the folder edit and its button follow the radio.
    connect(toFolder_, &QRadioButton::toggled, this,
            [this] { EnableChoices(format_->isEnabled()); });
    connect(folderButton_, &QToolButton::clicked, this, &OutputWindow::ChooseFolder);

    auto* progress = new QGroupBox(QStringLiteral("Progress"));
    clipLine_ = Named(new QLabel(QStringLiteral("Current Clip [1/1]:")), "Label20");
    // Reserving room for 63 'n' characters keeps the fixed-size window from resizing as the clip
    // line's text changes.
    clipLine_->setMinimumWidth(fontMetrics().horizontalAdvance(QString(63, QLatin1Char('n'))));
    gauge_ = Gauge("Gauge");
    total_ = Gauge("Main_Gauge");
    elapsed_ = Named(new QLabel(QStringLiteral("00:00:00")), "Label16");
    remaining_ = Named(new QLabel(QStringLiteral("00:00:00")), "Label19");
    auto* progressGrid = new QGridLayout(progress);
    progressGrid->addWidget(clipLine_, 0, 0, 1, 4);
    progressGrid->addWidget(new QLabel(QStringLiteral("Current Progress:")), 1, 0);
    progressGrid->addWidget(gauge_, 1, 1, 1, 3);
    progressGrid->addWidget(new QLabel(QStringLiteral("Total Progress:")), 2, 0);
    progressGrid->addWidget(total_, 2, 1, 1, 3);
    auto* clocks = new QHBoxLayout;
    clocks->addWidget(new QLabel(QStringLiteral("Elapsed time:")));
    clocks->addWidget(elapsed_);
    clocks->addStretch(1);
    clocks->addWidget(new QLabel(QStringLiteral("Remaining time:")));
    clocks->addWidget(remaining_);
    progressGrid->addLayout(clocks, 3, 0, 1, 4);
    progressGrid->setColumnStretch(1, 1);

    QStyle* s = style();
    backButton_ = Button("back_button", QStringLiteral("Hide to Tray"), QStyle::SP_ArrowDown, s);
    runButton_ = Button("run_button", QStringLiteral("Start"), QStyle::SP_MediaPlay, s);
    pauseButton_ = Button("pause", QStringLiteral("Pause"), QStyle::SP_MediaPause, s);
    stopButton_ = Button("VaskButton2", QStringLiteral("Stop"), QStyle::SP_MediaStop, s);
    // Start and Pause share one place: the row shows whichever applies.
    pauseButton_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    buttons->addWidget(runButton_);
    buttons->addWidget(pauseButton_);
    buttons->addWidget(stopButton_);
    connect(runButton_, &QPushButton::clicked, this, &OutputWindow::StartOrResume);
    connect(pauseButton_, &QPushButton::clicked, this, &OutputWindow::PauseRun);
    connect(stopButton_, &QPushButton::clicked, this, &OutputWindow::StopRun);
    connect(backButton_, &QPushButton::clicked, this, &OutputWindow::HideToTray);

    // This runs after the toggled connection above, so restoring the stored mode already sets the
    // folder controls' enabling. It runs before the layout is built.
    RememberChoices();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addLayout(formatRow);
    layout->addLayout(avRow);
    layout->addWidget(destination);
    layout->addWidget(progress);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // With SetFixedSize, the window always takes its layout's size hint and cannot be resized by
    // the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Hide to Tray stays off until a run is Running; see OnStateChanged.
    backButton_->setEnabled(false);
}

void OutputWindow::RememberChoices() {
    // Setup.ini keys of the choices kept from one start to the next.
    const std::pair<QComboBox*, const char*> combos[] = {
        {format_, "OutputFormat"},
        {frameSize_, "OutputFrameSize"},
        {videoBitrate_, "OutputVideoBitrate"},
        {videoEncoder_, "OutputVideoEncoder"},
        {frameRate_, "OutputFrameRate"},
        {aspectRatio_, "OutputAspectRatio"},
        {channels_, "OutputChannels"},
        {sampleRate_, "OutputSampleRate"},
        {audioBitrate_, "OutputAudioBitrate"},
        {audioEncoder_, "OutputAudioEncoder"},
        {volume_, "OutputVolume"},
    };
    for (const auto& [combo, key] : combos) {
        // A stored item the list no longer has keeps the initial choice.
        const int stored = combo->findText(settings_.ReadText(QLatin1String(key), QString()));
        if (stored >= 0) combo->setCurrentIndex(stored);
        // The connection is made after the stored index is applied, so restoring a choice does not
        // write it back.
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, key = key](const QString& text) {
                    settings_.WriteText(QLatin1String(key), text);
                });
    }
    // If nothing is stored, the current state (from OutputChoices) is kept.
    const bool toFolder = settings_.ReadBool(QLatin1String(kToFolderKey), toFolder_->isChecked());
    toFolder_->setChecked(toFolder);
    originalFolder_->setChecked(!toFolder);
    // Only toFolder_ is watched. In the exclusive pair it reports both true and false, which
    // covers both modes.
    connect(toFolder_, &QRadioButton::toggled, this,
            [this](bool on) { settings_.WriteBool(QLatin1String(kToFolderKey), on); });
}

void OutputWindow::SetDialogs(OutputDialogs dialogs) {
    dialogs_ = std::move(dialogs);
}

void OutputWindow::SetRunOptionsSource(std::function<RunOptions()> source) {
    optionsSource_ = std::move(source);
}

void OutputWindow::OpenForRun(std::vector<TList_item> jobs) {
    // A second call while the window is shown is ignored and keeps the jobs already given.
    if (isVisible()) return;
    jobs_ = std::move(jobs);
    // Clearing the flag makes the next showEvent prepare the controller for these jobs.
    runPrepared_ = false;
    adjustSize();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // open() shows the dialog window-modal and returns at once.
    open();
}

OutputChoices OutputWindow::CurrentChoices() const {
    OutputChoices choices;
    choices.format = format_->currentText();
    choices.frameSize = frameSize_->currentText();
    choices.videoBitrate = videoBitrate_->currentText();
    choices.videoEncoder = videoEncoder_->currentText();
    choices.frameRate = frameRate_->currentText();
    choices.aspectRatio = aspectRatio_->currentText();
    choices.channels = channels_->currentText();
    choices.sampleRate = sampleRate_->currentText();
    choices.audioBitrate = audioBitrate_->currentText();
    choices.audioEncoder = audioEncoder_->currentText();
    choices.volume = volume_->currentText();
    // Norm's text is included although Norm is never shown.
    choices.norm = norm_->currentText();
    choices.toFolder = toFolder_->isChecked();
    choices.folder = folder_->text();
    return choices;
}

void OutputWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing for a run: coming back from the tray is no new run.
    if (!runPrepared_) Activate();
}

void OutputWindow::Activate() {
    // The flag is set first, so that later shows (for example coming back from the tray) skip this
    // preparation.
    runPrepared_ = true;
    closing_ = false;
    tray_->SetPaused(false);
    tray_->SetProgress(0, QString());
    // The controller is prepared with the number of jobs stored by OpenForRun.
    run_->Prepare(static_cast<int>(jobs_.size()));
}

void OutputWindow::EnableChoices(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             format_, frameSize_, videoBitrate_, videoEncoder_, frameRate_, aspectRatio_, channels_,
             sampleRate_, audioBitrate_, audioEncoder_, volume_, originalFolder_, toFolder_})
        w->setEnabled(enabled);
    // The folder edit and its button are live only when the choices are enabled and "to folder" is
    // picked. While a run holds the choices, both stay off whatever the radio says.
    const bool folder = enabled && toFolder_->isChecked();
    folder_->setEnabled(folder);
    folderButton_->setEnabled(folder);
}

void OutputWindow::ShowRunButtons(bool running) {
    // The start button also resumes a paused run; it says which it does.
    runButton_->setText(run_->State() == RunState::Paused ? QStringLiteral("Resume")
                                                          : QStringLiteral("Start"));
    runButton_->setVisible(!running);
    pauseButton_->setVisible(running);
}

void OutputWindow::OnStateChanged(RunState state) {
    switch (state) {
        case RunState::Ready:
            ShowRunButtons(false);
            backButton_->setEnabled(false);
            EnableChoices(true);
            tray_->SetPaused(false);
            break;
        case RunState::Running:
            ShowRunButtons(true);
            backButton_->setEnabled(true);
            EnableChoices(false);
            tray_->SetPaused(false);
            break;
        case RunState::Paused:
            // Paused leaves the choices locked and Hide to Tray enabled, as the Running state set
            // them.
            ShowRunButtons(false);
            tray_->SetPaused(true);
            break;
        case RunState::Finished:
            // Finished re-enables nothing, so the choices stay locked after a run ends.
            ShowRunButtons(false);
            backButton_->setEnabled(false);
            break;
        case RunState::Closed:
            // Closed is the only state that closes the window.
            CloseWindow();
            break;
    }
}

void OutputWindow::StartOrResume() {
    // Start runs only from Ready or Closed. While Running or Finished a click does nothing, and
    // Paused resumes.
    switch (run_->State()) {
        case RunState::Paused:
            run_->Resume();
            return;
        case RunState::Running:
        case RunState::Finished:
            return;
        case RunState::Ready:
        case RunState::Closed:
            break;
    }
    // The jobs, the choices and the options are all taken at the moment of the click.
    RunInputs inputs{jobs_, CurrentChoices(), optionsSource_()};
    // The choices are fixed while the tasks are set up; a start that
    // creates nothing hands them back.
    EnableChoices(false);
    // Choices are only handed back here when Start reports false; otherwise they stay locked until
    // a state change unlocks them.
    if (!run_->Start(inputs)) EnableChoices(true);
}

void OutputWindow::PauseRun() {
    run_->Pause();
}

bool OutputWindow::ConfirmStop(const char* question) {
    // The run holds still while the question is read: nothing is converted
    // behind it, and Yes stops what the user saw. No goes on only with a run
    // the question itself paused.
    const bool pausedHere = run_->State() == RunState::Running;
    if (pausedHere) run_->Pause();
    // The question waits for an answer, and the run's own signals can change its state in the
    // meantime.
    const bool yes = dialogs_.question(this, QLatin1String(question), QLatin1String(kWarning));
    // The state is checked again, so a run that finished or closed during the question is not
    // resumed.
    if (!yes && pausedHere && run_->State() == RunState::Paused) run_->Resume();
    return yes;
}

void OutputWindow::StopRun() {
    const RunState state = run_->State();
    const bool active = state == RunState::Running || state == RunState::Paused;
    // Outside Running and Paused, Stop is issued without asking.
    if (active && !ConfirmStop(kStopQuestion)) return;
    // The run may have closed itself while the question was open.
    if (run_->State() != RunState::Closed) run_->Stop();
}

void OutputWindow::reject() {
    // While CloseWindow is in progress, the call falls through to QDialog's reject without a
    // question or a stop.
    if (closing_) {
        QDialog::reject();
        return;
    }
    const RunState state = run_->State();
    const bool active = state == RunState::Running || state == RunState::Paused;
    // After RunStopped no question is asked. On this path reject never hides the window itself: it
    // only stops the run.
    if (active && !run_->RunStopped() && !ConfirmStop(kCloseQuestion)) return;
    // Also after a failed task (RunStopped) the rest of the run ends here:
    // a run going on behind a closed window could not be followed or
    // stopped any more.
    if (run_->State() != RunState::Closed) run_->Stop();
}

void OutputWindow::CloseWindow() {
    // The flag blocks re-entry while the window is being closed. It is cleared again once done()
    // has returned.
    if (closing_) return;
    closing_ = true;
    // Clearing the flag makes the next opening prepare a fresh run, and RestoreFromTray restores
    // only the main window until then.
    runPrepared_ = false;
    if (tray_->IsShown()) {
        tray_->Hide();
        // HideToTray had hidden the main window as well, so it is brought back together with the
        // tray's removal.
        if (QWidget* main = MainWindow()) main->showNormal();
    }
    // done(Accepted) hides the dialog and ends the open() call.
    done(QDialog::Accepted);
    closing_ = false;
}

QWidget* OutputWindow::MainWindow() const {
    // window() gives the top-level window that holds the parent; without a parent the answer is
    // nullptr.
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void OutputWindow::HideToTray() {
    // Only Running enables the button, and Paused keeps it enabled, so the window hides only
    // during a run. The guard also holds when this is called directly.
    if (!backButton_->isEnabled()) return;
    QWidget* main = MainWindow();
    if (!TrayIcon::Available()) {
        // No notification area to come back from: minimise instead.
        if (main) main->showMinimized();
        showMinimized();
        return;
    }
    tray_->Show();
    if (main) main->hide();
    hide();
}

void OutputWindow::RestoreFromTray() {
    // This is read before Hide, because only a window hidden to the tray had its main window
    // hidden.
    const bool fromTray = tray_->IsShown();
    tray_->Hide();
    if (QWidget* main = MainWindow()) {
        if (fromTray || main->isMinimized()) main->showNormal();
        main->raise();
    }
    // When the window is closed, only the main window comes back.
    if (!runPrepared_) return;
    if (isHidden() || isMinimized()) showNormal();
    raise();
    activateWindow();
}

void OutputWindow::OpenFromTray() {
    RestoreFromTray();
}

void OutputWindow::ExitFromTray() {
    const RunState state = run_->State();
    const bool active = state == RunState::Running || state == RunState::Paused;
    if (active && !ConfirmStop(kCloseQuestion)) return;
    // Stop is issued in every state, even when no run is active, before the program is asked to
    // exit.
    run_->Stop();
    emit exitProgramRequested();
    // Closing the main window follows the signal, so the signal's receivers run first.
    if (QWidget* main = MainWindow()) main->close();
}

void OutputWindow::ChooseFolder() {
    const QString chosen =
        dialogs_.pickFolder(this, QLatin1String(kFolderPickerTitle), settings_.OutputDIR());
    // A cancelled picker changes nothing.
    if (chosen.isEmpty()) return;
    folder_->setText(chosen);
    // The output folder is saved to the settings as well, so the default options source uses it at
    // the next start.
    settings_.SetOutputDIR(chosen);
}

void OutputWindow::OnMessage(const QString& text, const QString& caption, RunMessageKind kind) {
    // Over the main window: the last message of a run outlives this window.
    QWidget* main = MainWindow();
    // The message hook is given the main window as parent when there is one, and this window
    // otherwise.
    dialogs_.message(main ? main : this, text, caption, kind);
}
