#pragma once
// The update check: fetch the release's signed digest list and its
// signature from "/update/pro/" on the update host and verify them, then
// fetch "up.txt", the manifest, and use it only when its digest is in the
// verified list; compare its version with the program's, show the news (as
// plain text, with the link it leads to), and either open the link or show
// the update window with the listed files. An installation that is not
// portable (Settings::Portable) only tells the news and that its updates
// come with the system's package manager. The reporting form
// (the Options window's check-now button, Help > "Check Update") also says
// when there is nothing new or no connection; the quiet form (the schedule
// at start) keeps those two to itself. The check waits in the event loop,
// with the wait cursor on and the check-now button disabled.

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "maintenance/DigestList.h"
#include "maintenance/HttpFetch.h"
#include "maintenance/UpdateHooks.h"
#include "maintenance/UpdateWindow.h"
#include "settings/Settings.h"

class QAbstractButton;
class QWidget;

class UpdateCheck : public QObject {
    Q_OBJECT
  public:
    enum class Form { Reporting, Quiet };
    // The most taken of the manifest, the digest list or its signature.
    static constexpr qint64 kSmallBodyMax = 64 * 1024;

    // `dialogParent` owns the update window and parents the messages.
    UpdateCheck(Settings settings, QWidget* dialogParent, QObject* parent = nullptr);
    ~UpdateCheck() override;

    void SetHooks(const UpdateHooks& hooks);
    // Sent as user agent and written first into Update.dat; the running
    // program's file name unless set.
    void SetProgramFileName(const QString& name);
    // The Options window: its check-now button is disabled during a check,
    // and a check started while it shows reports in any form.
    void SetOptionsWindow(QWidget* window, QAbstractButton* checkNow);

    void SetFetchTimes(const FetchTimes& times);

    // Starts a check unless one is running or the update window is open.
    void Start(Form form);
    bool Running() const { return running_; }

    // The update window, once a check has offered files.
    UpdateWindow* Window() const { return window_; }

  signals:
    // The check has ended: its answer has been given, the link opened or
    // the update window shown.
    void finished();

  private:
    void OnDigestList(const std::optional<QByteArray>& sums,
                      const std::optional<QByteArray>& signature);
    void OnManifest(const std::optional<QByteArray>& body, HttpFetch::Failure failure);
    void Say(const char* text);
    void End();
    QWidget* MessageParent() const;

    Settings settings_;
    QPointer<QWidget> dialogParent_;
    QPointer<QWidget> optionsWindow_;
    QPointer<QAbstractButton> checkNow_;
    UpdateHooks hooks_;
    QString programFileName_;
    FetchTimes times_;
    QNetworkAccessManager network_;
    QPointer<UpdateWindow> window_;
    QString host_;
    // The verified list of the running check, and its exact bytes.
    std::optional<DigestList> list_;
    QByteArray sums_;
    QByteArray signature_;
    bool running_ = false;
    bool reporting_ = false;
};
