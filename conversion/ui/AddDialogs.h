#pragma once
// The dialogs of Add Files and Add Folder, and the commands around them:
// the wait cursor while the list probes the chosen files (the window stays
// live: probing runs on the list's workers) and the report of the files
// left out.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class JobList;
class QFileDialog;
class QWidget;
struct AddReport;

// The Add Files filters as name filters, in the order shown. Each label
// reads as written; its patterns match either letter case, as file
// dialogs do on desktops with case-blind file names.
QStringList VideoNameFilters();
// The filter chosen at first: the 11th, "All Files".
QString InitialVideoNameFilter();
// "*.avi" -> "*.[aA][vV][iI]".
QString CaseBlindPattern(const QString& pattern);
inline constexpr const char* kAddFolderTitle = "Please Select Folder...";

// The configured dialogs, not yet shown.
std::unique_ptr<QFileDialog> MakeAddFilesDialog(QWidget* parent);
std::unique_ptr<QFileDialog> MakeAddFolderDialog(QWidget* parent);
// Show them; empty when cancelled. The folder ends with "/".
QStringList ChooseVideoFiles(QWidget* parent);
QString ChooseVideoFolder(QWidget* parent);

// Add Files and Add Folder as the main window runs them.
class AddCommands : public QObject {
    Q_OBJECT
  public:
    // Shows one report text; by default a "Tips" box with an OK button.
    using Reporter = std::function<void(const QString& text)>;

    AddCommands(JobList& list, QWidget* window);
    ~AddCommands() override;  // gives the cursor back if a batch is open

    void AddFiles();   // the dialog, then StartAddingFiles
    void AddFolder();  // the picker, then StartAddingFolder
    // The part after the dialog: wait cursor on, probing started; the
    // cursor returns and the report follows once the list has finished.
    void StartAddingFiles(const QStringList& paths);
    void StartAddingFolder(const QString& folder);
    bool IsWaiting() const { return waiting_ > 0; }
    void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  private:
    void BeginWait();
    void OnAddFinished(const AddReport& report);

    JobList& list_;
    QWidget* window_;
    int waiting_ = 0;  // batches started here and not finished
    Reporter reporter_;
};
