#include "maintenance/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <utility>

namespace {

// Enough to keep a fast connection busy while a question is open, small
// enough that nothing big piles up in memory.
constexpr qint64 kReadBuffer = 64 * 1024;

class SystemProxyFactory : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

}  // namespace

HttpFetch::HttpFetch(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
                     QObject* parent)
    : QObject(parent) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // The announced size must be the size of what is written: no transparent
    // decompression, and HTTP/1.1 where Content-Length is the rule.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(kTransferTimeoutMs);
    reply_ = manager.get(request);
    reply_->setReadBufferSize(kReadBuffer);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { CheckHeaders(); });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpFetch::Drain);
    connect(reply_, &QNetworkReply::finished, this, &HttpFetch::OnFinished);
}

HttpFetch::~HttpFetch() {
    Abort();
}

void HttpFetch::UseSystemProxy(QNetworkAccessManager& manager) {
    manager.setProxyFactory(new SystemProxyFactory);
}

void HttpFetch::SetPaused(bool paused) {
    paused_ = paused;
    if (paused_ || over_) return;
    Drain();
    if (finishedPending_) OnFinished();
}

void HttpFetch::Abort() {
    over_ = true;
    if (reply_) {
        reply_->disconnect(this);
        // A reply that already failed (an error status) is only closed:
        // aborting it would report a second error.
        if (reply_->error() == QNetworkReply::NoError) {
            reply_->abort();
        } else {
            reply_->close();
        }
        reply_->deleteLater();
        reply_ = nullptr;
    }
}

bool HttpFetch::CheckHeaders() {
    if (over_) return false;
    if (size_ >= 0) return true;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return false;  // no answer yet
    const int code = status.toInt();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (code < 200 || code > 299 || !length.isValid() || length.toLongLong() < 0) {
        Fail(Failure::NoSize);
        return false;
    }
    size_ = length.toLongLong();
    emit sizeKnown(size_);
    return !over_;
}

void HttpFetch::Drain() {
    if (paused_ || over_ || !CheckHeaders()) return;
    // A receiver may pause or abort after any block.
    while (!paused_ && !over_ && reply_ && reply_->bytesAvailable() > 0) {
        const QByteArray data = reply_->read(kBlockSize);
        if (data.isEmpty()) break;
        received_ += data.size();
        emit block(data);
    }
}

void HttpFetch::OnFinished() {
    if (over_) return;
    if (paused_) {
        finishedPending_ = true;
        return;
    }
    finishedPending_ = false;
    Drain();
    if (over_) return;
    if (paused_) {
        finishedPending_ = true;
        return;
    }
    if (size_ < 0) {
        // Ended without headers we could use (refused, reset, timed out).
        if (CheckHeaders() && !over_)
            OnFinished();
        else if (!over_)
            Fail(Failure::NoSize);
        return;
    }
    if (received_ == size_) {
        over_ = true;
        emit done();
    } else {
        Fail(Failure::Incomplete);
    }
}

void HttpFetch::Fail(Failure failure) {
    Abort();
    emit failed(failure);
}

void FetchWhole(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
                QObject* context, std::function<void(std::optional<QByteArray>)> handle) {
    auto* fetch = new HttpFetch(manager, url, userAgent, context);
    auto body = std::make_shared<QByteArray>();
    auto shared =
        std::make_shared<std::function<void(std::optional<QByteArray>)>>(std::move(handle));
    QObject::connect(fetch, &HttpFetch::block, fetch,
                     [body](const QByteArray& data) { body->append(data); });
    QObject::connect(fetch, &HttpFetch::done, fetch, [fetch, body, shared] {
        fetch->deleteLater();
        (*shared)(*body);
    });
    QObject::connect(fetch, &HttpFetch::failed, fetch, [fetch, shared] {
        fetch->deleteLater();
        (*shared)(std::nullopt);
    });
}
