#include "maintenance/UpdateWindow.h"

#include <QCryptographicHash>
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

QString CountText(qsizetype i, qsizetype n) {
    return QStringLiteral("[%1/%2]").arg(i).arg(n);
}

// The gauge counts bytes; sizes beyond its int range are counted in
// coarser steps.
int GaugeSteps(qint64 bytes, qint64 size) {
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
    connect(&startTimer_, &QTimer::timeout, this, &UpdateWindow::StartDownload);
    connect(downloadNow_, &QPushButton::clicked, this, &UpdateWindow::StartDownload);
    connect(cancel, &QPushButton::clicked, this, &UpdateWindow::reject);
}

UpdateWindow::~UpdateWindow() {
    if (fetch_) fetch_->Abort();
}

void UpdateWindow::Begin(const UpdatePlan& plan) {
    plan_ = plan;
    state_ = State::Waiting;
    ++run_;
    count_->setText(CountText(1, plan_.files.size()));
    gauge_->setRange(0, 1);
    gauge_->setValue(0);
    percent_->clear();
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

    // Files of an earlier, unfinished run are never handed over.
    staging_ = StagingFolder(settings_.ProgramDir());
    const QFileInfo staging(staging_);
    if (staging.isSymLink()) {
        QFile::remove(staging_);
    } else if (staging.exists()) {
        QDir(staging_).removeRecursively();
    }
    if (!QDir().mkpath(staging_) || !IsInsideFolder(settings_.ProgramDir(), staging_)) {
        Fail(kDownloadError);
        return;
    }
    NextFile();
}

void UpdateWindow::NextFile() {
    if (index_ >= plan_.files.size()) {
        Verify();
        return;
    }
    const ManifestEntry& entry = plan_.files[index_];
    count_->setText(CountText(index_ + 1, plan_.files.size()));
    fileSize_ = 0;
    gauge_->setRange(0, 1);
    gauge_->setValue(0);

    const std::optional<QString> relative = InstallPathFor(entry.address, entry.destination);
    if (!relative) {
        Fail(kDownloadError);
        return;
    }
    Received file;
    file.relative = *relative;
    file.staged = QDir(staging_).filePath(*relative);
    file.part = file.staged + QStringLiteral(".part");
    if (!IsInsideFolder(staging_, file.part) || !QDir().mkpath(QFileInfo(file.part).path()) ||
        !IsInsideFolder(staging_, file.part)) {
        Fail(kDownloadError);
        return;
    }
    // The same place named twice is fetched twice and handed over once.
    bool known = false;
    for (const Received& r : received_) known = known || r.relative == file.relative;
    if (!known) received_.append(file);
    file_.setFileName(file.part);

    fetch_ = new HttpFetch(network_, QUrl(entry.address, QUrl::StrictMode), programFileName_, this);
    connect(fetch_, &HttpFetch::sizeKnown, this, &UpdateWindow::OnSize);
    connect(fetch_, &HttpFetch::block, this, &UpdateWindow::OnBlock);
    connect(fetch_, &HttpFetch::done, this, &UpdateWindow::OnFileDone);
    connect(fetch_, &HttpFetch::failed, this, [this](HttpFetch::Failure failure) {
        Fail(failure == HttpFetch::Failure::NoSize ? kNetworkFailure : kDownloadError);
    });
}

void UpdateWindow::OnSize(qint64 size) {
    fileSize_ = size;
    gauge_->setRange(0, GaugeSteps(size, size));
    gauge_->setValue(0);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail(kDownloadError);
}

void UpdateWindow::OnBlock(const QByteArray& data) {
    if (file_.write(data) != data.size()) {
        Fail(kDownloadError);
        return;
    }
    totalReceived_ += data.size();
    ShowProgress(fetch_->Received(), fileSize_);
}

void UpdateWindow::ShowProgress(qint64 value, qint64 size) {
    gauge_->setValue(GaugeSteps(value, size));
    const double percent = size > 0 ? static_cast<double>(value) / size * 100.0 : 100.0;
    percent_->setText(QString::number(static_cast<qint64>(std::nearbyint(percent))) +
                      QStringLiteral(" %"));
}

void UpdateWindow::OnFileDone() {
    if (fetch_) fetch_->deleteLater();
    fetch_ = nullptr;
    const bool written = file_.flush() && file_.error() == QFileDevice::NoError;
    file_.close();
    if (!written) {
        Fail(kDownloadError);
        return;
    }
    ++index_;
    NextFile();
}

