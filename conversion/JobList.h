#pragma once
// The job list: the input videos of the next conversion, in the order they
// were added, with one selected job. Files are probed on a worker pool, so
// adding hundreds of files never freezes the window; accepted files are
// appended in the order chosen, each as soon as it and all before it are
// known.

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "conversion/JobRecord.h"
#include "conversion/Probe.h"

// What one Add Files or Add Folder left out, for the report.
struct AddReport {
    QStringList unrecognised;
    QStringList reasons;  // why each of `unrecognised` was refused, in its order
    QStringList duplicates;
};

class JobList : public QObject {
    Q_OBJECT
  public:
    using ProbeFunction = std::function<ProbeResult(const QString&)>;

    explicit JobList(QObject* parent = nullptr, ProbeFunction probe = ProbeVideoFile);
    ~JobList() override;

    int Count() const { return static_cast<int>(jobs_.size()); }
    bool IsEmpty() const { return jobs_.empty(); }
    const TList_item& At(int index) const { return *jobs_.at(static_cast<size_t>(index)); }
    // Index of the selected job, -1 for none.
    int SelectedJob() const { return selected_; }
    bool Contains(const QString& sourcePath) const;
    // True while a batch of files is being probed.
    bool IsAdding() const { return current_ != nullptr; }

    // Probes the files and appends the accepted ones. A path already on the
    // list (exact, case-sensitive text) is a duplicate; so is a second copy
    // in the same selection once the first was accepted.
    void AddFiles(const QStringList& paths);
    // The same for the files of one folder (not its subfolders) whose
    // extension passes the filter text; the others count as unrecognised.
    void AddFolder(const QString& folder);

    // Selects the job; an index beyond the list keeps the selection.
    void Select(int index);
    // Removes the selected job; the job at the same index, or the new last
    // one, becomes selected.
    void RemoveSelected();
    void Clear();

  signals:
    void jobAppended(int index);
    // After every add, once the batch is complete and the last job selected.
    void addFinished(const AddReport& report);
    void selectionChanged(int index);
    // Jobs were removed or cleared.
    void jobsRemoved();

  private:
    struct Batch;
    void StartBatch(std::shared_ptr<Batch> batch);
    void StartNextBatch();
    void OnProbeDone(const std::shared_ptr<Batch>& batch);
    void SelectLast();

    ProbeFunction probe_;
    std::vector<std::unique_ptr<TList_item>> jobs_;
    int selected_ = -1;
    std::shared_ptr<Batch> current_;
    std::deque<std::shared_ptr<Batch>> waiting_;
    QThreadPool pool_;
};
