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
    // `encoder`, `afterDone`, the document a run copies its watermark from
    // and the old-film state must outlive the window. The destination
    // folder field is filled from the settings' `OutputDIR`.
    OutputWindow(Encoder& encoder, AfterDoneActions& afterDone, const WatermarkDocument& document,
                 OldFilm& film, Settings settings, QWidget* parent = nullptr);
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

    // The buttons: Start or Resume (`run_button`), Pause (`pause`), Stop
    // after its question (`VaskButton2`), Hide to Tray (`back_button`) and the
    // destination folder picker (`openfolderbutton`).
    void StartOrResume();
    void PauseRun();
    void StopRun();
    void HideToTray();
    void ChooseFolder();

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

    // In brackets: the object name by which the style sheet and the tests find
    // each control.
    QComboBox* format_ = nullptr;             // output format (`ComboBox_format`)
    QComboBox* frameSize_ = nullptr;          // frame size (`cboFrameSize`)
    QComboBox* videoBitrate_ = nullptr;       // video bit rate (`VideoBitrate`)
    QComboBox* videoEncoder_ = nullptr;       // video encoder (`Video_Encoder`)
    QComboBox* frameRate_ = nullptr;          // frame rate (`grpFrameRate`)
    QComboBox* aspectRatio_ = nullptr;        // display aspect ratio (`grpAspectRatio`)
    QComboBox* channels_ = nullptr;           // audio channels (`grpAudioChannels`)
    QComboBox* sampleRate_ = nullptr;         // audio sample rate (`Audio_SampleRate`)
    QComboBox* audioBitrate_ = nullptr;       // audio bit rate (`AudioBitrate`)
    QComboBox* audioEncoder_ = nullptr;       // audio encoder (`Audio_Encoder`)
    QComboBox* volume_ = nullptr;             // audio volume (`AudioVolume`)
    QComboBox* norm_ = nullptr;               // TV norm (`Norm`), never shown
    QRadioButton* originalFolder_ = nullptr;  // outputs beside their sources (`RadioButton1`)
    QRadioButton* toFolder_ = nullptr;        // outputs into `folder_` (`RadioButton2`)
    QLineEdit* folder_ = nullptr;             // destination folder (`Edit1`)
    QToolButton* folderButton_ = nullptr;     // destination folder picker (`openfolderbutton`)

    QLabel* clipLine_ = nullptr;          // "Current Clip [i/n]: " and its file (`Label20`)
    QProgressBar* gauge_ = nullptr;       // the current file's progress (`Gauge`)
    QProgressBar* total_ = nullptr;       // the whole run's progress (`Main_Gauge`)
    QLabel* elapsed_ = nullptr;           // time since the run started (`Label16`)
    QLabel* remaining_ = nullptr;         // estimated time left (`Label19`)
    QPushButton* runButton_ = nullptr;    // Start, or Resume when paused (`run_button`)
    QPushButton* pauseButton_ = nullptr;  // Pause (`pause`)
    QPushButton* stopButton_ = nullptr;   // Stop (`VaskButton2`)
    QPushButton* backButton_ = nullptr;   // Hide to Tray (`back_button`)
};
