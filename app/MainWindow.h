#pragma once
// The main window: the job list, the preview player and the commands that
// start a conversion; the hub from which every other window is opened.
// Fixed client size below the menu bar; closing it ends the program.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "app/player/Snapshots.h"
#include "conversion/JobList.h"
#include "conversion/ui/JobListEnabling.h"
#include "editors/EditorSession.h"
#include "editors/WatermarkHistory.h"
#include "effects/ApplyEffects.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "media/Decoder.h"
#include "media/Encoder.h"
#include "media/Player.h"
#include "settings/Settings.h"

class AboutWindow;
class EditorWindow;
class EffectWindow;
class TextEditor;
class ImageEditor;
class ShapeEditor;
class AddCommands;
class DesktopAfterDone;
class JobListView;
class KnobBar;
class OptionsWindow;
class OutputWindow;
class PlayerControls;
class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QToolButton;
class QUrl;
class SnapshotMenu;
class VideoInfoWindow;
class VideoPanel;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 837;
    static constexpr int kClientHeight = 520;
    // Setup.ini keys of the product's web endpoints.
    static constexpr const char* kHelpFileKey = "HelpFile";
    static constexpr const char* kSupportMailKey = "SupportMail";
    static constexpr const char* kHomePageKey = "HomePage";
    static constexpr const char* kNoChangesQuestion =
        "No any changes, if you just would like to convert video format, please click \"Ok\".\n"
        "If you would like to add watermark to your video, please click \"Cancel\" to back to "
        "main interface.";

    // Hooks for the message boxes and file dialogs, so tests can answer them.
    // Question: true for OK. TemplateChooser: the chosen file, empty when
    // cancelled. DialogRunner shows a modal window (exec() by default).
    using Question =
        std::function<bool(QWidget* parent, const QString& text, const QString& caption)>;
    using Message =
        std::function<void(QWidget* parent, const QString& text, const QString& caption)>;
    using TemplateChooser = std::function<QString(QWidget* parent, bool save)>;
    using DialogRunner = std::function<void(QDialog* dialog)>;
    using UrlOpener = std::function<void(const QUrl& url)>;

    explicit MainWindow(Settings settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    void SetQuestion(Question question) { question_ = std::move(question); }
    void SetMessage(Message message) { message_ = std::move(message); }
    void SetTemplateChooser(TemplateChooser chooser) { chooser_ = std::move(chooser); }
    void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    JobList& Jobs() { return jobs_; }
    JobListView* ListView() const { return listView_; }
    AddCommands& Adder() { return *adder_; }
    OptionsWindow* Options() const { return options_; }
    OutputWindow* Output() const { return output_; }
    VideoInfoWindow* InfoWindow() const { return info_; }
    EffectWindow* Effects() const { return effect_; }
    TextEditor* TextEditorWindow() const { return textEditor_; }
    ImageEditor* ImageEditorWindow() const { return imageEditor_; }
    ShapeEditor* ShapeEditorWindow() const { return shapeEditor_; }
    // The watermark being edited, and what its effects draw with on this
    // thread: the old-film state (shared with the runs) and the player's
    // and the effect window's effect context.
    WatermarkDocument& Document() { return document_; }
    OldFilm& Film() { return oldFilm_; }
    EffectContext& PlayerEffects() { return playerEffects_; }
    EditorSession& EditorState() { return editorSession_; }
    WatermarkHistory& History() { return history_; }
    AboutWindow* About() const { return about_; }
    QWidget* Display() const;
    // The preview player, its controls and the snapshot menu.
    Player& Engine() { return player_; }
    PlayerControls& Controls() const { return *controls_; }
    SnapshotMenu* SnapMenu() const { return snapMenu_; }
    Snapshots& SnapshotStore() { return snapshots_; }
    // The desktop's file manager and power services after a run.
    DesktopAfterDone& Desktop() { return *afterDone_; }
    // `AppClosing`: set once the window was asked to close.
    bool AppClosing() const { return closing_; }
    // The controls as the last job-list change left them.
    const JobListEnabling& Enabling() const { return enabling_; }

    // The commands behind the menus and buttons.
    void AddFiles();
    void AddFolder();
    void RemoveSelected();
    void ClearJobs();
    void ShowFileInformation();  // nothing when no job is selected
    void ShowEffects();          // nothing when no job is selected
    void StartWatermarking();
    void ShowOptions();
    void ShowAbout();
    void OpenOutputFolder();
    void OpenWatermark();
    // Open Watermark... once a file is chosen: the template replaces the
    // watermark, or a message says why it did not.
    void OpenWatermarkFile(const QString& path);
    void SaveWatermark();
    // Files from the command line or from a later start, as absolute paths:
    // a folder is added as Add Folder adds one, a watermark template
    // (*.tessaly.json) opened as Open Watermark... opens one (several in
    // turn, so the last good one stays), anything else goes to Add Files in
    // one batch; each with the messages of its command. Held while this
    // window is hidden or a modal window (an editor, a dialog, a message) is
    // open, and taken once this window is back in front.
    void OpenPaths(const QStringList& paths);
    void HideToTray();
    // `snap_button`: saves the snapshot and says where in the status line
    // (a click there opens the folder). The file's path, empty when none.
    QString TakeSnapshot();
    // The status line under the list, as rich text.
    QString StatusText() const;
    // Stops the preview player (the file stays open); the editors call it
    // before they open.
    void StopPlayer();

    // Web endpoints from the settings.
    QString HelpFile() const;
    QString SupportMail() const;
    QString HomePage() const;

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void BuildMenus();
    void BuildClient();
    void BuildPlayerControls(QWidget* client);
    void ApplyEnabling(const JobListEnabling& enabling);
    void ShowPlayerControls();
    void ShowModal(QDialog* dialog);
    // Opens a watermark editor on the selected job: the player stops, this
    // window hides while the editor is open and comes back after.
    void OpenEditor(EditorWindow* editor);
    // Takes the held paths of OpenPaths when nothing is in the way.
    void OpenPendingPaths();

    Settings settings_;
    // Declared before the encoder and the player so that they outlive
    // every run and every shown picture that draws with them.
    WatermarkDocument document_;
    OldFilm oldFilm_;
    EffectContext playerEffects_;
    Encoder encoder_;
    JobList jobs_;
    Player player_;
    // The decoder the effect window (and later the editors) preview with;
    // the selected video stays open in it between showings.
    Decoder decoder_;
    Snapshots snapshots_;
    std::unique_ptr<PlayerControls> controls_;
    std::unique_ptr<DesktopAfterDone> afterDone_;
    std::unique_ptr<AddCommands> adder_;
    JobListEnabling enabling_;
    bool closing_ = false;
    QStringList pendingPaths_;  // OpenPaths' files not yet taken
    // What the watermark editors share, and their undo history.
    EditorSession editorSession_;
    WatermarkHistory history_;

    Question question_;
    Message message_;
    TemplateChooser chooser_;
    DialogRunner runDialog_;
    UrlOpener openUrl_;

    OptionsWindow* options_ = nullptr;
    TextEditor* textEditor_ = nullptr;
    ImageEditor* imageEditor_ = nullptr;
    ShapeEditor* shapeEditor_ = nullptr;
    OutputWindow* output_ = nullptr;
    VideoInfoWindow* info_ = nullptr;
    EffectWindow* effect_ = nullptr;
    AboutWindow* about_ = nullptr;

    JobListView* listView_ = nullptr;
    VideoPanel* display_ = nullptr;  // `Display`, where the player draws

    // Menu items whose state follows the job list.
    QAction* fileInfoAction_ = nullptr;
    QAction* startAction_ = nullptr;
    QAction* removeAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    QAction* addTextAction_ = nullptr;
    QAction* addImageAction_ = nullptr;
    QAction* addShapeAction_ = nullptr;
    QActionGroup* afterDoneGroup_ = nullptr;

    QToolButton* addButton_ = nullptr;     // Add Files (`ADD_Button`)
    QToolButton* deleteButton_ = nullptr;  // removes the selected job (`DELETE_Button`)
    QToolButton* addTextButton_ = nullptr;
    QToolButton* addImageButton_ = nullptr;
    QToolButton* addShapeButton_ = nullptr;
    QToolButton* effectButton_ = nullptr;
    QToolButton* runButton_ = nullptr;
    QToolButton* playButton_ = nullptr;      // plays the selected job (`Play_Button`)
    QToolButton* pauseButton_ = nullptr;     // `Pause_Button`, in Play's place
    QToolButton* stopButton_ = nullptr;      // stops the playback (`Stop_Button`)
    QToolButton* snapButton_ = nullptr;      // saves a snapshot (`snap_button`)
    QToolButton* snapMenuButton_ = nullptr;  // opens the snapshot menu (`snot_button`)
    SnapshotMenu* snapMenu_ = nullptr;
    QToolButton* soundButton_ = nullptr;  // `SOUND_button`: mutes
    QToolButton* muteButton_ = nullptr;   // `Mute_button`, in its place: unmutes
    KnobBar* seekBar_ = nullptr;          // `JD_WIDTH` with the knob `JD_Button`
    KnobBar* volumeBar_ = nullptr;        // `AUDIO_WIDTH` with the knob `AUDIO_JD`
    QLabel* timeLabel_ = nullptr;         // position / duration beside the seek bar
    QLabel* statusLine_ = nullptr;        // hints and where a snapshot went
};
