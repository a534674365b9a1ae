#pragma once
// The small dialogs the output window opens: message boxes, its Yes/No
// questions, the end-of-run report and the folder picker. They go through these hooks so that tests
// answer the questions and record the messages; the defaults are Qt's boxes.

#include <QString>
#include <functional>

#include "conversion/RunController.h"

class QWidget;

struct OutputDialogs {
    // Shows a message and returns without waiting for it to be read. The
    // text is kept as the run wrote it: "\r" starts a new line.
    std::function<void(QWidget* parent, const QString& text, const QString& caption,
                       RunMessageKind kind)>
        message;
    // A warning with Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const QString& text, const QString& caption)> question;
    // Tells the end of a run: its headline and every job's result. Returns
    // without waiting for it to be read.
    std::function<void(QWidget* parent, const RunReport& report)> report;
    // A folder picker opened at `start`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> pickFolder;
};

// Qt's message boxes and folder dialog.
OutputDialogs DefaultOutputDialogs();

// "\r" as the line break a message box shows.
QString MessageBoxText(const QString& text);
