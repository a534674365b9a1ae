#pragma once
// "Update": downloads the files a manifest lists, one after the other, with
// a "[i/n]" label, a gauge and "NN %". Only files the verified digest list
// names are fetched, each up to its signed size, into "<staged name>.part"
// in a fresh private staging folder; a file whose size or SHA-256 differs
// from the list ends the download and empties the folder. When all have
// arrived, the signed list is copied beside them for tessaly-upgrade,
// Update.dat is written, the schedule counters are reset, the helper is
// started and the program ends.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

#include "maintenance/DigestList.h"
#include "maintenance/HttpFetch.h"
#include "maintenance/Manifest.h"
#include "maintenance/StagingArea.h"
#include "maintenance/UpdateHooks.h"
#include "settings/Settings.h"

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

// What the check found: the files to fetch and the verified digest list
// with its exact bytes and signature.
struct UpdatePlan {
    QList<ManifestEntry> files;
    DigestList list;
    QByteArray sums;
    QByteArray signature;
};

class UpdateWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kStartDelayMs = 500;

    enum class Outcome {
        // Verified, handed over to the helper; the program is asked to end.
        HandedOver,
        RestartFailed,
        Failed,
        Cancelled,
    };
    Q_ENUM(Outcome)

    UpdateWindow(Settings settings, QNetworkAccessManager& network, QWidget* parent = nullptr);
    ~UpdateWindow() override;

    void SetHooks(const UpdateHooks& hooks) { hooks_ = hooks; }
    // Written first into Update.dat and sent as user agent.
    void SetProgramFileName(const QString& name) { programFileName_ = name; }
    void SetFetchTimes(const FetchTimes& times) { times_ = times; }

    // Shows the window, centred and modal, for a new plan; the download
    // starts by itself after kStartDelayMs.
    void Begin(const UpdatePlan& plan);

  signals:
    void ended(UpdateWindow::Outcome outcome);

  public slots:
    // Cancel, Escape and the close box: closes at once while nothing has
    // been received, otherwise only after the user confirms.
    void reject() override;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    enum class State { Idle, Waiting, Downloading };

    void StartDownload();
    void NextFile();
    void OnSize(qint64 size);
    void OnBlock(const QByteArray& data);
    void OnFileDone();
    bool CopyDigestList();
    void HandOver();
    void Fail(const char* text);
    void Stop(Outcome outcome);
    // Ends the download's network and file work; the window stays as it is.
    void Halt();
    void ShowProgress(qint64 value, qint64 size);

    Settings settings_;
    QNetworkAccessManager& network_;
    UpdateHooks hooks_;
    QString programFileName_;
    FetchTimes times_;
    UpdatePlan plan_;

    State state_ = State::Idle;
    QTimer startTimer_;
    QPointer<HttpFetch> fetch_;
    QFile file_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::unique_ptr<StagingArea> staging_;
    qsizetype index_ = 0;
    // The current file, below the program folder.
    QString relative_;
    qint64 fileSize_ = 0;
    qint64 totalReceived_ = 0;
    // Every place received, in download order.
    QStringList received_;
    bool asking_ = false;

    QLabel* count_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* downloadNow_ = nullptr;
};
