/*
 * Queues conversion tasks and runs them one after another on a worker thread, reporting back
 * through Qt signals on the owner's thread. AddTask reads the input's facts and SetTaskOutput
 * plans the output. Start copies the tasks not yet started and runs each with RunTask, posting
 * progress and a termination record for each task, then an empty record when the run ends without
 * being stopped. Pause, Resume and Stop work through a RunControl shared with the worker, and a
 * generation number lets Stop discard events still queued from the run it ended.
 */
#include "media/Encoder.h"

#include <QFileInfo>
#include <QPointer>

#include <malloc.h>
#include <sys/prctl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "media/EncodeJob.h"

namespace {

// One queued conversion; planned stays false until SetTaskOutput succeeds, and an unplanned task
// fails when run.
struct Task {
    TInputOptions input;
    TOutputOptions output;
    VideoInputHook hook;
    HookChangedAreas changedAreas;
    SplitFramePass split;
    encoding::InputFacts facts;
    bool planned = false;
};

}  // namespace

struct Encoder::State {
    Encoder* owner = nullptr;
    // Tasks are added and read on the owner's thread; the worker only reads
    // the tasks of its run, which are not changed while it runs.
    std::vector<Task> tasks;
    // The names tasks created their files under, by task index; written by
    // the worker.
    mutable std::mutex createdMutex;
    // Filled by the worker as each output file is created; read under createdMutex by
    // TaskOutputFile and TaskCreatedFile.
    std::map<int, QString> created;
    QString lastError;
    EncoderPriority priority = EncoderPriority::Normal;
    int runsAtOnce = 1;
    // Index of the first task not yet given to a run.
    int nextTask = 0;

    std::thread worker;
    std::shared_ptr<encoding::RunControl> control;
    bool running = false;
    // Events of a run carry its number; those of a stopped run are dropped
    // on arrival.
    int generation = 0;

    void Post(int gen, std::function<void()> emitter) {
        // The event runs on the owner's thread and is dropped if the Encoder was destroyed or
        // generation has moved on since it was posted.
        QPointer<Encoder> self(owner);
        QMetaObject::invokeMethod(
            owner,
            [self, gen, emitter = std::move(emitter)] {
                if (self && self->d_->generation == gen) emitter();
            },
            Qt::QueuedConnection);
    }

    void Join() {
        // Must happen before a new worker is assigned, since assigning to a joinable std::thread
        // terminates the program.
        if (worker.joinable()) worker.join();
    }
};

void LimitResidentMemory() {
    // Caps glibc's malloc at two arenas, so threads share them instead of each growing its own.
    mallopt(M_ARENA_MAX, 2);
    // A fixed threshold: glibc's own rises after the first picture is freed,
    // and from then on pictures come from the heap, whose freed space stays
    // resident.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // x264 asks for huge pages for its picture buffers; each counts as
    // resident whole, however little of it is in use.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
}

Encoder::Encoder(QObject* parent) : QObject(parent), d_(std::make_unique<State>()) {
    // Registered so terminated() can reach receivers over queued connections.
    qRegisterMetaType<TTerminateInfo>();
    d_->owner = this;
}

Encoder::~Encoder() {
    // Stops and joins the worker before State goes away, because the worker uses d_.
    Stop();
}

void Encoder::SetPriority(EncoderPriority priority) {
    d_->priority = priority;
}

void Encoder::SetRunsAtOnce(int runs) {
    // At least one run.
    d_->runsAtOnce = std::max(1, runs);
}

int Encoder::AddTask(const TInputOptions& input) {
    Task task;
    task.input = input;
    QString error;
    // Facts are read now, so a bad input fails here with LastError rather than during a run.
    if (!encoding::ReadInputFacts(input, &task.facts, &error)) {
        d_->lastError = error;
        return -1;
    }
    d_->tasks.push_back(std::move(task));
    // The new task's index; -1 above means failure.
    return static_cast<int>(d_->tasks.size()) - 1;
}

bool Encoder::SetTaskOutput(int index, const TOutputOptions& output, VideoInputHook hook,
                            HookChangedAreas changedAreas, SplitFramePass split) {
    if (index < 0 || index >= static_cast<int>(d_->tasks.size())) {
        d_->lastError = QStringLiteral("No task %1").arg(index);
        return false;
    }
    Task& task = d_->tasks[index];
    TOutputOptions planned = output;
    QString error;
    // Compared as absolute paths, so a relative and an absolute name for the same file are caught;
    // symbolic links are not resolved.
    if (QFileInfo(planned.OutputFileName).absoluteFilePath() ==
        QFileInfo(task.input.SourcePath).absoluteFilePath()) {
        d_->lastError = QStringLiteral("The output file would replace its source");
        return false;
    }
    // Planned on a copy, so the task is left unchanged when planning fails.
    if (!encoding::PlanOutput(task.facts, &planned, &error)) {
        d_->lastError = error;
        return false;
    }
    task.output = planned;
    task.hook = std::move(hook);
    task.changedAreas = std::move(changedAreas);
    task.split = std::move(split);
    task.planned = true;
    return true;
}

