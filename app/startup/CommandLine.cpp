/*
 * Turns the program's arguments into a CommandLine value without an application object. Help and
 * version produce fixed text, and a parse error produces an error text. Otherwise the positional
 * paths are kept as given, for AbsolutePaths to resolve against a working folder later.
 */
#include "app/startup/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include "settings/ProgramVersion.h"

namespace {

// Written out rather than generated: the parser names the program
// "<executable_name>" while there is no application object, and the manual
// page is made from this text.
constexpr const char* kHelp =
    "Usage: tessaly [OPTION]... [FILE]...\n"
    "Burn a watermark of text, pictures and shapes into every frame of a batch of videos.\n"
    "\n"
    "Each FILE is opened as the File menu would open it: a video goes onto the job list\n"
    "(Add Files), a folder's videos go onto it (Add Folder, one level), and a watermark\n"
    "template (*.tessaly.json) is opened (Open Watermark...). Files that cannot be added are\n"
    "listed in a message, as after Add Files. When Tessaly is already running, the files\n"
    "are handed to it and its window comes to the front.\n"
    "\n"
    "Options:\n"
    "  -h, --help     display this help and exit\n"
    "  -v, --version  output version information and exit\n"
    "\n"
    "Converting without a window: see tessaly-batch(1).\n";

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Compacted mode makes "-hv" mean "-h -v" rather than one long option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOptions({help, version});

    CommandLine line;
    const bool parsed = parser.parse(arguments);
    // Help is tested before version and before the parse result, so "-hv" prints help, and a set
    // help or version option wins over an error.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = QLatin1String(kHelp);
    } else if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("tessaly %1\n").arg(QLatin1String(kProgramVersion));
    } else if (!parsed) {
        line.action = CommandLine::Action::Fail;
        line.text = QStringLiteral("tessaly: %1\nTry 'tessaly --help' for more information.\n")
                        .arg(parser.errorText());
    } else {
        // positionalArguments leaves out the program name, which parse takes as the first
        // argument.
        line.paths = parser.positionalArguments();
    }
    return line;
}

QStringList ArgumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    // decodeName applies the local file-name encoding, so names that are not ASCII come through as
    // the system passed them.
    for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
    return arguments;
}

QStringList AbsolutePaths(const QString& workingFolder, const QStringList& paths) {
    const QDir folder(workingFolder);
    QStringList absolute;
    for (const QString& path : paths)
        if (!path.isEmpty()) absolute << QDir::cleanPath(folder.absoluteFilePath(path));
    return absolute;
}
