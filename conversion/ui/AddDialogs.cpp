/*
 * Builds the file dialogs for adding videos or a whole folder, and the commands that run them
 * against a JobList. Name filters come from the shared filter table, with every pattern made
 * case-blind so that upper-case extensions match too. AddCommands shows a wait cursor for each add
 * it starts and keeps count in waiting_. Each addFinished from the list takes one cursor back and
 * reports unrecognised files and duplicates in information boxes.
 */
#include "conversion/ui/AddDialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "conversion/AddRules.h"
#include "conversion/JobList.h"

namespace {

// Splits the Latin-1 ';'-separated patterns, makes each case-blind and joins them with spaces
// after the label, so a label "MP4" with "*.mp4;*.m4v" gives "MP4 (*.[mM][pP]4 *.[mM]4[vV])".
QString NameFilter(const FileFilter& filter) {
    QStringList patterns;
    for (const QString& pattern : QString::fromLatin1(filter.patterns).split(u';'))
        patterns << CaseBlindPattern(pattern);
    return QString::fromLatin1(filter.label) + " (" + patterns.join(u' ') + ")";
}

}  // namespace

// Only characters whose lower and upper case differ become a two-character bracket class; digits,
// '*', '.' and caseless letters pass through unchanged, so "*.mp4" becomes "*.[mM][pP]4".
QString CaseBlindPattern(const QString& pattern) {
    QString result;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += u'[' + c.toLower() + c.toUpper() + u']';
        else
            result += c;
    }
    return result;
}

QStringList VideoNameFilters() {
    QStringList filters;
    for (const FileFilter& filter : kVideoFileFilters) filters << NameFilter(filter);
    return filters;
}

QString InitialVideoNameFilter() {
    return NameFilter(kVideoFileFilters[kDefaultFilterIndex]);
}

std::unique_ptr<QFileDialog> MakeAddFilesDialog(QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, QObject::tr("Add Files"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The labels already name their patterns.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(VideoNameFilters());
    dialog->selectNameFilter(InitialVideoNameFilter());
    return dialog;
}

std::unique_ptr<QFileDialog> MakeAddFolderDialog(QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, QString::fromLatin1(kAddFolderTitle));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return dialog;
}

QStringList ChooseVideoFiles(QWidget* parent) {
    const auto dialog = MakeAddFilesDialog(parent);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles();
}

QString ChooseVideoFolder(QWidget* parent) {
    const auto dialog = MakeAddFolderDialog(parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    QString folder = dialog->selectedFiles().constFirst();
    // The chosen folder always comes back with a trailing '/', for example "videos" becomes
    // "videos/".
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

AddCommands::AddCommands(JobList& list, QWidget* window)
    : QObject(window), list_(list), window_(window) {
    // Reports are modal information boxes over window_, shown one at a time.
    reporter_ = [this](const QString& text) {
        QMessageBox box(QMessageBox::Information, tr("Tips"), text, QMessageBox::Ok, window_);
        box.exec();
    };
    connect(&list_, &JobList::addFinished, this, &AddCommands::OnAddFinished);
}

AddCommands::~AddCommands() {
    // Override cursors stack, so one restore is made for each add that started but never reported
    // its finish.
    for (; waiting_ > 0; --waiting_) QGuiApplication::restoreOverrideCursor();
}

void AddCommands::AddFiles() {
    const QStringList paths = ChooseVideoFiles(window_);
    if (!paths.isEmpty()) StartAddingFiles(paths);
}

void AddCommands::AddFolder() {
    const QString folder = ChooseVideoFolder(window_);
    if (!folder.isEmpty()) StartAddingFolder(folder);
}

void AddCommands::StartAddingFiles(const QStringList& paths) {
    BeginWait();
    list_.AddFiles(paths);
}

void AddCommands::StartAddingFolder(const QString& folder) {
    BeginWait();
    list_.AddFolder(folder);
}

void AddCommands::BeginWait() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Each call pushes one override cursor, and OnAddFinished pops exactly one.
    ++waiting_;
}

void AddCommands::OnAddFinished(const AddReport& report) {
    // Each add of ours ends in exactly one addFinished; others' adds are
    // not ours to count.
    if (waiting_ == 0) return;
    --waiting_;
    // The cursor comes back before the report, so the box is not shown
    // under a wait cursor.
    QGuiApplication::restoreOverrideCursor();
    // An empty message means nothing of that kind to report; unrecognised files are reported
    // before duplicates.
    const QString unrecognised = UnrecognisedMessage(report.unrecognised, report.reasons);
    const QString duplicates = DuplicateMessage(report.duplicates);
    if (!unrecognised.isEmpty()) reporter_(unrecognised);
    if (!duplicates.isEmpty()) reporter_(duplicates);
}
