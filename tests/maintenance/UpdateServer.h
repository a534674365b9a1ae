#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests: serves fixed
// bodies by path, can leave out Content-Length, claim a wrong one, or hold
// the body back until released, and records every request.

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

  private:
    void OnConnection();
    void OnRequest(QTcpSocket* socket);
    void Finish(QTcpSocket* socket, const QByteArray& rest);

    QTcpServer server_;
    QHash<QString, ServedFile> files_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QPointer<QTcpSocket>> stalled_;
    QHash<QTcpSocket*, QByteArray> heldBack_;
    QStringList requests_;
    QStringList userAgents_;
};
