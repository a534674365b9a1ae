#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests: serves fixed
// bodies by path, can leave out Content-Length, claim a wrong one, hold the
// body back until released, send it a byte at a time, or stream an endless
// body, and records every request and how much of each answer was taken.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

struct ServedFile {
    QByteArray body;
    int status = 200;
    bool contentLength = true;
    // The Content-Length to claim; -1 for the body's size.
    qint64 announced = -1;
    // Holds the body back after this many bytes until Release(); -1 sends
    // it all at once.
    qint64 stallAfter = -1;
    // Sends the body one byte every this many milliseconds; 0 at once.
    int dripMs = 0;
    // After the body, zero bytes for as long as the client reads.
    bool endless = false;
    // More header lines, each ending in CR LF.
    QByteArray headers = {};
};

class UpdateServer : public QObject {
    Q_OBJECT
  public:
    UpdateServer();

    // "http://127.0.0.1:<port>".
    QString Host() const;
    QString Url(const QString& path) const { return Host() + path; }

    void Serve(const QString& path, const ServedFile& file);
    void Serve(const QString& path, const QByteArray& body) { Serve(path, ServedFile{body}); }

    QStringList Requests() const { return requests_; }
    QStringList UserAgents() const { return userAgents_; }
    // Sends what stalled answers held back and ends them.
    void Release();
    // Bytes of answers (head included) the client has taken off the server
    // so far, over all requests of this path.
    qint64 BytesSent(const QString& path) const { return sent_.value(path); }

  private:
    void OnConnection();
    void OnRequest(QTcpSocket* socket);
    void Finish(QTcpSocket* socket, const QByteArray& rest);
    void Drip(QTcpSocket* socket, const QString& path, QByteArray rest, int intervalMs);
    void Stream(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, ServedFile> files_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QPointer<QTcpSocket>> stalled_;
    QHash<QTcpSocket*, QByteArray> heldBack_;
    QHash<QString, qint64> sent_;
    QStringList requests_;
    QStringList userAgents_;
};
