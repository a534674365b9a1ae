/*
 * A modal dialog for the conversion options. It writes each change into its Settings copy as the
 * control changes, not when OK is pressed. BuildControls creates the controls and connects each
 * change signal to a handler that stores the value and enables the controls that depend on it.
 * LoadStored then fills the controls from the settings. Take records all six values at
 * construction and on each non-spontaneous show. Cancel restores that record through the controls,
 * so the handlers write the old values back. The after-done choice is not written to the settings
 * here; it is only passed on through afterDoneChanged.
 */
#include "app/OptionsWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

#include "app/WindowLook.h"
#include "maintenance/UpdateCheck.h"

namespace {

// The index of each item is the button id stored as ThreadMode: 0 is Idle and 5 is Highest.
const char* const kPriorityItems[] = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
// The index of each item is what is stored as Autoupdata.
const char* const kIntervalItems[] = {"Every Day", "Every Week", "Every Month"};

// The id of Normal in kPriorityItems. It is the checked default and what Reset returns to.
constexpr int kNormalPriority = 3;

}  // namespace

OptionsWindow::OptionsWindow(Settings settings, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)) {
    setWindowTitle(QStringLiteral("Option"));
    setObjectName(QStringLiteral("Toption_form"));
    setModal(true);
    BuildControls();
    LoadStored();
    // Taken only after LoadStored, so the first Cancel returns to the stored values.
    snapshot_ = Take();
}

