/*
 * Builds the desktop set of UpdateHooks, where each hook is a lambda calling Qt directly. Messages
 * and questions are modal plain-text boxes through AskPlain. Links go to QDesktopServices, the
 * helper starts detached through QProcess, and QApplication::quit ends the program.
 */
#include "maintenance/UpdateHooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>

namespace {

// The server's news is text, never markup: no link or picture in it is
// rendered or followed.
int AskPlain(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
             QMessageBox::StandardButtons buttons) {
    // Stack-allocated and modal: exec blocks and returns the standard button chosen.
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // Both uses include OK, so it is the default button and Enter accepts.
    box.setDefaultButton(buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok
                                                           : QMessageBox::NoButton);
    return box.exec();
}

}  // namespace

UpdateHooks UpdateHooks::Desktop() {
    UpdateHooks hooks;
    hooks.message = [](QWidget* parent, const QString& text, const QString& caption) {
        AskPlain(parent, QMessageBox::Information, text, caption, QMessageBox::Ok);
    };
    hooks.question = [](QWidget* parent, const QString& text, const QString& caption) {
        // Anything but OK, including Cancel, counts as a no.
        return AskPlain(parent, QMessageBox::Question, text, caption,
                        QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    hooks.startDetached = [](const QString& program, const QString& workingDir) {
        // Starts with an empty argument list and returns whether QProcess reports a start.
        return QProcess::startDetached(program, {}, workingDir);
    };
    hooks.quit = [] { QApplication::quit(); };
    return hooks;
}
