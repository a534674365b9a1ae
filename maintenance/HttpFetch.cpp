#include "maintenance/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QTimer>

#include <algorithm>
#include <climits>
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

FetchLimits FetchTimes::ForSmallBody(qint64 maxSize) const {
    return {maxSize, -1, idleMs, overallMs};
}

FetchLimits FetchTimes::ForFile(qint64 size) const {
    const qint64 allowed = overallMs + size * 1000 / std::max<qint64>(1, minBytesPerSecond);
    return {size, size, idleMs, static_cast<int>(std::min<qint64>(allowed, INT_MAX))};
}

HttpFetch::HttpFetch(QNetworkAccessManager& manager, const QUrl& url, const QString& userAgent,
                     const FetchLimits& limits, QObject* parent)
    : QObject(parent), limits_(limits) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // The announced size must be the size of what is written: no transparent
    // decompression, and HTTP/1.1 where Content-Length is the rule.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect is an answer like any error status: the update comes only
    // from the addresses it names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(limits_.idleMs);
    reply_ = manager.get(request);
    reply_->setReadBufferSize(kReadBuffer);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { CheckHeaders(); });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpFetch::Drain);
    connect(reply_, &QNetworkReply::finished, this, &HttpFetch::OnFinished);
    // A server that sends a byte now and then is not waited for forever.
    QTimer::singleShot(limits_.overallMs, this, [this] {
        timedOut_ = true;
        if (!paused_ && !over_) Fail(size_ < 0 ? Failure::NoSize : Failure::Incomplete);
    });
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
    if (timedOut_) {
        Fail(size_ < 0 ? Failure::NoSize : Failure::Incomplete);
        return;
    }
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
    const qint64 announced = length.toLongLong();
    if ((limits_.maxSize >= 0 && announced > limits_.maxSize) ||
        (limits_.expectedSize >= 0 && announced != limits_.expectedSize)) {
        Fail(Failure::Refused);
        return false;
    }
    size_ = announced;
    emit sizeKnown(size_);
    return !over_;
}

void HttpFetch::Drain() {
    if (paused_ || over_ || !CheckHeaders()) return;
    // A receiver may pause or abort after any block.
    while (!paused_ && !over_ && reply_ && reply_->bytesAvailable() > 0) {
        // Never more than announced.
        const QByteArray data = reply_->read(std::min(kBlockSize, size_ - received_));
        if (data.isEmpty()) break;
        received_ += data.size();
        emit block(data);
    }
    if (!paused_ && !over_ && reply_ && received_ == size_ && reply_->bytesAvailable() > 0)
        Fail(Failure::Refused);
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
                const FetchLimits& limits, QObject* context, WholeBodyHandler handle) {
    auto* fetch = new HttpFetch(manager, url, userAgent, limits, context);
    auto body = std::make_shared<QByteArray>();
    auto shared = std::make_shared<WholeBodyHandler>(std::move(handle));
    QObject::connect(fetch, &HttpFetch::block, fetch,
                     [body](const QByteArray& data) { body->append(data); });
    QObject::connect(fetch, &HttpFetch::done, fetch, [fetch, body, shared] {
        fetch->deleteLater();
        (*shared)(*body, HttpFetch::Failure::NoSize);
    });
    QObject::connect(fetch, &HttpFetch::failed, fetch, [fetch, shared](HttpFetch::Failure failure) {
        fetch->deleteLater();
        (*shared)(std::nullopt, failure);
    });
}
