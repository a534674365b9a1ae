// tessaly-batch: the headless batch command over the same code as the
// program's job list and conversion.

#include <QGuiApplication>
#include <QTextStream>

#include "cli/Command.h"
#include "cli/ConvertCommand.h"
#include "cli/ProbeCommand.h"
#include "cli/RawArguments.h"
#include "cli/RenderCommand.h"
#include "cli/RuntimeFolder.h"
#include "media/Encoder.h"
#include "settings/ProgramVersion.h"

namespace {

// Laid out for help2man, which makes the manual page from it: "Usage:" and
// "or:" lines, sections ending in ':', each item's text indented to one
// column.
const char kUsage[] =
    "Usage: tessaly-batch probe FILE|FOLDER...\n"
    "  or:  tessaly-batch render --watermark FILE [--at SECONDS] INPUT -o OUT.png|.bmp|.jpg\n"
    "  or:  tessaly-batch convert [options] INPUT...\n"
    "  or:  tessaly-batch --version | --help | -h\n"
    "\n"
    "An option's value is the next argument or follows an equals sign, as in\n"
    "--to=DIR; after -- every argument is an INPUT.\n"
    "\n"
    "Commands:\n"
    "  probe     Prints, for every input file, one JSON object per line with what\n"
    "            the job list records for it (SourcePath, ShortPath, DurationText,\n"
    "            SizeText, FrameRateText, BitRateText, AudioBitRateText,\n"
    "            AudioCodecText, VideoCodecText, Width, Height, Duration) and an\n"
    "            object Info with the video information window's fields (FileName,\n"
    "            Duration, BitRate, FileSize, Created, VideoCodec, FrameSize,\n"
    "            FrameRate, AudioCodec, AudioBitRate, SampleRate, Channels; the last\n"
    "            four empty without sound). A refused file prints\n"
    "            {\"SourcePath\": ..., \"error\": ...}. A folder stands for its files\n"
    "            (one level; hidden files included, dot-names and folders skipped,\n"
    "            video extensions only).\n"
    "            Exit status: 0 when every input was accepted, 1 when any was\n"
    "            refused, 2 on bad usage.\n"
    "  render    Draws the watermark template FILE (layers and effects) into one\n"
    "            frame and saves it as OUT (.png, .bmp, or .jpg/.jpeg at quality\n"
    "            100); prints OUT. A video INPUT gives the picture shown at SECONDS\n"
    "            (default 0; decimals allowed; past the end, the last picture),\n"
    "            turned upright as a conversion turns it, with the watermark at that\n"
    "            picture's time. A picture INPUT (png, bmp, jpg, gif, tif, webp) is\n"
    "            one frame at SECONDS. OUT is replaced only once it is completely\n"
    "            written; INPUT never. A template naming a picture that cannot be\n"
    "            read is refused (here and in convert), as is a template path that\n"
    "            is not a regular file.\n"
    "            Exit status: 0 when saved, 1 when INPUT cannot be read or OUT\n"
    "            cannot be written, 2 on bad usage or a refused template.\n"
    "  convert   Converts every INPUT (files, or folders by the Add Folder rules)\n"
    "            with the watermark burnt in; prints each finished output file.\n"
    "            Output names: <name>_(new)<suffix>, then _(new_1) ...; each file is\n"
    "            claimed when its conversion starts, under the first name no file\n"
    "            has, and written as the hidden .NAME.tessaly-part beside it,\n"
    "            renamed to NAME when the conversion ends (also when stopped);\n"
    "            nothing is overwritten, also by runs side by side. A file named\n"
    "            twice is skipped. An input that ends more than a second (and a\n"
    "            tenth) before its stated duration fails; its file keeps what was\n"
    "            converted.\n"
    "            Progress on the error stream; Ctrl-C, SIGTERM and SIGHUP stop\n"
    "            cleanly (the file being written keeps what was converted). Ends\n"
    "            with \"N converted, M failed\" (\", K skipped\" when any was). A\n"
    "            folder with no video file counts as failed; a share with no inputs\n"
    "            says so.\n"
    "            Exit status: 0 all converted (or none in this share), 1 any failed\n"
    "            or stopped (or a report line could not be written), 2 on bad\n"
    "            usage, a refused template, a missing output folder or an unusable\n"
    "            report.\n"
    "\n"
    "Options of convert, each an item of the output window (defaults: its initial\n"
    "choices):\n"
    "  --watermark FILE      template (*.tessaly.json); default none\n"
    "  --format F            AVI|MPG|MP4|WMV|MKV|MOV|RM|3GP|FLV|SWF|VCD|DVD (AVI)\n"
    "  --resolution WxH|keep  (keep)\n"
    "  --video-bitrate KBPS|keep  (keep)\n"
    "  --video-encoder Auto|DivX|XviD|H264|MPEG4  (Auto)\n"
    "  --frame-rate keep|10|12|15|23.97|25|29.97|30  (29.97)\n"
    "  --aspect Auto|4:3|16:9|37:20|47:20  (Auto)\n"
    "  --channels keep|mono|stereo|5.1  (stereo)\n"
    "  --sample-rate keep|8000|11025|22050|44100|48000  (48000)\n"
    "  --audio-bitrate KBPS|keep  (128)\n"
    "  --volume keep|0..255  (keep; 256 = unchanged)\n"
    "  --audio-encoder Auto|AAC|AC3|FLAC|MP3  (Auto)\n"
    "  --to DIR              destination (the OutputDIR setting)\n"
    "  --beside-source       each output beside its source\n"
    "  --priority Idle|Lowest|Lower|Normal|Higher|Highest  (Normal)\n"
    "  --jobs N              files converted at once, 1..64 (1)\n"
    "  --shard K/N           convert only share K (0 <= K < N) of the inputs:\n"
    "                        those whose path relative to the folder given (or\n"
    "                        the argument itself) hashes to K (SHA-256, first 8\n"
    "                        bytes big-endian, modulo N)\n"
    "  --report FILE.jsonl   append one JSON line per input as it ends: input,\n"
    "                        output, status (converted|failed|stopped|skipped),\n"
    "                        seconds, error\n"
    "  --resume FILE.jsonl   skip the inputs a report lists as converted whose\n"
    "                        output still exists (a missing FILE lists none)\n";

// Probe with no inputs counts as bad usage, so main prints the usage text. The error stream is
// unused.
int Probe(const QStringList& args, QTextStream& out, QTextStream&) {
    if (args.isEmpty()) return kBadUsage;
    return RunProbeCommand(args, out);
}

// A subcommand is chosen when its name equals the first argument exactly.
struct Command {
    const char* name;
    CommandFunction run;
};

constexpr Command kCommands[] = {
    {"probe", Probe},
    {"render", RunRenderCommand},
    {"convert", RunConvertCommand},
};

}  // namespace

