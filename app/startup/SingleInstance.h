#pragma once

// One running instance per installation. The first start listens on a local
// socket whose name comes from the program file's path, in a folder private
// to the user ($XDG_RUNTIME_DIR, else a 0700 folder of the user's own in the
// temporary folder), so two installations, or two users of one, run side by
// side. A later start finds the listener, makes sure it belongs to the same
// user (SO_PEERCRED), asks it to raise its window (handing over the files of
// its command line, see InstanceRequest.h) and leaves without a word. A
// socket of anybody else never stops the program from starting, and only the
// user's own starts are listened to.

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // Named after the running program file.
    explicit SingleInstance(QObject* parent = nullptr);
    // Named explicitly (tests run several "installations" in one process): a
    // socket path, or a name placed in the runtime folder. A running instance
    // must belong to `owner`.
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    SingleInstance(QString serverName, uid_t owner, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket path for a program file: in the runtime folder, named after
    // its canonical path hashed and the user id. Empty without a runtime
    // folder.
    static QString ServerNameFor(const QString& executablePath);
    // $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else
    // may enter, else "<temp>/tessaly-<uid>" (made 0700) on the same terms;
    // empty when neither is.
    static QString RuntimeFolder();
    // True when the peer of a connected local socket runs as `uid`.
    static bool PeerIsUser(qintptr socketDescriptor, uid_t uid);

    // True for the first instance, which from now on listens for others.
    // False when another instance of the same user answers: it has been asked
    // to raise its window and to open `paths` (relative ones against
    // `workingFolder`), and the caller should end quietly. A socket left by a
    // crashed instance (nobody answers) or held by another user is removed
    // and taken over; without a runtime folder the program runs unguarded.
    bool Claim(const QString& workingFolder = QString(), const QStringList& paths = {});

    bool IsPrimary() const { return server_ != nullptr; }
    const QString& ServerName() const { return serverName_; }

  signals:
    // Another start asked this instance to come to the front.
    void raiseRequested();
    // ... and to open these files (absolute paths); follows raiseRequested.
    void openRequested(const QStringList& paths);

  private:
    bool AskRunning(const QString& workingFolder, const QStringList& paths);
    bool Listen();
    void OnNewConnection();
    void ReadRequest(QLocalSocket* socket);

    QString serverName_;
    uid_t owner_;
    QLocalServer* server_ = nullptr;
};

// Brings a window to the front: shown again if hidden, restored if
// minimised, raised and activated.
void RaiseWindow(QWidget* window);