void Encoder::RemoveLastTask() {
    // Does nothing while a run is active.
    if (!d_->running && !d_->tasks.empty()) d_->tasks.pop_back();
}

QString Encoder::LastError() const {
    return d_->lastError;
}

int Encoder::TaskCount() const {
    return static_cast<int>(d_->tasks.size());
}

QString Encoder::TaskOutputFile(int task) const {
    if (task < 0 || task >= TaskCount()) return {};
    {
        std::lock_guard lock(d_->createdMutex);
        // The name the file was actually created under wins over the planned name.
        if (const auto it = d_->created.find(task); it != d_->created.end()) return it->second;
    }
    return d_->tasks[task].output.OutputFileName;
}

bool Encoder::TaskCreatedFile(int task) const {
    std::lock_guard lock(d_->createdMutex);
    return d_->created.count(task) > 0;
}

TOutputOptions Encoder::TaskOutput(int task) const {
    if (task < 0 || task >= TaskCount()) return {};
    return d_->tasks[task].output;
}

bool Encoder::Start() {
    State& s = *d_;
    if (s.running) return false;
    // A worker that ended by itself is joined here before a new one is assigned.
    s.Join();
    s.running = true;
    const int gen = ++s.generation;
    s.control = std::make_shared<encoding::RunControl>();
    const int first = s.nextTask;
    const int last = TaskCount();
    // Tasks added later are left for the next Start.
    s.nextTask = last;
    // The worker gets copies of its tasks, so the list may be cleared or
    // added to on this thread without touching what runs.
    std::vector<Task> run(s.tasks.begin() + first, s.tasks.end());
    s.worker = std::thread(
        [this, gen, first, run = std::move(run), control = s.control,
         threads = encoding::TaskThreads{s.priority, encoding::CoreShare(s.runsAtOnce)}] {
            // Stop is checked before each task.
            for (size_t i = 0; i < run.size() && !control->stop.load(); ++i) {
                const int index = first + static_cast<int>(i);
                const Task& task = run[i];
                TTerminateInfo end;
                end.task = index;
                if (!task.planned) {
                    end.failed = true;
                    end.error = QStringLiteral("The task has no output settings");
                } else {
                    encoding::RunCallbacks callbacks;
                    callbacks.progress = [this, gen, index](int64_t position, int64_t duration) {
                        d_->Post(gen, [this, index, position, duration] {
                            emit progress(index, position, duration);
                        });
                    };
                    // Written directly under the mutex, not posted, so TaskOutputFile sees the
                    // name as soon as the file exists.
                    callbacks.outputCreated = [this, index](const QString& path) {
                        std::lock_guard lock(d_->createdMutex);
                        d_->created[index] = path;
                    };
                    const encoding::TaskResult result = encoding::RunTask(
                        task.input, task.output, {task.hook, task.changedAreas, task.split},
                        task.facts, *control, callbacks, threads);
                    // stopped: not reported
                    if (control->stop.load() && result.error.isEmpty()) break;
                    end.finished = result.error.isEmpty();
                    end.failed = !result.error.isEmpty();
                    end.error = result.error;
                    end.outputFile = result.outputFile;
                }
                // Posted like progress, so receivers get it on the owner's thread.
                d_->Post(gen, [this, end] { emit terminated(end); });
            }
            // running is cleared on the owner's thread together with the final empty record; a
            // stopped run leaves both to Stop.
            if (!control->stop.load()) {
                d_->Post(gen, [this] {
                    d_->running = false;
                    emit terminated(TTerminateInfo{});
                });
            }
        });
    return true;
}

void Encoder::Pause() {
    if (!d_->control) return;
    std::lock_guard lock(d_->control->mutex);
    // The worker picks the flag up through the shared control.
    d_->control->paused = true;
}

void Encoder::Resume() {
    if (!d_->control) return;
    {
        std::lock_guard lock(d_->control->mutex);
        d_->control->paused = false;
    }
    // Notified after the lock is released; this wakes anything waiting on changed.
    d_->control->changed.notify_all();
}

bool Encoder::IsPaused() const {
    if (!d_->control) return false;
    std::lock_guard lock(d_->control->mutex);
    // False once the run has ended, even if the flag is still set.
    return d_->control->paused && d_->running;
}

void Encoder::Stop() {
    State& s = *d_;
    if (s.control) {
        {
            std::lock_guard lock(s.control->mutex);
            // Set under the mutex, so a waiter on changed cannot miss it between its check and its
            // wait.
            s.control->stop = true;
        }
        s.control->changed.notify_all();
    }
    // Blocks until the worker returns.
    s.Join();
    if (s.running) ++s.generation;  // drop the stopped run's pending events
    s.running = false;
    // A later Pause or Resume does nothing until the next Start.
    s.control.reset();
}

bool Encoder::IsRunning() const {
    return d_->running;
}

bool Encoder::ClearTasks() {
    if (d_->running) return false;
    // Joins a worker that finished by itself, then empties the tasks and created names and
    // restarts numbering from 0.
    d_->Join();
    d_->tasks.clear();
    d_->nextTask = 0;
    std::lock_guard lock(d_->createdMutex);
    d_->created.clear();
    return true;
}
