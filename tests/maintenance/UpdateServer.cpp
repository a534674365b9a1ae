/*
 * Answers HTTP requests for the tests on a loopback port that the system picks. Serve registers an
 * answer by path. Each connection's request head is gathered in pending_ until the blank line.
 * Then its path and User-Agent are recorded and one answer is written in the form its ServedFile
 * asks for. Dripped, endless and stalled answers stay open, driven by a timer, by bytesWritten and
 * by Release. Every other answer is closed once written, and bytes leaving each socket are summed
 * per path for BytesSent.
 */
#include "UpdateServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

UpdateServer::UpdateServer() {
    // Port 0 lets the system choose a free port, which Host reads back through serverPort.
    if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("test server cannot listen");
    connect(&server_, &QTcpServer::newConnection, this, &UpdateServer::OnConnection);
}

QString UpdateServer::Host() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void UpdateServer::Serve(const QString& path, const ServedFile& file) {
    files_.insert(path, file);
}

void UpdateServer::OnConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void UpdateServer::OnRequest(QTcpSocket* socket) {
    // A head can arrive over several reads, so it collects here and is only parsed once the blank
    // line that ends it has come in.
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    pending_.remove(socket);

    const QList<QByteArray> request = lines.first().trimmed().split(' ');
    // A request line with no space gives an empty path, which is recorded and answered 404 unless
    // an empty path was served.
    const QString path = request.size() > 1 ? QString::fromLatin1(request[1]) : QString();
    requests_.append(path);
    for (const QByteArray& line : lines) {
        // The header name is matched in any case; mid(11) drops the eleven characters of
        // "user-agent:".
        if (line.toLower().startsWith("user-agent:")) {
            userAgents_.append(QString::fromUtf8(line.mid(11).trimmed()));
        }
    }

    const auto it = files_.constFind(path);
    // Unknown paths get the body "not here" with 404, and every status other than 200 carries the
    // reason "Not Found".
    const ServedFile file = it != files_.constEnd() ? *it : ServedFile{"not here", 404};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(file.status) +
                      (file.status == 200 ? " OK" : " Not Found") + "\r\nConnection: close\r\n";
    if (file.contentLength) {
        const qint64 length = file.announced >= 0 ? file.announced : file.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += file.headers + "\r\n";
    // Counts what actually leaves the socket's buffer, head included, summed over every request of
    // the path.
    connect(socket, &QTcpSocket::bytesWritten, this,
            [this, path](qint64 bytes) { sent_[path] += bytes; });
    if (file.dripMs > 0) {
        socket->write(head);
        Drip(socket, path, file.body, file.dripMs);
        return;
    }
    if (file.endless) {
        socket->write(head + file.body);
        // Each drained write calls Stream, so the zeros sent follow what the client reads and stop
        // when it stops.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { Stream(socket); });
        return;
    }
    if (file.stallAfter >= 0) {
        socket->write(head + file.body.left(file.stallAfter));
        // stallAfter 0 sends the head alone, which leaves the client waiting on an empty body.
        heldBack_.insert(socket, file.body.mid(file.stallAfter));
        stalled_.append(socket);
        return;
    }
    Finish(socket, head + file.body);
}

void UpdateServer::Finish(QTcpSocket* socket, const QByteArray& rest) {
    socket->write(rest);
    socket->disconnectFromHost();
}

void UpdateServer::Drip(QTcpSocket* socket, const QString& path, QByteArray rest, int intervalMs) {
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(rest.left(1));
    // The socket is deleted after it disconnects, and the QPointer goes null then, so a pending
    // tick does nothing. A 4-byte body at 500 ms ends after about 2 s, on the fifth call.
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(intervalMs, this, [this, alive, path, rest, intervalMs] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            Drip(alive, path, rest.mid(1), intervalMs);
    });
}

void UpdateServer::Stream(QTcpSocket* socket) {
    // Keeps a little in flight: only what the client takes is sent.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 65536)
        socket->write(QByteArray(65536, '\0'));
}

void UpdateServer::Release() {
    // Taking the list empties stalled_ even while Finish runs; sockets already deleted are
    // skipped, and clearing heldBack_ drops their leftovers.
    for (const QPointer<QTcpSocket>& socket : std::exchange(stalled_, {})) {
        if (socket) Finish(socket, heldBack_.take(socket));
    }
    heldBack_.clear();
}
