/*
 * Drives one update download as a modal dialog. Begin stores the plan and arms a single-shot
 * timer, and StartDownload checks every entry and prepares the staging area. NextFile, OnSize,
 * OnBlock and OnFileDone then fetch, hash and stage each file in turn, and HandOver writes
 * Update.dat and starts the helper. state_ gates every entry point: Fail, Stop and the destructor
 * go through Halt, which returns to Idle and removes the staging area, so a failure is reported
 * once and later signals are ignored. HandOver also sets Idle but skips Halt, so the staged files
 * stay for the helper.
 */
#include "maintenance/UpdateWindow.h"

#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <utility>

#include "maintenance/DigestList.h"
#include "maintenance/InstallPath.h"
#include "maintenance/UpdateList.h"
#include "maintenance/UpdateSettings.h"

namespace {

using namespace update_text;

// Below the staging folder: the staged file and the part being received.
QString StagedName(const QString& relative) {
    return QLatin1String(kStagedFilesName) + QLatin1Char('/') + relative;
}

QString PartName(const QString& relative) {
    // The ".part" name keeps an unchecked file apart from its staged name, which it takes only in
    // OnFileDone after its digest matches.
    return StagedName(relative) + QStringLiteral(".part");
}

QString CountText(qsizetype i, qsizetype n) {
    return QStringLiteral("[%1/%2]").arg(i).arg(n);
}

// The gauge counts bytes; sizes beyond its int range are counted in
// coarser steps.
int GaugeSteps(qint64 bytes, qint64 size) {
    // Example: a 3,000,000,000-byte file gives unit 2, so the gauge runs to 1,500,000,000. Any
    // size up to INT_MAX gives unit 1 and counts single bytes.
    const qint64 unit = size / INT_MAX + 1;
    return static_cast<int>(bytes / unit);
}

}  // namespace

UpdateWindow::UpdateWindow(Settings settings, QNetworkAccessManager& network, QWidget* parent)
    : QDialog(parent), settings_(std::move(settings)), network_(network) {
    setWindowTitle(QStringLiteral("Update"));
    setObjectName(QStringLiteral("TUpdata_form"));
    setWindowModality(Qt::ApplicationModal);

    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FileCount"));
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("Percent"));
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(new QLabel(QStringLiteral("Downloading the new version"), this));
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(percent_);
    root->addLayout(row);

    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setTextVisible(false);
    gauge_->setMinimumWidth(360);
    root->addWidget(gauge_);

    auto* buttons = new QHBoxLayout();
    downloadNow_ = new QPushButton(QStringLiteral("Download Now"), this);
    downloadNow_->setObjectName(QStringLiteral("DOWNLOAD_BUTTON"));
    downloadNow_->setAutoDefault(false);
    downloadNow_->hide();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(downloadNow_);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);

    startTimer_.setSingleShot(true);
    startTimer_.setInterval(kStartDelayMs);
    // The timer and the Download Now button both lead to StartDownload, which acts only in
    // Waiting, so whichever comes first starts the download and the other does nothing.
    connect(&startTimer_, &QTimer::timeout, this, &UpdateWindow::StartDownload);
    connect(downloadNow_, &QPushButton::clicked, this, &UpdateWindow::StartDownload);
    connect(cancel, &QPushButton::clicked, this, &UpdateWindow::reject);
}

UpdateWindow::~UpdateWindow() {
    // Only a window still waiting or downloading has work to end. After HandOver state_ is Idle,
    // so the staging folder is left for the helper.
    if (state_ != State::Idle) Halt();
}

