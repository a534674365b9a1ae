#pragma once

// The program's command line: `tessaly [--help] [--version] [FILE...]`.
// Help and version are answered before any window system is needed, so they
// work without a display. The files are videos for the job list, folders of
// videos, and watermark templates to open.

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action {
        Run,      // start the program with `paths`
        Help,     // print `text` and end successfully
        Version,  // the same
        Fail,     // print `text` on the error stream and end with status 2
    };
    Action action = Action::Run;
    QString text;
    QStringList paths;  // as given, relative ones still relative
};

// `arguments` holds the program's name first, as QCoreApplication::arguments.
CommandLine ParseCommandLine(const QStringList& arguments);

// The arguments of main() before there is an application object.
QStringList ArgumentsOf(int argc, const char* const* argv);

// Each path made absolute against `workingFolder` (relative ones) and cleaned
// of "." and ".." steps, as the file dialogs hand them over; empty ones are
// left out (they name nothing).
QStringList AbsolutePaths(const QString& workingFolder, const QStringList& paths);
