#pragma once
// The "Option" dialog: what to do after a run, the conversion thread's
// priority, the completion sound and the automatic update check. Its
// controls are the live source of these preferences: the run and the update
// schedule read them from here. Every change except the after-done choice is
// written to Setup.ini at once, so Cancel puts the controls back to their
// state at the last showing and thereby the stored settings too.

#include <QDialog>
#include <QString>

#include "conversion/AfterDone.h"
#include "settings/Settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class UpdateCheck;

class OptionsWindow : public QDialog {
    Q_OBJECT
  public:
    // After-done choices, in list order: the list's index.
    enum AfterDoneAction {
        NoAction = static_cast<int>(AfterDoneChoice::NoAction),
        Exit = static_cast<int>(AfterDoneChoice::Exit),
        OpenDestinationFolder = static_cast<int>(AfterDoneChoice::OpenDestination),
        ExitAndOpenDestinationFolder = static_cast<int>(AfterDoneChoice::ExitAndOpenDestination),
        RestartComputer = static_cast<int>(AfterDoneChoice::Restart),
        ShutDown = static_cast<int>(AfterDoneChoice::ShutDown),
    };

    // Loads the stored preferences into the controls; each control then
    // stores its value back, so the file holds what the window shows.
    explicit OptionsWindow(Settings settings, QWidget* parent = nullptr);

    int AfterDone() const;
    // 0 Idle .. 5 Highest.
    int Priority() const;
    bool PlaySound() const;
    QString SoundFile() const;
    bool CheckUpdates() const;
    // 0 every day, 1 every week, 2 every month.
    int UpdateInterval() const;

    // Set by the main menu's "After Done" items; values outside 0..5 are
    // ignored.
    void SetAfterDone(int index);

    // The sound file offered by Reset: Complete.wav in the data folder.
    QString DefaultSoundFile() const;

    // The one update check of the program: the check-now button starts it
    // in its reporting form, Help > "Check Update" should do the same, and
    // the schedule at start in its quiet form. Its button is disabled while
    // it runs.
    UpdateCheck& Updates() const { return *updateCheck_; }

  signals:
    void afterDoneChanged(int index);
    void checkNowRequested();

  public slots:
    // Cancel, Escape and the window's close button: every control back to
    // its value at the last showing, then close.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct Snapshot {
        int afterDone = OpenDestinationFolder;
        int priority = 3;
        QString soundFile;
        bool sound = true;
        bool updates = true;
        int interval = 1;
    };

    void BuildControls();
    void LoadStored();
    Snapshot Take() const;
    void Restore(const Snapshot& snapshot);
    void ResetAll();
    void BrowseSoundFile();
    void SetPriority(int index);

    // Change behaviour of the controls (store and enable the dependants).
    void OnPriorityChanged(int index);
    void OnSoundFileChanged(const QString& path);
    void OnSoundToggled(bool on);
    void OnUpdatesToggled(bool on);
    void OnIntervalChanged(int index);

    Settings settings_;
    Snapshot snapshot_;

    QComboBox* afterDone_ = nullptr;
    QButtonGroup* priority_ = nullptr;
    QLineEdit* soundFile_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QCheckBox* updates_ = nullptr;
    QComboBox* interval_ = nullptr;
    UpdateCheck* updateCheck_ = nullptr;
};
