/*
 * Runs one update check as a chain of asynchronous fetches. Start fetches the digest list and then
 * its signature, and OnDigestList verifies them and fetches the manifest capped by its signed
 * size. OnManifest checks the manifest's digest, compares versions and asks the user, then opens
 * the link or hands the files to UpdateWindow. Every path ends in End, which clears running_,
 * restores the cursor, re-enables the button and emits finished. list_, sums_ and signature_ carry
 * the verified list between steps.
 */
#include "maintenance/UpdateCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QWidget>

#include <utility>

#include "maintenance/HttpFetch.h"
#include "maintenance/Manifest.h"
#include "maintenance/UpdateSettings.h"
#include "maintenance/UpdateWindow.h"

using namespace update_text;

UpdateCheck::UpdateCheck(Settings settings, QWidget* dialogParent, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      dialogParent_(dialogParent),
      hooks_(UpdateHooks::Desktop()),
      programFileName_(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) {
    HttpFetch::UseSystemProxy(network_);
}

UpdateCheck::~UpdateCheck() {
    // A window without a parent is ours to delete.
    if (window_ && !window_->parent()) delete window_;
}

void UpdateCheck::SetHooks(const UpdateHooks& hooks) {
    hooks_ = hooks;
    // An existing window gets the new hooks too; a window made later receives them when it is
    // created.
    if (window_) window_->SetHooks(hooks_);
}

void UpdateCheck::SetProgramFileName(const QString& name) {
    programFileName_ = name;
    if (window_) window_->SetProgramFileName(name);
}

void UpdateCheck::SetOptionsWindow(QWidget* window, QAbstractButton* checkNow) {
    optionsWindow_ = window;
    checkNow_ = checkNow;
}

void UpdateCheck::SetFetchTimes(const FetchTimes& times) {
    times_ = times;
    if (window_) window_->SetFetchTimes(times_);
}

void UpdateCheck::Start(Form form) {
    // A refused start changes nothing and emits no finished.
    if (running_ || (window_ && window_->isVisible())) return;
    running_ = true;
    // A visible Options window makes even a Quiet check report.
    reporting_ = form == Form::Reporting || (optionsWindow_ && optionsWindow_->isVisible());
    // Pushed once here and popped once in End, so each path below must reach End exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (checkNow_) checkNow_->setEnabled(false);

    // Nothing the server says is used before the signed list is verified.
    host_ = UpdateHost(settings_);
    // Clears the previous check's list so nothing stale is used.
    list_.reset();
    const FetchLimits limits = times_.ForSmallBody(kSmallBodyMax);
    FetchWhole(network_, UpdateFileUrl(host_, QLatin1String(kDigestListName)), programFileName_,
               limits, this, [this, limits](std::optional<QByteArray> sums, HttpFetch::Failure) {
                   if (!sums) {
                       OnDigestList(sums, std::nullopt);
                       return;
                   }
                   FetchWhole(network_, UpdateFileUrl(host_, QLatin1String(kSignatureName)),
                              programFileName_, limits, this,
                              [this, sums](std::optional<QByteArray> signature,
                                           HttpFetch::Failure) { OnDigestList(sums, signature); });
               });
}

void UpdateCheck::OnDigestList(const std::optional<QByteArray>& sums,
                               const std::optional<QByteArray>& signature) {
    // A missing list or signature is a network failure, which only a reporting check mentions.
    if (!sums || !signature) {
        if (reporting_) Say(kNetworkFailure);
        End();
        return;
    }
    list_ = VerifiedDigestList(*sums, *signature, DecodePublicKey(UpdatePublicKey(settings_)),
                               QDateTime::currentDateTimeUtc());
    // A list that fails verification is reported in both forms.
    if (!list_) {
        Say(kServerUnavailable);
        End();
        return;
    }
    // The exact bytes are kept to hand to the update window with the list.
    sums_ = *sums;
    signature_ = *signature;
    // The manifest is taken only up to its signed size.
    const qint64 signedSize = list_->FileSize(QLatin1String(kManifestDigestName));
    FetchLimits limits = times_.ForSmallBody(kSmallBodyMax);
    // Example: a signed size of 1200 makes the fetch expect exactly 1200 bytes; a negative size or
    // one above 64 KiB leaves only the 64 KiB cap.
    if (signedSize >= 0 && signedSize <= kSmallBodyMax) limits.expectedSize = signedSize;
    FetchWhole(network_, UpdateFileUrl(host_, QLatin1String(kManifestDigestName)), programFileName_,
               limits, this, [this](std::optional<QByteArray> body, HttpFetch::Failure failure) {
                   OnManifest(body, failure);
               });
}

void UpdateCheck::OnManifest(const std::optional<QByteArray>& body, HttpFetch::Failure failure) {
    // A manifest of another size than the signed one is not the signed one.
    if (!body && failure != HttpFetch::Failure::Refused) {
        if (reporting_) Say(kNetworkFailure);
        End();
        return;
    }
    // list_ is set here, since OnManifest is reached only after OnDigestList verified the list.
    if (!body || !list_->Lists(QLatin1String(kManifestDigestName),
                               QCryptographicHash::hash(*body, QCryptographicHash::Sha256))) {
        Say(kServerUnavailable);
        End();
        return;
    }
    const Manifest manifest = ParseManifest(*body);
    // An unreadable version parses as 0; equal versions, such as 2.1 against 2.1, also count as no
    // update.
    if (!(manifest.version > ProgramVersion())) {
        if (reporting_) Say(kNoUpdates);
        End();
        return;
    }
    // A manifest without "<download>" ends silently, even when reporting.
    if (!manifest.hasDownload) {
        End();
        return;
    }
    // The user sees where a link leads before agreeing to go there.
    QString news = manifest.message;
    if (manifest.hasLink) news += manifest.link.trimmed();
    if (!settings_.Portable()) {
        // An installation the package manager owns is never changed by the
        // program: the news is told, nothing is downloaded or opened.
        while (!news.isEmpty() && news.back().isSpace()) news.chop(1);
        if (!news.isEmpty()) news += QStringLiteral("\n\n");
        hooks_.message(MessageParent(), news + QLatin1String(kPackagedUpdates),
                       QLatin1String(kTips));
        End();
        return;
    }
    if (!hooks_.question(MessageParent(), news, QLatin1String(kTips))) {
        End();
        return;
    }
    // Problems are checked only after the user agreed, and are then said in both forms.
    if (!ManifestProblem(manifest).isEmpty()) {
        Say(kServerUnavailable);
        End();
        return;
    }
    if (manifest.hasLink) {
        // The check ends, restoring the cursor and button and emitting finished, before the
        // browser is asked to open the link.
        End();
        hooks_.openUrl(QUrl(manifest.link.trimmed(), QUrl::StrictMode));
        return;
    }
    // The window is made once and reused by later checks; the QPointer becomes null if its parent
    // deletes it.
    if (!window_) {
        window_ = new UpdateWindow(settings_, network_, dialogParent_);
        window_->SetHooks(hooks_);
        window_->SetProgramFileName(programFileName_);
        window_->SetFetchTimes(times_);
    }
    window_->Begin({manifest.files, *list_, sums_, signature_});
    End();
}

void UpdateCheck::Say(const char* text) {
    hooks_.message(MessageParent(), QLatin1String(text), QLatin1String(kTips));
}

void UpdateCheck::End() {
    running_ = false;
    QApplication::restoreOverrideCursor();
    if (checkNow_) checkNow_->setEnabled(true);
    emit finished();
}

QWidget* UpdateCheck::MessageParent() const {
    // Over the window the user looks at: a box parented to a hidden window
    // would not be placed over anything.
    if (optionsWindow_ && optionsWindow_->isVisible()) return optionsWindow_;
    // Falls back from the Options window to the active window, then to dialogParent_, which may be
    // null.
    if (QWidget* active = QApplication::activeWindow()) return active;
    return dialogParent_;
}