void UpdateWindow::Verify() {
    state_ = State::Verifying;
    const int run = run_;
    const auto sumsUrl = UpdateFileUrl(plan_.host, QStringLiteral("SHA256SUMS"));
    const auto sigUrl = UpdateFileUrl(plan_.host, QStringLiteral("SHA256SUMS.sig"));
    FetchWhole(network_, sumsUrl, programFileName_, this,
               [this, run, sigUrl](std::optional<QByteArray> sums) {
                   WhenNotAsking([this, run, sigUrl, sums] {
                       if (run != run_ || state_ != State::Verifying) return;
                       if (!sums) {
                           CheckAuthenticity({}, {});
                           return;
                       }
                       FetchWhole(network_, sigUrl, programFileName_, this,
                                  [this, run, sums](std::optional<QByteArray> signature) {
                                      WhenNotAsking([this, run, sums, signature] {
                                          if (run != run_ || state_ != State::Verifying) return;
                                          CheckAuthenticity(*sums,
                                                            signature.value_or(QByteArray()));
                                      });
                                  });
                   });
               });
}

void UpdateWindow::CheckAuthenticity(const QByteArray& sums, const QByteArray& signature) {
    const QByteArray key = DecodePublicKey(UpdatePublicKey(settings_));
    bool trusted = !sums.isEmpty() && VerifySignature(sums, signature, key);
    const std::optional<DigestList> list = trusted ? DigestList::Parse(sums) : std::nullopt;
    trusted = list.has_value() &&
              list->Lists(QLatin1String(kManifestDigestName),
                          QCryptographicHash::hash(plan_.manifest, QCryptographicHash::Sha256));
    for (const Received& file : received_) {
        trusted = trusted && list->Lists(file.relative, FileSha256(file.part));
    }
    if (!trusted) {
        DeleteReceived();
        Fail(kDownloadError);
        return;
    }
    for (const Received& file : received_) {
        QFile::remove(file.staged);
        if (!QFile::rename(file.part, file.staged)) {
            DeleteReceived();
            Fail(kDownloadError);
            return;
        }
    }
    HandOver();
}

void UpdateWindow::HandOver() {
    state_ = State::Idle;
    percent_->setText(QStringLiteral("100 %"));
    hooks_.message(this, QLatin1String(kDownloadFinished), QLatin1String(kTips));

    const QDir programDir(settings_.ProgramDir());
    UpdateList list{programFileName_, {}};
    for (const Received& file : received_) list.stagedPaths.append(file.staged);
    bool started = WriteUpdateList(programDir.filePath(QLatin1String(kUpdateListName)), list);
    if (started) {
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
    hooks_.message(this, QLatin1String(kRestartFailed), QLatin1String(kTips));
    QDialog::reject();
    emit ended(Outcome::RestartFailed);
}

void UpdateWindow::reject() {
    if (state_ == State::Idle || asking_) {
        if (!asking_) QDialog::reject();
        return;
    }
    if (state_ != State::Waiting && totalReceived_ > 0) {
        asking_ = true;
        if (fetch_) fetch_->SetPaused(true);
        const bool stop = hooks_.question(this, QLatin1String(kExitQuestion), QLatin1String(kTips));
        asking_ = false;
        if (!stop) {
            if (fetch_) fetch_->SetPaused(false);
            if (auto step = std::exchange(deferred_, nullptr)) step();
            return;
        }
    }
    Stop(Outcome::Cancelled);
}

void UpdateWindow::hideEvent(QHideEvent* event) {
    downloadNow_->setEnabled(true);
    QDialog::hideEvent(event);
}

void UpdateWindow::Fail(const char* text) {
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
    // What has arrived stays on disk in the staging folder; without
    // Update.dat nothing of it is ever used.
    state_ = State::Idle;
    ++run_;
    startTimer_.stop();
    deferred_ = nullptr;
    if (fetch_) {
        fetch_->Abort();
        fetch_->deleteLater();
        fetch_ = nullptr;
    }
    file_.close();
}

void UpdateWindow::DeleteReceived() {
    for (const Received& file : received_) {
        QFile::remove(file.part);
        QFile::remove(file.staged);
    }
}

void UpdateWindow::WhenNotAsking(std::function<void()> step) {
    if (asking_) {
        deferred_ = std::move(step);
    } else {
        step();
    }
}
