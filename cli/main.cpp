// tessaly-batch: the headless batch command over the same code as the
// program's job list and conversion.

#include <QGuiApplication>
#include <QTextStream>

#include "cli/ProbeCommand.h"

namespace {

const char kUsage[] =
    "Usage: tessaly-batch probe FILE|FOLDER...\n"
    "\n"
    "probe   Prints, for every input file, one JSON object per line with what the\n"
    "        job list records for it (SourcePath, ShortPath, DurationText, SizeText,\n"
    "        FrameRateText, BitRateText, AudioBitRateText, AudioCodecText,\n"
    "        VideoCodecText, Width, Height, Duration) and an object Info with the\n"
    "        video information fields (Edit1, Edit2, Edit3, edit5 ... edit13).\n"
    "        A refused file prints {\"SourcePath\": ..., \"error\": ...}. A folder\n"
    "        stands for its files (one level; hidden files included, dot-names and\n"
    "        folders skipped, video extensions only).\n"
    "\n"
    "Exit status: 0 when every input was accepted, 1 when any was refused,\n"
    "2 on bad usage.\n";

}  // namespace

int main(int argc, char* argv[]) {
    // Text layers need the font database of a GUI application; the batch
    // command draws off screen, so it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!args.isEmpty() && (args.front() == "--help" || args.front() == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() < 2 || args.front() != "probe") {
        err << kUsage;
        return 2;
    }
    args.removeFirst();
    return RunProbeCommand(args, out);
}