void UpdateWindow::Begin(const UpdatePlan& plan) {
    plan_ = plan;
    state_ = State::Waiting;
    count_->setText(CountText(1, plan_.files.size()));
    // Range 0..1 at value 0 shows an empty gauge until OnSize gives the real range.
    gauge_->setRange(0, 1);
    gauge_->setValue(0);
    percent_->clear();
    // Centred on the screen's available area; without a screen the window keeps its position.
    if (const QScreen* screen = this->screen()) {
        adjustSize();
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    startTimer_.start();
}

void UpdateWindow::StartDownload() {
    if (state_ != State::Waiting) return;
    startTimer_.stop();
    downloadNow_->setEnabled(false);
    state_ = State::Downloading;
    index_ = 0;
    totalReceived_ = 0;
    received_.clear();

    // Files of an earlier, unfinished run are never handed over; but a
    // hand-over that tessaly-upgrade has not finished stays for it.
    const QString staging = StagingFolder(settings_.ProgramDir());
    if (QFileInfo::exists(QDir(staging).filePath(QLatin1String(kJournalName)))) {
        Fail(kDownloadError);
        return;
    }
    // Only what the signed list names with its size is ever fetched.
    for (const ManifestEntry& entry : plan_.files) {
        // One entry without an install place, a signed size or a digest refuses the whole plan
        // before anything is written to disk.
        const std::optional<QString> relative = InstallPathFor(entry.address, entry.destination);
        if (!relative || plan_.list.FileSize(*relative) < 0 ||
            plan_.list.Digest(*relative).isEmpty()) {
            Fail(kDownloadError);
            return;
        }
    }
    // The staging area exists only from here on, so a Halt before this point has nothing to
    // remove.
    staging_ = std::make_unique<StagingArea>(staging);
    if (!staging_->Create() || !CopyDigestList()) {
        Fail(kDownloadError);
        return;
    }
    NextFile();
}

// The exact verified bytes are copied, not a rewrite of the parsed list, so the signature still
// matches them. Any failed create, open, short write or flush makes StartDownload fail.
bool UpdateWindow::CopyDigestList() {
    // The helper checks the staged files against the signed list again.
    for (const auto& [name, bytes] :
         {std::pair{kDigestListName, &plan_.sums}, std::pair{kSignatureName, &plan_.signature}}) {
        QFile copy;
        const int fd = staging_->CreateFile(QLatin1String(name));
        if (fd < 0 || !copy.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) ||
            copy.write(*bytes) != bytes->size() || !copy.flush())
            return false;
    }
    return true;
}

void UpdateWindow::NextFile() {
    // The same place named twice is fetched and handed over once.
    while (index_ < plan_.files.size() &&
           received_.contains(
               *InstallPathFor(plan_.files[index_].address, plan_.files[index_].destination)))
        ++index_;
    // When every file has been received, or the plan lists none, the hand-over follows at once.
    if (index_ >= plan_.files.size()) {
        HandOver();
        return;
    }
    const ManifestEntry& entry = plan_.files[index_];
    count_->setText(CountText(index_ + 1, plan_.files.size()));
    fileSize_ = 0;
    gauge_->setRange(0, 1);
    gauge_->setValue(0);
    relative_ = *InstallPathFor(entry.address, entry.destination);
    // Up to its signed size.
    const qint64 size = plan_.list.FileSize(relative_);
    const int fd = staging_->CreateFile(PartName(relative_));
    if (fd < 0 || !file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // A descriptor that QFile did not take over is closed here so it does not stay open.
        if (fd >= 0 && !file_.isOpen()) ::close(fd);
        Fail(kDownloadError);
        return;
    }
    // A fresh SHA-256 for each file; OnBlock feeds it exactly the bytes written to the .part file.
    hash_.reset();

    // fetch_ is a QPointer, so it reads null once the fetch object is destroyed.
    fetch_ = new HttpFetch(network_, QUrl(entry.address, QUrl::StrictMode), programFileName_,
                           times_.ForFile(size), this);
    connect(fetch_, &HttpFetch::sizeKnown, this, &UpdateWindow::OnSize);
    connect(fetch_, &HttpFetch::block, this, &UpdateWindow::OnBlock);
    connect(fetch_, &HttpFetch::done, this, &UpdateWindow::OnFileDone);
    // A missing size is reported as a network failure and every other failure as a download error;
    // both end the whole download through Fail.
    connect(fetch_, &HttpFetch::failed, this, [this](HttpFetch::Failure failure) {
        Fail(failure == HttpFetch::Failure::NoSize ? kNetworkFailure : kDownloadError);
    });
}

void UpdateWindow::OnSize(qint64 size) {
    fileSize_ = size;
    // A size of 0 gives the range 0..0, which QProgressBar shows as a busy indicator.
    gauge_->setRange(0, GaugeSteps(size, size));
    gauge_->setValue(0);
}

void UpdateWindow::OnBlock(const QByteArray& data) {
    // A short write stops the download before the data reaches the hash, so the digest never
    // covers bytes that are not in the file.
    if (file_.write(data) != data.size()) {
        Fail(kDownloadError);
        return;
    }
    hash_.addData(data);
    // totalReceived_ counts across all files and only decides whether Cancel must ask first; the
    // gauge uses this file's count from the fetch.
    totalReceived_ += data.size();
    ShowProgress(fetch_->Received(), fileSize_);
}