void OptionsWindow::BuildControls() {
    auto* root = new QVBoxLayout(this);
    window_look::ApplyDialogMargins(root);

    // After done.
    root->addWidget(window_look::SectionHeading(QStringLiteral("When Finished"), this));
    auto* afterRow = new QHBoxLayout();
    afterRow->setContentsMargins(window_look::kSectionIndent, 0, 0, 0);
    auto* afterLabel = new QLabel(QStringLiteral("After Done:"), this);
    afterDone_ = new QComboBox(this);
    afterDone_->setObjectName(QStringLiteral("ComboBox1"));
    // The combo index is used directly as the after-done value; SetAfterDone checks it against
    // NoAction and ShutDown.
    for (const AfterDoneCaption& item : kAfterDoneCaptions)
        afterDone_->addItem(QString::fromLatin1(item.list));
    // The start value is OpenDestinationFolder, while Reset chooses NoAction.
    afterDone_->setCurrentIndex(OpenDestinationFolder);
    afterLabel->setBuddy(afterDone_);
    afterRow->addWidget(afterLabel);
    afterRow->addWidget(afterDone_, 1);
    root->addLayout(afterRow);

    // Thread priority: six radio items in one row.
    root->addWidget(window_look::SectionHeading(QStringLiteral("Thread Priority"), this));
    auto* priorityGroup = new QWidget(this);
    priorityGroup->setObjectName(QStringLiteral("grpPriority"));
    auto* priorityRow = new QHBoxLayout(priorityGroup);
    priorityRow->setContentsMargins(window_look::kSectionIndent, 0, 0, 0);
    priority_ = new QButtonGroup(this);
    // Button ids 0 to 5 match the indexes of kPriorityItems. The stretch after each radio spreads
    // them evenly across the row.
    for (int i = 0; i < 6; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kPriorityItems[i]), priorityGroup);
        priority_->addButton(radio, i);
        priorityRow->addWidget(radio);
        priorityRow->addStretch(1);
    }
    // Checked before LoadStored, so Normal stays checked when the stored ThreadMode matches no
    // button id.
    priority_->button(kNormalPriority)->setChecked(true);
    root->addWidget(priorityGroup);

    // Completion sound.
    root->addWidget(window_look::SectionHeading(QStringLiteral("Sound"), this));
    auto* soundGrid = new QGridLayout();
    soundGrid->setContentsMargins(window_look::kSectionIndent, 0, 0, 0);
    sound_ = new QCheckBox(QStringLiteral("Play sound then the conversion finished."), this);
    sound_->setObjectName(QStringLiteral("Sound_complete"));
    sound_->setChecked(true);
    soundFile_ = new QLineEdit(this);
    soundFile_->setObjectName(QStringLiteral("Edit3"));
    soundFile_->setReadOnly(true);
    soundFile_->setPlaceholderText(QStringLiteral("No sound file"));
    browse_ = new QPushButton(QStringLiteral("Browse..."), this);
    browse_->setObjectName(QStringLiteral("openfolderbutton"));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse_->setToolTip(QStringLiteral("Choose the wave file played when a file is finished"));
    // Only OK is a default button, so Enter always means OK.
    browse_->setAutoDefault(false);
    soundGrid->addWidget(sound_, 0, 0, 1, 2);
    soundGrid->addWidget(soundFile_, 1, 0);
    soundGrid->addWidget(browse_, 1, 1);
    soundGrid->setColumnStretch(0, 1);
    root->addLayout(soundGrid);

    // Update check.
    root->addWidget(window_look::SectionHeading(QStringLiteral("Updates"), this));
    auto* updateRow = new QHBoxLayout();
    updateRow->setContentsMargins(window_look::kSectionIndent, 0, 0, 0);
    updates_ = new QCheckBox(QStringLiteral("Check for updates automatically:"), this);
    updates_->setObjectName(QStringLiteral("update_check"));
    updates_->setChecked(true);
    interval_ = new QComboBox(this);
    interval_->setObjectName(QStringLiteral("ComboBox3"));
    for (const char* item : kIntervalItems) interval_->addItem(QString::fromLatin1(item));
    // Starts at Every Week until LoadStored sets the stored value.
    interval_->setCurrentIndex(1);
    auto* checkNow = new QPushButton(QStringLiteral("Check Now"), this);
    checkNow->setObjectName(QStringLiteral("Button_now"));
    checkNow->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    checkNow->setToolTip(QStringLiteral("Look for a newer version now"));
    checkNow->setAutoDefault(false);
    updateRow->addWidget(updates_);
    updateRow->addWidget(interval_);
    updateRow->addStretch(1);
    updateRow->addWidget(checkNow);
    root->addLayout(updateRow);

    root->addSpacing(6);

    // Buttons.
    auto* buttons = new QHBoxLayout();
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("RESETALL_BUTTON"));
    reset->setToolTip(QStringLiteral(
        "After-done choice, thread priority and completion sound back to their defaults"));
    reset->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK_BUTTON"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    cancel->setAutoDefault(false);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    window_look::MatchButtonWidths({reset, ok, cancel});
    root->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(afterDone_, &QComboBox::currentIndexChanged, this, &OptionsWindow::afterDoneChanged);
    // idToggled fires for both the button being unchecked and the one being checked. Only the
    // newly checked id passes, so each change is stored once.
    connect(priority_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) OnPriorityChanged(id);
    });
    connect(soundFile_, &QLineEdit::textChanged, this, &OptionsWindow::OnSoundFileChanged);
    connect(sound_, &QCheckBox::toggled, this, &OptionsWindow::OnSoundToggled);
    connect(updates_, &QCheckBox::toggled, this, &OptionsWindow::OnUpdatesToggled);
    connect(interval_, &QComboBox::currentIndexChanged, this, &OptionsWindow::OnIntervalChanged);
    connect(browse_, &QPushButton::clicked, this, &OptionsWindow::BrowseSoundFile);
    updateCheck_ = new UpdateCheck(settings_, this, this);
    updateCheck_->SetOptionsWindow(this, checkNow);
    // The request signal is emitted first, then a Reporting check starts.
    connect(checkNow, &QPushButton::clicked, this, [this] {
        emit checkNowRequested();
        updateCheck_->Start(UpdateCheck::Form::Reporting);
    });
    connect(reset, &QPushButton::clicked, this, &OptionsWindow::ResetAll);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through the reject override, so the snapshot is restored; Esc and closing the
    // window take the same path.
    connect(cancel, &QPushButton::clicked, this, &OptionsWindow::reject);
}

void OptionsWindow::LoadStored() {
    // Set quietly, then run every change behaviour once: the enabling follows
    // the loaded values and each value is stored back (a ThreadMode above 5
    // is thereby written as 5).
    {
        const QSignalBlocker blockPriority(priority_);
        const QSignalBlocker blockFile(soundFile_);
        const QSignalBlocker blockSound(sound_);
        const QSignalBlocker blockUpdates(updates_);
        const QSignalBlocker blockInterval(interval_);
        SetPriority(settings_.ThreadMode());
        soundFile_->setText(settings_.SoundFile());
        sound_->setChecked(settings_.Sound());
        updates_->setChecked(settings_.Updata());
        interval_->setCurrentIndex(settings_.Autoupdata());
    }
    // Called directly because the blocked setters sent no signals. Each handler reads the control
    // back, so the value stored is what the control now shows.
    OnPriorityChanged(Priority());
    OnSoundFileChanged(SoundFile());
    OnSoundToggled(PlaySound());
    OnUpdatesToggled(CheckUpdates());
    OnIntervalChanged(UpdateInterval());
}

