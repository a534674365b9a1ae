#pragma once
// "Update": downloads the files a manifest lists, one after the other, with
// a "[i/n]" label, a gauge and "NN %". Each file is written to
// "<staged name>.part" in the staging folder; when all have arrived, the
// release's signed digest list is fetched and every file must match it
// before anything is handed over. Then Update.dat is written, the schedule
// counters are reset, tessaly-upgrade is started and the program ends.

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "app/Settings.h"
#include "maintenance/HttpFetch.h"
#include "maintenance/Manifest.h"
#include "maintenance/UpdateHooks.h"

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

// What the check found: the files to fetch and where the release lives.
struct UpdatePlan {
    QList<ManifestEntry> files;
    // The manifest's exact bytes; the signed list must hold their digest.
    QByteArray manifest;
    QString host;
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
    enum class State { Idle, Waiting, Downloading, Verifying };

    // One file of the plan once its place is known.
    struct Received {
        QString relative;  // below the program folder
        QString part;
        QString staged;
    };

    void StartDownload();
    void NextFile();
    void OnSize(qint64 size);
    void OnBlock(const QByteArray& data);
    void OnFileDone();
    void Verify();
    void CheckAuthenticity(const QByteArray& sums, const QByteArray& signature);
    void HandOver();
    void Fail(const char* text);
    void Stop(Outcome outcome);
    // Ends the download's network and file work; the window stays as it is.
    void Halt();
    void ShowProgress(qint64 value, qint64 size);
    void DeleteReceived();
    // Runs `step` now, or after the open exit question when the user goes on.
    void WhenNotAsking(std::function<void()> step);

    Settings settings_;
    QNetworkAccessManager& network_;
    UpdateHooks hooks_;
    QString programFileName_;
    UpdatePlan plan_;

    State state_ = State::Idle;
    QTimer startTimer_;
    QPointer<HttpFetch> fetch_;
    QFile file_;
    QString staging_;
    qsizetype index_ = 0;
    qint64 fileSize_ = 0;
    qint64 totalReceived_ = 0;
    QList<Received> received_;
    // Counts download runs, so answers for a stopped run are dropped.
    int run_ = 0;
    bool asking_ = false;
    std::function<void()> deferred_;

    QLabel* count_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* downloadNow_ = nullptr;
};
