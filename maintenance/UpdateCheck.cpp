#include "maintenance/UpdateCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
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

void UpdateCheck::Start(Form form) {
    if (running_ || (window_ && window_->isVisible())) return;
    running_ = true;
    reporting_ = form == Form::Reporting || (optionsWindow_ && optionsWindow_->isVisible());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (checkNow_) checkNow_->setEnabled(false);

    host_ = UpdateHost(settings_);
    FetchWhole(network_, UpdateFileUrl(host_, QStringLiteral("up.txt")), programFileName_, this,
               [this](std::optional<QByteArray> body) { OnManifest(body); });
}

void UpdateCheck::OnManifest(const std::optional<QByteArray>& body) {
    if (!body) {
        if (reporting_) Say(kNetworkFailure);
        End();
        return;
    }
    const Manifest manifest = ParseManifest(*body);
    if (!(manifest.version > ProgramVersion())) {
        if (reporting_) Say(kNoUpdates);
        End();
        return;
    }
    if (!manifest.hasDownload) {
        End();
        return;
    }
    if (!hooks_.question(MessageParent(), manifest.message, QLatin1String(kTips))) {
        End();
        return;
    }
    if (!ManifestProblem(manifest).isEmpty()) {
        Say(kServerUnavailable);
        End();
        return;
    }
    if (manifest.hasLink) {
        End();
        hooks_.openUrl(QUrl(manifest.link.trimmed(), QUrl::StrictMode));
        return;
    }
    if (!window_) {
        window_ = new UpdateWindow(settings_, network_, dialogParent_);
        window_->SetHooks(hooks_);
        window_->SetProgramFileName(programFileName_);
    }
    window_->Begin({manifest.files, *body, host_});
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
    if (QWidget* active = QApplication::activeWindow()) return active;
    return dialogParent_;
}
