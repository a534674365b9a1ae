/*
 * Adds files to the job list in batches: one for each AddFiles or AddFolder call. Only one batch
 * is current; the others wait in order and are classified only when they start, so they see the
 * jobs added before them. StartBatch sorts the entries and sends those that need a probe to the
 * thread pool. Each task stores its result under the batch mutex and posts OnProbeDone to the
 * object's thread. OnProbeDone resolves the entries in order from `next` and stops at the first
 * one still probing, so jobs are appended in the order chosen. When the batch is done it reports,
 * selects the last job and starts the next batch.
 */
#include "conversion/JobList.h"

#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>

#include "conversion/AddRules.h"

// One add in progress; shared by the object's thread and the pool tasks, which keep it alive
// through their shared_ptr copies.
struct JobList::Batch {
    enum class Kind {
        Probe,         // probed on the pool
        Unrecognised,  // refused by the extension test, never probed
        Listed,        // already on the list when chosen, never probed
        Repeat,        // a second copy of an earlier path of this batch
    };
    struct Entry {
        QString path;
        Kind kind = Kind::Probe;
        std::optional<ProbeResult> result;  // guarded by `mutex`
        bool failed = false;                // the probe threw: skipped
        QString refusal;                    // why it was reported unrecognised
    };

    std::vector<Entry> entries;
    std::mutex mutex;
    // Set only by the destructor; tasks that have not begun skip their probe.
    std::atomic<bool> cancelled{false};
    size_t next = 0;  // first entry not yet resolved (user-interface thread)
    AddReport report;
};