// Exit statuses come from the subcommand. Help and version return 0. An empty command line, an
// unknown command, or a command that returns kBadUsage prints the usage on the error stream and
// returns 2.
int main(int argc, char* argv[]) {
    LimitResidentMemory();
    // Text layers need the font database of a GUI application; the batch
    // command draws off screen, so it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before QGuiApplication, so the variable is already set when Qt starts reading it. It
    // is destroyed after the application, in reverse order of construction.
    const RuntimeFolder runtime;  // outlives the application
    QGuiApplication app(argc, argv);
    // Qt's own reading of argv loses the names that are not UTF-8.
    QStringList args = DecodeArguments(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only the first argument is checked, so "convert --help" goes to convert as one of its
    // arguments.
    if (!args.isEmpty() && (args.front() == "--help" || args.front() == "-h")) {
        out << kUsage;
        return 0;
    }
    if (!args.isEmpty() && args.front() == "--version") {
        out << "tessaly-batch " << kProgramVersion << '\n';
        return 0;
    }
    for (const Command& command : kCommands) {
        if (args.isEmpty() || args.front() != QLatin1String(command.name)) continue;
        // The command gets the arguments after its name. A status other than kBadUsage is returned
        // as is.
        const int status = command.run(args.mid(1), out, err);
        if (status != kBadUsage) return status;
        // Names are distinct, so nothing further could match; the usage text follows.
        break;
    }
    err << kUsage;
    return 2;
}
