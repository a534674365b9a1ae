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

const char kUsage[] =
    "Usage: tessaly-batch probe FILE|FOLDER...\n"
    "       tessaly-batch render --watermark FILE [--at SECONDS] INPUT -o OUT.png|.bmp|.jpg\n"
    "       tessaly-batch convert [options] INPUT...\n"
    "       tessaly-batch --version | --help\n"
    "\n"
    "probe   Prints, for every input file, one JSON object per line with what the\n"
    "        job list records for it (SourcePath, ShortPath, DurationText, SizeText,\n"
    "        FrameRateText, BitRateText, AudioBitRateText, AudioCodecText,\n"
    "        VideoCodecText, Width, Height, Duration) and an object Info with the\n"
    "        video information window's fields (FileName, Duration, BitRate,\n"
    "        FileSize, Created, VideoCodec, FrameSize, FrameRate, AudioCodec,\n"
    "        AudioBitRate, SampleRate, Channels; the last four empty without sound).\n"
    "        A refused file prints {\"SourcePath\": ..., \"error\": ...}. A folder\n"
    "        stands for its files (one level; hidden files included, dot-names and\n"
    "        folders skipped, video extensions only).\n"
    "        Exit status: 0 when every input was accepted, 1 when any was refused,\n"
    "        2 on bad usage.\n"
    "\n"
    "render  Draws the watermark template FILE (layers and effects) into one frame\n"
    "        and saves it as OUT (.png, .bmp, or .jpg/.jpeg at quality 100); prints\n"
    "        OUT. A video INPUT gives the picture shown at SECONDS (default 0;\n"
    "        decimals allowed; past the end, the last picture), turned upright as a\n"
    "        conversion turns it, with the watermark at that picture's time. A\n"
    "        picture INPUT (png, bmp, jpg, gif, tif, webp) is one frame at SECONDS.\n"
    "        OUT is replaced only once it is completely written; INPUT never.\n"
    "        A template naming a picture that cannot be read is refused (here and\n"
    "        in convert), as is a template path that is not a regular file.\n"
    "        Exit status: 0 when saved, 1 when INPUT cannot be read or OUT cannot\n"
    "        be written, 2 on bad usage or a refused template.\n"
    "\n"
    "convert Converts every INPUT (files, or folders by the Add Folder rules) with\n"
    "        the watermark burnt in; prints each finished output file. Options, each\n"
    "        an item of the output window (defaults: its initial choices):\n"
    "          --watermark FILE      template (*.tessaly.json); default none\n"
    "          --format F            AVI|MPG|MP4|WMV|MKV|MOV|RM|3GP|FLV|SWF|VCD|DVD (AVI)\n"
    "          --resolution WxH|keep (keep)    --video-bitrate KBPS|keep (keep)\n"
    "          --video-encoder Auto|DivX|XviD|H264|MPEG4 (Auto)\n"
    "          --frame-rate keep|10|12|15|23.97|25|29.97|30 (29.97)\n"
    "          --aspect Auto|4:3|16:9|37:20|47:20 (Auto)\n"
    "          --channels keep|mono|stereo|5.1 (stereo)\n"
    "          --sample-rate keep|8000|11025|22050|44100|48000 (48000)\n"
    "          --audio-bitrate KBPS|keep (128)  --volume keep|0..255 (keep; 256 = unchanged)\n"
    "          --audio-encoder Auto|AAC|AC3|FLAC|MP3 (Auto)\n"
    "          --to DIR | --beside-source       destination (the OutputDIR setting)\n"
    "          --priority Idle|Lowest|Lower|Normal|Higher|Highest (Normal)\n"
    "          --jobs N              files converted at once (1)\n"
    "          --shard K/N           convert only share K (0 <= K < N) of the inputs:\n"
    "                                those whose path relative to the folder given\n"
    "                                (or the argument itself) hashes to K (SHA-256,\n"
    "                                first 8 bytes big-endian, modulo N)\n"
    "          --report FILE.jsonl   append one JSON line per input as it ends:\n"
    "                                input, output, status (converted|failed|\n"
    "                                stopped|skipped), seconds, error\n"
    "          --resume FILE.jsonl   skip the inputs a report lists as converted\n"
    "                                whose output still exists (a missing FILE\n"
    "                                lists none)\n"
    "        Output names: <name>_(new)<suffix>, then _(new_1) ...; each file is\n"
    "        claimed when its conversion starts, under the first name no file has,\n"
    "        and written as the hidden .NAME.tessaly-part beside it, renamed to NAME\n"
    "        when the conversion ends (also when stopped); nothing is overwritten,\n"
    "        also by runs side by side. A file named twice is skipped. An input\n"
    "        that ends more than a second (and a tenth) before its stated\n"
    "        duration fails; its file keeps what was converted.\n"
    "        Progress on the error stream; Ctrl-C, SIGTERM and SIGHUP stop cleanly\n"
    "        (the file being written keeps what was converted). Ends with\n"
    "        \"N converted, M failed\" (\", K skipped\" when any was). A folder with\n"
    "        no video file counts as failed; a share with no inputs says so.\n"
    "        Exit status: 0 all converted (or none in this share), 1 any failed\n"
    "        or stopped (or a report line could not be written), 2 on bad usage,\n"
    "        a refused template, a missing output folder or an unusable report.\n";

int Probe(const QStringList& args, QTextStream& out, QTextStream&) {
    if (args.isEmpty()) return kBadUsage;
    return RunProbeCommand(args, out);
}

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

int main(int argc, char* argv[]) {
    LimitHeapArenas();
    // Text layers need the font database of a GUI application; the batch
    // command draws off screen, so it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const RuntimeFolder runtime;  // outlives the application
    QGuiApplication app(argc, argv);
    // Qt's own reading of argv loses the names that are not UTF-8.
    QStringList args = DecodeArguments(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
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
        const int status = command.run(args.mid(1), out, err);
        if (status != kBadUsage) return status;
        break;
    }
    err << kUsage;
    return 2;
}