JobList::JobList(QObject* parent, ProbeFunction probe) : QObject(parent), probe_(std::move(probe)) {
    // At least two workers, even where the ideal thread count is one.
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

// Cancelling first lets queued tasks return at once; clearing the pool drops tasks not yet
// started, and the wait keeps running probes from outliving `this`.
JobList::~JobList() {
    if (current_) current_->cancelled = true;
    pool_.clear();
    pool_.waitForDone();
}

// A linear search by exact, case-sensitive path text.
bool JobList::Contains(const QString& sourcePath) const {
    for (const auto& job : jobs_)
        if (job->SourcePath == sourcePath) return true;
    return false;
}

void JobList::AddFiles(const QStringList& paths) {
    auto batch = std::make_shared<Batch>();
    // Every chosen file is probed; Add Files applies no extension test.
    for (const QString& path : paths) batch->entries.emplace_back().path = path;
    StartBatch(std::move(batch));
}

void JobList::AddFolder(const QString& folder) {
    auto batch = std::make_shared<Batch>();
    for (const QString& path : ListFolderFiles(folder)) {
        batch->entries.emplace_back().path = path;
        if (!ExtensionPasses(path)) batch->entries.back().kind = Batch::Kind::Unrecognised;
    }
    StartBatch(std::move(batch));
}

void JobList::StartBatch(std::shared_ptr<Batch> batch) {
    // A batch that arrives during another waits; it is classified later, in StartNextBatch.
    if (current_) {
        waiting_.push_back(std::move(batch));
        return;
    }
    current_ = batch;
    for (size_t i = 0; i < batch->entries.size(); ++i) {
        Batch::Entry& entry = batch->entries[i];
        if (entry.kind != Batch::Kind::Probe) continue;
        // A path on the list when the batch starts is never probed.
        if (Contains(entry.path)) {
            entry.kind = Batch::Kind::Listed;
            continue;
        }
        bool repeat = false;
        // Only an earlier copy that will itself be probed makes this entry a repeat. For [a, b,
        // a], the third entry is a Repeat and `a` is probed once; for [x.txt, x.txt] from a
        // folder, both are Unrecognised.
        for (size_t j = 0; j < i && !repeat; ++j)
            repeat = batch->entries[j].path == entry.path &&
                     batch->entries[j].kind == Batch::Kind::Probe;
        if (repeat) {
            entry.kind = Batch::Kind::Repeat;
            continue;
        }
        // The task holds its own copy of the probe function and the batch; index i stays valid
        // because the entry vector is never resized after this point.
        pool_.start([this, batch, i, probe = probe_] {
            if (batch->cancelled) return;
            std::optional<ProbeResult> result;
            bool failed = false;
            try {
                // A probe that throws marks the entry failed; it is then neither appended nor
                // reported.
                result = probe(batch->entries[i].path);
            } catch (...) {
                failed = true;
            }
            {
                std::lock_guard lock(batch->mutex);
                batch->entries[i].result = std::move(result);
                batch->entries[i].failed = failed;
            }
            // Each finished probe posts another pass, so OnProbeDone runs several times per batch
            // and resumes at `next`.
            QMetaObject::invokeMethod(
                this, [this, batch] { OnProbeDone(batch); }, Qt::QueuedConnection);
        });
    }
    // Resolves the entries that need no probe, and finishes an empty batch.
    QMetaObject::invokeMethod(
        this, [this, batch] { OnProbeDone(batch); }, Qt::QueuedConnection);
}

// A posted pass for a batch that is no longer current, because it finished, has nothing to do.
void JobList::OnProbeDone(const std::shared_ptr<Batch>& batch) {
    if (batch != current_) return;
    // The reason is kept on the entry so that a later repeat of the same path can report the same
    // reason.
    const auto refuse = [&batch](Batch::Entry& entry, const QString& reason) {
        entry.refusal = reason;
        batch->report.unrecognised << entry.path;
        batch->report.reasons << reason;
    };
    while (batch->next < batch->entries.size()) {
        Batch::Entry& entry = batch->entries[batch->next];
        // Checked before the kind, so a repeat of an accepted path, now on the list, counts as a
        // duplicate.
        if (Contains(entry.path)) {
            batch->report.duplicates << entry.path;
        } else if (entry.kind == Batch::Kind::Listed) {
            batch->report.duplicates << entry.path;  // removed from the list meanwhile
        } else if (entry.kind == Batch::Kind::Unrecognised) {
            refuse(entry, QLatin1String(kNotVideoExtension));
        } else if (entry.kind == Batch::Kind::Repeat) {
            // A repeat of a path that was accepted is on the list by now; one
            // that was refused is refused for the same reason.
            QString reason;
            // The first earlier copy with a refusal gives the reason; if none has one, the reason
            // stays empty.
            for (size_t j = 0; j < batch->next && reason.isEmpty(); ++j)
                if (batch->entries[j].path == entry.path) reason = batch->entries[j].refusal;
            refuse(entry, reason);
        } else {
            std::optional<ProbeResult> result;
            bool failed;
            {
                std::lock_guard lock(batch->mutex);
                // Returning leaves `next` on this entry; the pass posted by its task resumes here.
                if (!entry.result && !entry.failed) return;  // still probing
                result = std::move(entry.result);
                failed = entry.failed;
            }
            if (!failed) {
                if (result->job) {
                    jobs_.push_back(std::make_unique<TList_item>(std::move(*result->job)));
                    // New jobs start unselected; SelectLast chooses the selection once the whole
                    // batch is done.
                    jobs_.back()->Selected = 0;
                    ++batch->next;
                    emit jobAppended(Count() - 1);
                    // Receivers of jobAppended run before this line; if `current_` no longer holds
                    // this batch afterwards, the loop stops.
                    if (batch != current_) return;
                    continue;
                }
                refuse(entry, result->error);
            }
        }
        ++batch->next;
    }
    // Reset before the signal, so receivers see IsAdding() as false, and an add they start begins
    // at once; StartNextBatch then finds `current_` set and waits.
    current_.reset();
    // The last job of the list is selected even when this batch added nothing.
    if (!jobs_.empty()) SelectLast();
    emit addFinished(batch->report);
    StartNextBatch();
}

void JobList::StartNextBatch() {
    if (current_ || waiting_.empty()) return;
    auto batch = std::move(waiting_.front());
    waiting_.pop_front();
    StartBatch(std::move(batch));
}

// Every flag is cleared, not only the old selected one, and the signal is sent even when the index
// stays the same.
void JobList::SelectLast() {
    for (auto& job : jobs_) job->Selected = 0;
    jobs_.back()->Selected = 1;
    selected_ = Count() - 1;
    emit selectionChanged(selected_);
}

void JobList::Select(int index) {
    // Choosing the job that is already selected sends no signal.
    if (index < 0 || index >= Count() || index == selected_) return;
    if (selected_ >= 0) jobs_[static_cast<size_t>(selected_)]->Selected = 0;
    selected_ = index;
    jobs_[static_cast<size_t>(index)]->Selected = 1;
    emit selectionChanged(selected_);
}

void JobList::RemoveSelected() {
    if (selected_ < 0) return;
    jobs_.erase(jobs_.begin() + selected_);
    if (jobs_.empty()) {
        selected_ = -1;
    } else {
        // With jobs [A, B, C], removing C selects B at index 1; removing A keeps index 0, which is
        // now B.
        selected_ = std::min(selected_, Count() - 1);
        jobs_[static_cast<size_t>(selected_)]->Selected = 1;
    }
    emit jobsRemoved();
    emit selectionChanged(selected_);
}

void JobList::Clear() {
    // A batch still probing is untouched, and its jobs are appended after the clear.
    jobs_.clear();
    selected_ = -1;
    emit jobsRemoved();
    emit selectionChanged(selected_);
}
