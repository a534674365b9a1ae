#include "maintenance/UpdateHooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>

UpdateHooks UpdateHooks::Desktop() {
    UpdateHooks hooks;
    hooks.message = [](QWidget* parent, const QString& text, const QString& caption) {
        QMessageBox::information(parent, caption, text);
    };
    hooks.question = [](QWidget* parent, const QString& text, const QString& caption) {
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    hooks.startDetached = [](const QString& program, const QString& workingDir) {
        return QProcess::startDetached(program, {}, workingDir);
    };
    hooks.quit = [] { QApplication::quit(); };
    return hooks;
}