void UpdateWindow::ShowProgress(qint64 value, qint64 size) {
    gauge_->setValue(GaugeSteps(value, size));
    // Example: 512 of 2048 bytes gives 25 %, and an unknown size (0) shows 100 %.
    const double percent = size > 0 ? static_cast<double>(value) / size * 100.0 : 100.0;
    percent_->setText(QString::number(static_cast<qint64>(std::nearbyint(percent))) +
                      QStringLiteral(" %"));
}

void UpdateWindow::OnFileDone() {
    // The fetch is the sender of done, so it is deleted later rather than at once.
    if (fetch_) fetch_->deleteLater();
    fetch_ = nullptr;
    // Every byte as signed, or nothing of this download is kept.
    const bool staged =
        file_.flush() && file_.error() == QFileDevice::NoError &&
        plan_.list.Lists(relative_, hash_.result()) &&
        staging_->Rename(PartName(relative_), StagedName(relative_), file_.handle());
    file_.close();
    if (!staged) {
        Fail(kDownloadError);
        return;
    }
    // received_ feeds both the duplicate skip in NextFile and the paths written to Update.dat.
    received_.append(relative_);
    ++index_;
    NextFile();
}

void UpdateWindow::HandOver() {
    // Idle first: from here on Cancel closes plainly, a late Fail is ignored, and no Halt removes
    // the staged files.
    state_ = State::Idle;
    percent_->setText(QStringLiteral("100 %"));
    hooks_.message(this, QLatin1String(kDownloadFinished), QLatin1String(kTips));

    const QDir programDir(settings_.ProgramDir());
    // Update.dat holds the program file name and the absolute path of each staged file, in
    // download order.
    UpdateList list{programFileName_, {}};
    const QDir files(StagedFilesFolder(programDir.path()));
    for (const QString& relative : received_) list.stagedPaths.append(files.filePath(relative));
    bool started = WriteUpdateList(programDir.filePath(QLatin1String(kUpdateListName)), list);
    if (started) {
        // The schedule counters are reset only once Update.dat has been written.
        settings_.SetDateCount(0);
        settings_.SetDate(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        started = hooks_.startDetached(programDir.filePath(QLatin1String(kUpgradeProgramName)),
                                       programDir.path());
    }
    if (started) {
        QDialog::accept();
        emit ended(Outcome::HandedOver);
        hooks_.quit();
        return;
    }
    // When the helper cannot start, Update.dat and the staged files are left as they are.
    hooks_.message(this, QLatin1String(kRestartFailed), QLatin1String(kTips));
    QDialog::reject();
    emit ended(Outcome::RestartFailed);
}

void UpdateWindow::reject() {
    // While the exit question is open, a second Cancel or Escape does nothing; in Idle the dialog
    // simply closes.
    if (state_ == State::Idle || asking_) {
        if (!asking_) QDialog::reject();
        return;
    }
    // In Waiting, or before any byte has arrived, the download stops without asking. Otherwise the
    // fetch is paused while the question is open and resumed if the user keeps going.
    if (state_ != State::Waiting && totalReceived_ > 0) {
        asking_ = true;
        if (fetch_) fetch_->SetPaused(true);
        const bool stop = hooks_.question(this, QLatin1String(kExitQuestion), QLatin1String(kTips));
        asking_ = false;
        if (!stop) {
            if (fetch_) fetch_->SetPaused(false);
            return;
        }
    }
    Stop(Outcome::Cancelled);
}

void UpdateWindow::hideEvent(QHideEvent* event) {
    // StartDownload disables the button; re-enabling it on hide lets the next Begin use it.
    downloadNow_->setEnabled(true);
    QDialog::hideEvent(event);
}

void UpdateWindow::Fail(const char* text) {
    // Only the first failure is reported: Halt sets Idle, so signals that follow are ignored.
    if (state_ == State::Idle) return;
    Halt();
    hooks_.message(this, QLatin1String(text), QLatin1String(kTips));
    QDialog::reject();
    emit ended(Outcome::Failed);
}

void UpdateWindow::Stop(Outcome outcome) {
    Halt();
    QDialog::reject();
    emit ended(outcome);
}

void UpdateWindow::Halt() {
    // A download that does not reach the helper leaves nothing behind.
    state_ = State::Idle;
    startTimer_.stop();
    if (fetch_) {
        fetch_->Abort();
        fetch_->deleteLater();
        fetch_ = nullptr;
    }
    file_.close();
    if (staging_) staging_->Remove();
    staging_.reset();
}
