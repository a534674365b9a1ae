#pragma once
// One HTTP GET for the update: the program's file name as user agent, the
// system's proxy, no redirects, and a body whose size the server must
// announce (Content-Length). The work is bounded before anything is
// verified: an announced size above the limit is refused before a byte is
// read, more bytes than announced are never taken, and a fetch ends after
// an overall time as well as after a silence. The body is handed on in
// blocks of at most 1024 bytes as it arrives; all waiting happens in the
// event loop.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

struct FetchLimits {
    // A larger announced size is refused; -1 for no limit.
    qint64 maxSize = -1;
    // The announced size must be exactly this; -1 for any.
    qint64 expectedSize = -1;
    // Given up after this long without a byte.
    int idleMs = 30000;
    // Given up after this long in all.
    int overallMs = 60000;
};

// The time limits of the update's fetches. A file may take its overall
// time plus one second for every `minBytesPerSecond` of its size.
struct FetchTimes {
    int idleMs = 30000;
    int overallMs = 60000;
    qint64 minBytesPerSecond = 16 * 1024;

    FetchLimits ForSmallBody(qint64 maxSize) const;
    FetchLimits ForFile(qint64 size) const;
};

class HttpFetch : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kBlockSize = 1024;

    enum class Failure {
        // No answer, an error status or no Content-Length: the size of the
        // body is not known.
        NoSize,
        // The body ended before the announced size, or time ran out.
        Incomplete,
        // The announced size is above the limit or not the expected one.
        Refused,
    };
    Q_ENUM(Failure)

    HttpFetch(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
              const FetchLimits& limits, QObject* parent = nullptr);
    ~HttpFetch() override;

    // A paused fetch hands on no blocks and does not end until resumed; the
    // network keeps a bounded buffer meanwhile.
    void SetPaused(bool paused);
    // Stops at once; no signal follows.
    void Abort();

    qint64 Size() const { return size_; }
    qint64 Received() const { return received_; }

    // A manager whose requests follow the system's proxy settings.
    static void UseSystemProxy(QNetworkAccessManager& manager);

  signals:
    void sizeKnown(qint64 size);
    void block(const QByteArray& data);
    // Every announced byte has been handed on.
    void done();
    void failed(HttpFetch::Failure failure);

  private:
    bool CheckHeaders();
    void Drain();
    void OnFinished();
    void Fail(Failure failure);

    QPointer<QNetworkReply> reply_;
    FetchLimits limits_;
    qint64 size_ = -1;
    qint64 received_ = 0;
    bool paused_ = false;
    bool finishedPending_ = false;
    bool timedOut_ = false;
    bool over_ = false;
};

// Fetches a whole small body within `limits`: `handle` gets it, or nothing
// and the failure. The fetch deletes itself afterwards; `context` going away
// cancels it.
using WholeBodyHandler = std::function<void(std::optional<QByteArray>, HttpFetch::Failure)>;
void FetchWhole(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
                const FetchLimits& limits, QObject* context, WholeBodyHandler handle);
