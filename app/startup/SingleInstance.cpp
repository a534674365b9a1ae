#include "app/startup/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>
#include <optional>

#include "app/startup/InstanceRequest.h"

namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 2000;

// A folder of this user's that nobody else may enter or change, and no link.
bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && QDir::isAbsolutePath(path) &&
           ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(ServerNameFor(QCoreApplication::applicationFilePath()), parent) {}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : SingleInstance(std::move(serverName), ::getuid(), parent) {}

SingleInstance::SingleInstance(QString serverName, uid_t owner, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)), owner_(owner) {
    if (!serverName_.isEmpty() && !QDir::isAbsolutePath(serverName_)) {
        const QString folder = RuntimeFolder();
        serverName_ = folder.isEmpty() ? QString() : QDir(folder).filePath(serverName_);
    }
}

SingleInstance::~SingleInstance() {
    // Closing the server removes its socket file, so the next start claims at
    // once.
    if (server_) server_->close();
}

QString SingleInstance::ServerNameFor(const QString& executablePath) {
    const QFileInfo info(executablePath);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) path = info.absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) return QString();
    return QDir(folder).filePath(
        QStringLiteral("tessaly-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash)));
}

QString SingleInstance::RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) return QDir(runtime).canonicalPath();
    // Made here if missing; one that someone else made first is not used.
    const QString own =
        QDir(QDir::tempPath()).filePath(QStringLiteral("tessaly-%1").arg(::getuid()));
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) return QString();
    return IsPrivateFolder(own) ? own : QString();
}

bool SingleInstance::PeerIsUser(qintptr socketDescriptor, uid_t uid) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return socketDescriptor >= 0 &&
           ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           size == sizeof(peer) && peer.uid == uid;
}

bool SingleInstance::Claim(const QString& workingFolder, const QStringList& paths) {
    if (server_) return true;
    if (serverName_.isEmpty()) {
        qWarning("SingleInstance: no private runtime folder; running without the guard");
        return true;
    }
    // Two starts at the same moment must not both find nobody and both listen
    // (the second would remove the first's socket): the look-and-listen step
    // runs under a lock file, which a crashed holder does not keep.
    QLockFile lock(serverName_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(5000);
    if (AskRunning(workingFolder, paths)) return false;
    if (!locked) qWarning("SingleInstance: could not take the start lock; claiming anyway");
    return Listen();
}

bool SingleInstance::AskRunning(const QString& workingFolder, const QStringList& paths) {
    QLocalSocket socket;
    socket.connectToServer(serverName_, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectMs)) return false;
    if (!PeerIsUser(socket.socketDescriptor(), owner_)) {
        qWarning("SingleInstance: %s is held by another user; starting anyway",
                 qPrintable(serverName_));
        socket.abort();
        return false;
    }
    QByteArray request = EncodeInstanceRequest(workingFolder, paths);
    if (request.isEmpty()) {
        qWarning("SingleInstance: too many files to hand over; only raising the running one");
        request = EncodeInstanceRequest(workingFolder, {});
    }
    socket.write(request);
    // Written data stays readable for the server after we hang up; what is
    // still in our buffer would go with this process.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWriteMs)) {
    }
    if (socket.bytesToWrite() > 0)
        qWarning("SingleInstance: the running instance did not take the request");
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Listen() {
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName_)) {
        // Nobody of ours answered, yet the name is taken: a socket left by a
        // crash, or one of another user.
        QLocalServer::removeServer(serverName_);
        if (!server->listen(serverName_)) {
            qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(serverName_),
                     qPrintable(server->errorString()));
            return true;  // run anyway rather than refuse to start
        }
    }
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    server_ = server.release();
    return true;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Only the user's own starts may ask.
        if (!PeerIsUser(socket->socketDescriptor(), ::getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request may have arrived (and the peer gone) before we looked.
        ReadRequest(socket);
    }
}

void SingleInstance::ReadRequest(QLocalSocket* socket) {
    // The length is judged from the first bytes, so a long request is read
    // once it is whole and a bad one is dropped before it is buffered.
    const qint64 length = InstanceRequestLength(socket->peek(16));
    if (length < 0) {
        socket->abort();
        return;
    }
    if (length == 0 || socket->bytesAvailable() < length) return;
    const std::optional<InstanceRequest> request = DecodeInstanceRequest(socket->read(length));
    socket->disconnectFromServer();
    if (!request) return;
    emit raiseRequested();
    if (request->open) emit openRequested(request->paths);
}

void RaiseWindow(QWidget* window) {
    if (!window) return;
    if (window->isMinimized() || !window->isVisible()) window->showNormal();
    window->raise();
    window->activateWindow();
}
