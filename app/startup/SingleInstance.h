#pragma once

// One running instance per installation. The first start listens on a local
// socket whose name comes from the program file's path (and the user), so two
// installations, or two users of one, run side by side. A later start finds
// the listener, asks it to raise its window and leaves without a word.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // Named after the running program file.
    explicit SingleInstance(QObject* parent = nullptr);
    // Named explicitly (tests run several "installations" in one process).
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The server name for a program file: its canonical path hashed, plus the
    // user id.
    static QString ServerNameFor(const QString& executablePath);

    // True for the first instance, which from now on listens for others.
    // False when another instance answers: it has been asked to raise its
    // window and the caller should end quietly. A socket left by a crashed
    // instance (nobody answers) is removed and taken over.
    bool Claim();

    bool IsPrimary() const { return server_ != nullptr; }
    const QString& ServerName() const { return serverName_; }

  signals:
    // Another start asked this instance to come to the front.
    void raiseRequested();

  private:
    bool AskRunningToRaise();
    bool Listen();
    void OnNewConnection();
    void ReadRequest(QLocalSocket* socket);

    QString serverName_;
    QLocalServer* server_ = nullptr;
};

// Brings a window to the front: shown again if hidden, restored if
// minimised, raised and activated.
void RaiseWindow(QWidget* window);