int OptionsWindow::AfterDone() const {
    return afterDone_->currentIndex();
}

int OptionsWindow::Priority() const {
    return priority_->checkedId();
}

bool OptionsWindow::PlaySound() const {
    return sound_->isChecked();
}

QString OptionsWindow::SoundFile() const {
    return soundFile_->text();
}

bool OptionsWindow::CheckUpdates() const {
    return updates_->isChecked();
}

int OptionsWindow::UpdateInterval() const {
    return interval_->currentIndex();
}

void OptionsWindow::SetAfterDone(int index) {
    // Out-of-range values are ignored, leaving the current choice unchanged.
    if (index < NoAction || index > ShutDown) return;
    afterDone_->setCurrentIndex(index);
}

QString OptionsWindow::DefaultSoundFile() const {
    // Used only by ResetAll.
    return QDir(settings_.DataDir()).filePath(QStringLiteral("Complete.wav"));
}

void OptionsWindow::showEvent(QShowEvent* event) {
    // Every showing starts a new editing session for Cancel to return to
    // (a window restored from minimised is the same session).
    if (!event->spontaneous()) snapshot_ = Take();
    QDialog::showEvent(event);
}

void OptionsWindow::reject() {
    // Restore runs while the controls are still live, so their handlers store the old values
    // before the dialog closes.
    Restore(snapshot_);
    QDialog::reject();
}

OptionsWindow::Snapshot OptionsWindow::Take() const {
    // Brace order follows the members of Snapshot.
    return {AfterDone(), Priority(), SoundFile(), PlaySound(), CheckUpdates(), UpdateInterval()};
}

void OptionsWindow::Restore(const Snapshot& snapshot) {
    // Through the controls, so each one stores its value and the menu
    // follows the after-done choice.
    SetAfterDone(snapshot.afterDone);
    SetPriority(snapshot.priority);
    soundFile_->setText(snapshot.soundFile);
    sound_->setChecked(snapshot.sound);
    updates_->setChecked(snapshot.updates);
    interval_->setCurrentIndex(snapshot.interval);
}

void OptionsWindow::ResetAll() {
    // The update settings are deliberately left alone.
    SetAfterDone(NoAction);
    // Each setter below fires its handler, so the defaults are stored at once. A Cancel afterwards
    // still returns to the snapshot.
    soundFile_->setText(DefaultSoundFile());
    SetPriority(kNormalPriority);
    sound_->setChecked(true);
}

void OptionsWindow::BrowseSoundFile() {
    // The dialog opens in the current file's folder, with the file preselected only if it exists.
    const QFileInfo current(SoundFile());
    QFileDialog dialog(this, QStringLiteral("Select Sound File"), current.absolutePath(),
                       QStringLiteral("Wave File (*.wav)"));
    dialog.setObjectName(QStringLiteral("SoundFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (current.exists()) dialog.selectFile(current.absoluteFilePath());
    // Cancelling the dialog leaves the path as it was. A chosen path is stored through
    // textChanged.
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) soundFile_->setText(chosen.first());
}

void OptionsWindow::SetPriority(int index) {
    // An id with no button is ignored. Checking a button in the exclusive group unchecks the
    // previous one.
    if (QAbstractButton* button = priority_->button(index)) button->setChecked(true);
}

void OptionsWindow::OnPriorityChanged(int index) {
    settings_.SetThreadMode(index);
}

void OptionsWindow::OnSoundFileChanged(const QString& path) {
    settings_.SetSoundFile(path);
}

void OptionsWindow::OnSoundToggled(bool on) {
    // The path field and Browse work only while the sound is on; a disabled field keeps its path.
    soundFile_->setEnabled(on);
    browse_->setEnabled(on);
    settings_.SetSound(on);
}

void OptionsWindow::OnUpdatesToggled(bool on) {
    // The interval combo is usable only while automatic checks are on.
    interval_->setEnabled(on);
    settings_.SetUpdata(on);
}

void OptionsWindow::OnIntervalChanged(int index) {
    settings_.SetAutoupdata(index);
}
