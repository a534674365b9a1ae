#pragma once
// The output window, "Output Process": the choices of output format, video,
// audio and destination, and the run that converts the job list with them,
// with its gauges, clip line, clocks, start/pause, stop and hide-to-tray.
// The run's logic lives in the RunController it owns; the window shows what
// the controller tells and turns its buttons into the controller's calls.
//
// Show it with OpenForRun(), not exec(): it is modal to the main window
// without a nested event loop, so hiding it to the tray does not end it.

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "conversion/JobRecord.h"
#include "conversion/OutputProfile.h"
#include "conversion/RunController.h"
#include "conversion/ui/OutputDialogs.h"
#include "settings/Settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TrayIcon;

class OutputWindow : public QDialog {
    Q_OBJECT
  public:
    // `encoder` and `afterDone` must outlive the window. The destination
    // folder field is filled from the settings' `OutputDIR`.
    OutputWindow(Encoder& encoder, AfterDoneActions& afterDone, Settings settings,
                 QWidget* parent = nullptr);
    ~OutputWindow() override;

    // Test hooks for the message boxes, questions and folder picker.
    void SetDialogs(OutputDialogs dialogs);
    // The Options window's choices, read when a run starts. By default the
    // stored ones (sound, sound file, priority, `OutputDIR`) with the
    // initial after-done choice "Open Destination Folder".
    void SetRunOptionsSource(std::function<RunOptions()> source);

    // Shows the window centred on the screen, modal to its parent, ready
    // to convert `jobs`.
    void OpenForRun(std::vector<TList_item> jobs);

    // The controls turned into the profile builder's input.
    OutputChoices CurrentChoices() const;

    RunController& Run() { return *run_; }
    TrayIcon& Tray() { return *tray_; }
    // `RunPrepared`: set up for a run and not closed since.
    bool RunPrepared() const { return runPrepared_; }

    // The buttons.
    void StartOrResume();  // `run_button`
    void PauseRun();       // `pause`
    void StopRun();        // `VaskButton2`
    void HideToTray();     // `back_button`
    void ChooseFolder();   // `openfolderbutton`

    // The tray menu.
    void OpenFromTray();  // "Open Window", double click
    void ExitFromTray();  // "Exit"
    // Out of the tray: the main window and this one shown and in front.
    void RestoreFromTray();

  signals:
    // "Exit" from the tray: the program is to end (the main window closes).
    void exitProgramRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

  private:
    void BuildControls();
    // The choices as the user left them at the last start (Setup.ini), and
    // kept there from every change on.
    void RememberChoices();
    void Activate();
    void EnableChoices(bool enabled);
    void ShowRunButtons(bool running);
    void OnStateChanged(RunState state);
    void OnMessage(const QString& text, const QString& caption, RunMessageKind kind);
    void CloseWindow();
    // Asks a stop question (Yes/No) with the run paused meanwhile; true for Yes.
    bool ConfirmStop(const char* question);
    QWidget* MainWindow() const;

    Settings settings_;
    OutputDialogs dialogs_;
    std::function<RunOptions()> optionsSource_;
    std::unique_ptr<RunController> run_;
    TrayIcon* tray_ = nullptr;
    std::vector<TList_item> jobs_;
    bool runPrepared_ = false;
    bool closing_ = false;

    QComboBox* format_ = nullptr;             // `ComboBox_format`
    QComboBox* frameSize_ = nullptr;          // `cboFrameSize`
    QComboBox* videoBitrate_ = nullptr;       // `VideoBitrate`
    QComboBox* videoEncoder_ = nullptr;       // `Video_Encoder`
    QComboBox* frameRate_ = nullptr;          // `grpFrameRate`
    QComboBox* aspectRatio_ = nullptr;        // `grpAspectRatio`
    QComboBox* channels_ = nullptr;           // `grpAudioChannels`
    QComboBox* sampleRate_ = nullptr;         // `Audio_SampleRate`
    QComboBox* audioBitrate_ = nullptr;       // `AudioBitrate`
    QComboBox* audioEncoder_ = nullptr;       // `Audio_Encoder`
    QComboBox* volume_ = nullptr;             // `AudioVolume`
    QComboBox* norm_ = nullptr;               // `Norm`, never shown
    QRadioButton* originalFolder_ = nullptr;  // `RadioButton1`
    QRadioButton* toFolder_ = nullptr;        // `RadioButton2`
    QLineEdit* folder_ = nullptr;             // `Edit1`
    QToolButton* folderButton_ = nullptr;     // `openfolderbutton`

    QLabel* clipLine_ = nullptr;          // `Label20`
    QProgressBar* gauge_ = nullptr;       // `Gauge`
    QProgressBar* total_ = nullptr;       // `Main_Gauge`
    QLabel* elapsed_ = nullptr;           // `Label16`
    QLabel* remaining_ = nullptr;         // `Label19`
    QPushButton* runButton_ = nullptr;    // `run_button`
    QPushButton* pauseButton_ = nullptr;  // `pause`
    QPushButton* stopButton_ = nullptr;   // `VaskButton2`
    QPushButton* backButton_ = nullptr;   // `back_button`
};
