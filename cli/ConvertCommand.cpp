#include "cli/ConvertCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentMap>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <memory>

#include "cli/BatchOldFilm.h"
#include "cli/BatchTemplate.h"
#include "cli/Command.h"
#include "cli/ConvertOptions.h"
#include "cli/InputList.h"
#include "cli/RawArguments.h"
#include "cli/ReportFile.h"
#include "conversion/Probe.h"
#include "conversion/RunProgress.h"
#include "conversion/TaskCreation.h"
#include "conversion/WatermarkPass.h"
#include "effects/OldFilm.h"
#include "effects/WatermarkDocument.h"
#include "media/Decoder.h"
#include "settings/Settings.h"

namespace {

// Ctrl-C, SIGTERM and SIGHUP reach the event loop through a pipe: a signal
// handler may do nothing but write to it.
int gSignalPipe[2] = {-1, -1};
// A closed terminal (SIGHUP) stops the run as Ctrl-C does: the files being
// written are finished so they play.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

struct Job {
    QString source;
    Profile profile;
    QString outputFile;  // as its task created it; the planned name before
    int percent = 0;     // of this file
    bool done = false;
    QElapsedTimer clock;  // started with its task
};

// The progress lines on the error stream: one live line on a terminal,
// plain lines otherwise.
class ProgressDisplay {
  public:
    ProgressDisplay(QTextStream& err, bool terminal) : err_(err), terminal_(terminal) {
        clock_.start();
    }

    void Update(const std::vector<Job>& jobs, int current) {
        int sum = 0;
        for (const Job& j : jobs) sum += j.done ? 100 : j.percent;
        const int total = jobs.empty() ? 100 : sum / static_cast<int>(jobs.size());
        const Job& job = jobs[current];
        const int64_t elapsed = clock_.elapsed() * 1000;
        const QString remaining =
            total > 0 ? FormatRunTime(static_cast<int64_t>((100.0 - total) / total * elapsed))
                      : QString::fromLatin1(kUnknownRunTime);
        const QString file = QFileInfo(job.outputFile).fileName();
        if (terminal_) {
            constexpr int kWidth = 24;
            const int filled = total * kWidth / 100;
            err_ << "\r\033[K[" << QString(filled, QLatin1Char('#'))
                 << QString(kWidth - filled, QLatin1Char('-')) << "] " << total << " % total, "
                 << job.percent << " % of " << file << ", remaining " << remaining;
            err_.flush();
            shown_ = true;
        } else if (total != lastTotal_ || current != lastJob_) {
            err_ << "progress: " << file << ' ' << job.percent << " %, total " << total
                 << " %, remaining " << remaining << '\n';
            err_.flush();
        }
        lastTotal_ = total;
        lastJob_ = current;
    }

    // Before a line of its own: ends the live line.
    void Break() {
        if (terminal_ && shown_) err_ << "\r\033[K";
        shown_ = false;
    }

  private:
    QTextStream& err_;
    bool terminal_;
    bool shown_ = false;
    int lastTotal_ = -1;
    int lastJob_ = -1;
    QElapsedTimer clock_;
};

// One encoder and the watermark copy it draws with; converts one job at a
// time.
struct Slot {
    std::unique_ptr<Encoder> encoder;
    WatermarkHook hook;
    int job = -1;
};

}  // namespace

int RunConvertCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const Settings settings = Settings::ForProgram(QCoreApplication::applicationDirPath());
    QString error;
    const std::optional<ConvertOptions> options =
        ParseConvertOptions(args, settings.OutputDIR(), &error);
    if (!options) {
        err << "convert: " << error << '\n';
        return kBadUsage;
    }

    // This command's own watermark document, from the template (empty
    // without one), and the old-film state its effects draw from.
    WatermarkDocument document;
    OldFilm film;
    if (!options->watermark.isEmpty()) {
        std::optional<LoadedTemplate> loaded = LoadBatchTemplate(options->watermark, &error);
        if (!loaded) {
            err << error << '\n';
            return 2;
        }
        document.Layers() = std::move(loaded->layers);
        document.Effects() = loaded->effects;
    }
    const EffectSettings& effects = document.Effects();
    if (options->choices.toFolder && !QFileInfo(options->choices.folder).isDir()) {
        err << "Can not find the output folder, please reselect an output folder.\n"
            << "(" << options->choices.folder << ")\n";
        return 2;
    }

    // Each input's end, appended to the report as it happens.
    ReportFile reportFile;
    bool reportLost = false;
    if (!options->report.isEmpty()) {
        error = reportFile.Open(options->report);
        if (!error.isEmpty()) {
            err << error << '\n';
            return 2;
        }
    }
    const auto record = [&](const ReportLine& line) {
        if (!reportFile.IsOpen()) return;
        const QString e = reportFile.Append(line);
        if (e.isEmpty()) return;
        if (!reportLost) err << e << '\n';
        reportLost = true;
    };
    QHash<QString, QString> convertedBefore;
    if (!options->resume.isEmpty()) {
        std::optional<QHash<QString, QString>> read = ReadConvertedInputs(options->resume, &error);
        if (!read) {
            err << error << '\n';
            return 2;
        }
        convertedBefore = std::move(*read);
    }

    SetMediaLibraryMessages(false);
    int failed = 0;
    int skipped = 0;
    RawNameLinks links;
    InputExpansion expansion = ExpandInputs(options->inputs, links);
    for (const QString& folder : expansion.emptyFolders) {
        err << folder << ": no video files in this folder\n";
        ++failed;
    }
    // Names that are not UTF-8 can read alike: a report cannot tell such
    // inputs apart, so none of them is skipped for it.
    QHash<QString, int> readAlike;
    for (const InputCandidate& c : expansion.candidates)
        if (!c.repeated) ++readAlike[c.name];
    // This worker's share; the others take the rest.
    std::vector<InputCandidate> candidates;
    for (InputCandidate& c : expansion.candidates) {
        if (!InShard(options->shard, c.shardKey)) continue;
        const auto before = convertedBefore.constFind(c.name);
        if (!c.repeated && readAlike.value(c.name) == 1 && before != convertedBefore.cend() &&
            QFileInfo(*before).isFile()) {
            // A retried worker: finished work is not made again.
            err << c.name << ": skipped, converted before as " << *before << '\n';
            record({c.name, *before, QStringLiteral("skipped"), 0, {}});
            ++skipped;
            continue;
        }
        candidates.push_back(std::move(c));
    }
    if (options->shard.count > 1 && candidates.empty() && skipped == 0 &&
        !expansion.candidates.empty())
        err << "shard " << options->shard.index << '/' << options->shard.count
            << ": no inputs in this share (" << expansion.candidates.size() << " in all)\n";
    const QList<ProbeResult> probes =
        QtConcurrent::blockingMapped<QList<ProbeResult>>(candidates, [](const InputCandidate& c) {
            if (!c.refusal.isEmpty()) return ProbeResult{std::nullopt, c.refusal};
            return ProbeNamedVideoFile(c.path, c.name, ProbeExtent::FactsOnly);
        });

    std::vector<TList_item> probed;
    std::vector<QString> names;  // as given, for reports and output names
    std::vector<QString> paths;  // what reaches each file
    for (int i = 0; i < probes.size(); ++i) {
        const InputCandidate& input = candidates[i];
        if (input.repeated) {
            err << input.name << ": skipped, listed twice\n";
            record({input.name, {}, QStringLiteral("skipped"), 0, QStringLiteral("listed twice")});
            ++skipped;
            continue;
        }
        if (!probes[i].job) {
            // The probe's text names the file already.
            QString e = probes[i].error;
            if (e.startsWith(input.path)) e.replace(0, input.path.size(), input.name);
            err << (e.startsWith(input.name) ? e : input.name + ": " + e) << '\n';
            record({input.name, {}, QStringLiteral("failed"), 0, e});
            ++failed;
            continue;
        }
        probed.push_back(*probes[i].job);
        names.push_back(input.name);
        paths.push_back(input.path);
    }
    // Names in list order, the names of this run counting as taken.
    std::vector<Profile> profiles = BuildRunProfiles(options->choices, probed);
    std::vector<Job> jobs;
    for (size_t i = 0; i < profiles.size(); ++i) {
        // Named after the file as given; opened by the path that reaches it.
        profiles[i].input.SourcePath = paths[i];
        const QString planned = profiles[i].output.OutputFileName;
        jobs.push_back({names[i], std::move(profiles[i]), planned, 0, false, {}});
    }

    for (const ProbeResult& probe : probes) {
        if (!probe.job) continue;
        // Scratches are drawn for one frame width; the first file's is used.
        PrepareOldFilm(film, effects.OldFilm, std::max(probe.job->Width, 2), "convert", err);
        break;
    }

    ProgressDisplay display(err, ::isatty(STDERR_FILENO));
    QEventLoop loop;
    int converted = 0;
    int next = 0;
    int running = 0;
    bool stopping = false;
    std::vector<Slot> workers(std::min<size_t>(options->jobs, std::max<size_t>(jobs.size(), 1)));

    const auto report = [&](const QString& line) {
        display.Break();
        err << line << '\n';
        err.flush();
    };

    // Gives the slot the next job that can be started; false when none is left.
    std::function<bool(Slot&)> startNext = [&](Slot& slot) -> bool {
        while (!stopping && next < static_cast<int>(jobs.size())) {
            const int index = next++;
            Job& job = jobs[index];
            slot.encoder->ClearTasks();
            job.clock.start();
            QString refusal;
            if (CreateTask(*slot.encoder, job.profile, slot.hook, &refusal) < 0) {
                report(refusal);
                record({job.source, {}, QStringLiteral("failed"), 0, refusal});
                job.done = true;
                ++failed;
                continue;
            }
            slot.job = index;
            slot.encoder->Start();
            ++running;
            return true;
        }
        return false;
    };

    for (Slot& slot : workers) {
        slot.encoder = std::make_unique<Encoder>();
        slot.encoder->SetPriority(options->priority);
        slot.encoder->SetRunsAtOnce(static_cast<int>(workers.size()));
        // Each slot draws on a copy of its own: layers keep caches.
        slot.hook = MakeWatermarkPass(document.Layers(), effects, film);
        Slot* s = &slot;
        QObject::connect(s->encoder.get(), &Encoder::progress, &loop,
                         [&, s](int, qint64 position, qint64 duration) {
                             const int p = FilePercent(position, duration);
                             if (p < 0 || s->job < 0) return;
                             jobs[s->job].percent = p;
                             jobs[s->job].outputFile = s->encoder->TaskOutputFile(0);
                             display.Update(jobs, s->job);
                         });
        QObject::connect(
            s->encoder.get(), &Encoder::terminated, &loop, [&, s](const TTerminateInfo& info) {
                if (info.task >= 0) {
                    Job& job = jobs[s->job];
                    job.done = true;
                    if (!info.outputFile.isEmpty()) job.outputFile = info.outputFile;
                    record({job.source, info.outputFile,
                            QLatin1String(info.finished ? "converted" : "failed"),
                            job.clock.elapsed() / 1000.0, info.error});
                    if (info.finished) {
                        ++converted;
                        display.Break();
                        out << job.outputFile << '\n';
                        out.flush();
                    } else {
                        ++failed;
                        report(job.source + ": " + info.error +
                               (info.outputFile.isEmpty()
                                    ? QString()
                                    : "; " + info.outputFile + " holds what was converted"));
                    }
                    display.Update(jobs, s->job);
                    return;
                }
                --running;
                s->job = -1;
                if (!startNext(*s) && running == 0) loop.quit();
            });
    }

    // Ctrl-C: stop every running conversion; each file keeps what was
    // converted and is finished so it plays.
    std::unique_ptr<QSocketNotifier> interrupt;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        interrupt = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(interrupt.get(), &QSocketNotifier::activated, &loop, [&] {
            char c;
            while (::read(gSignalPipe[0], &c, 1) > 0) {
            }
            stopping = true;
            report(QStringLiteral("Stopping..."));
            for (Slot& slot : workers)
                if (slot.job >= 0) {
                    slot.encoder->Stop();
                    // A file that got no picture is removed by the stop.
                    const QString file = slot.encoder->TaskOutputFile(0);
                    const bool kept = slot.encoder->TaskCreatedFile(0) && QFileInfo::exists(file);
                    Job& job = jobs[slot.job];
                    report(job.source +
                           (kept ? ": stopped; " + file + " holds what was converted"
                                 : QStringLiteral(": stopped before anything was converted")));
                    record({job.source, kept ? file : QString(), QStringLiteral("stopped"),
                            job.clock.elapsed() / 1000.0, QStringLiteral("stopped")});
                    job.done = true;
                    ++failed;
                    slot.job = -1;
                }
            loop.quit();
        });
        for (const int signal : kStopSignals) std::signal(signal, OnInterrupt);
    }

    for (Slot& slot : workers) startNext(slot);
    if (running > 0) loop.exec();

    for (const int signal : kStopSignals) std::signal(signal, SIG_DFL);
    interrupt.reset();
    if (gSignalPipe[0] >= 0) {
        ::close(gSignalPipe[0]);
        ::close(gSignalPipe[1]);
        gSignalPipe[0] = gSignalPipe[1] = -1;
    }
    // Jobs never started (after a stop) count as not converted.
    for (const Job& job : jobs)
        if (!job.done) {
            const QString why = QStringLiteral("stopped before it started");
            record({job.source, {}, QStringLiteral("stopped"), 0, why});
            ++failed;
        }
    display.Break();
    err << converted << " converted, " << failed << " failed";
    if (skipped) err << ", " << skipped << " skipped";
    err << '\n';
    err.flush();
    return failed || reportLost ? 1 : 0;
}
