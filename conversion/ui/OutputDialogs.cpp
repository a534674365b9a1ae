/*
 * Supplies the default OutputDialogs hooks, built on Qt's dialogs. Messages and the run report are
 * created on the heap, shown application-modal and deleted when closed, so the caller returns at
 * once. The Yes/No question and the folder picker use Qt's static calls, which wait for the
 * answer. Every message text first passes through MessageBoxText.
 */
#include "conversion/ui/OutputDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "conversion/ui/RunReportDialog.h"

namespace {

QMessageBox::Icon IconOf(RunMessageKind kind) {
    switch (kind) {
        case RunMessageKind::Information:
            return QMessageBox::Information;
        case RunMessageKind::Warning:
            return QMessageBox::Warning;
        case RunMessageKind::Plain:
            break;
    }
    // Plain messages, and any kind not listed, show no icon.
    return QMessageBox::NoIcon;
}

void ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                 RunMessageKind kind) {
    // Opened, not executed: the run's events keep arriving while it is read,
    // and the window never waits inside its own event handling.
    auto* box =
        new QMessageBox(IconOf(kind), caption, MessageBoxText(text), QMessageBox::Ok, parent);
    // Nobody keeps the pointer, so the box frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
    // This call waits in a nested loop. No is the default button, so pressing Enter answers No.
    return QMessageBox::warning(parent, caption, MessageBoxText(text),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void ShowReport(QWidget* parent, const RunReport& report) {
    auto* dialog = new RunReportDialog(report, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

QString PickFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

}  // namespace

OutputDialogs DefaultOutputDialogs() {
    return {ShowMessage, AskYesNo, ShowReport, PickFolder};
}

QString MessageBoxText(const QString& text) {
    QString shown = text;
    // "\r\n" is replaced first; otherwise its "\r" would become a second break. "a\r\nb" becomes
    // "a\nb", and "a\rb" becomes "a\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}
