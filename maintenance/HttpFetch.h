#pragma once
// One HTTP GET for the update: the program's file name as user agent, the
// system's proxy, and a body whose size the server must announce
// (Content-Length). The body is handed on in blocks of at most 1024 bytes
// as it arrives; all waiting happens in the event loop.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

class HttpFetch : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kBlockSize = 1024;
    // A server that sends nothing for this long is given up on.
    static constexpr int kTransferTimeoutMs = 30000;

    enum class Failure {
        // No answer, an error status or no Content-Length: the size of the
        // body is not known.
        NoSize,
        // The body ended before the announced size.
        Incomplete,
    };
    Q_ENUM(Failure)

    HttpFetch(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
              QObject* parent = nullptr);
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
    qint64 size_ = -1;
    qint64 received_ = 0;
    bool paused_ = false;
    bool finishedPending_ = false;
    bool over_ = false;
};

// Fetches a whole (small) body: `handle` gets it, or nothing on any failure.
// The fetch deletes itself afterwards; `context` going away cancels it.
void FetchWhole(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
                QObject* context, std::function<void(std::optional<QByteArray>)> handle);
