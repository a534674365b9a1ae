/*
 * Renders one frame with a template's watermark. RunRenderCommand parses the arguments into a
 * RenderRequest and refuses an OUT that is the same file as INPUT. It then loads the template
 * before reading any input, reads one frame, draws layers and effects into it in place through the
 * encoder's frame pass, and saves it through SaveFrame. The request's format points into
 * kOutputFormats, so the writer name and quality travel with it. Each stage reports failure as
 * text in a QString out-parameter; RunRenderCommand prints it with the command's prefix and
 * returns that stage's exit status.
 */
#include "cli/RenderCommand.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <optional>

#include "cli/BatchOldFilm.h"
#include "cli/BatchTemplate.h"
#include "cli/Command.h"
#include "effects/FramePass.h"
#include "effects/OldFilm.h"
#include "media/Decoder.h"
#include "media/UprightFrame.h"

namespace {

// Pairs an output suffix with the Qt image writer name and the quality handed to QImage::save.
struct OutputFormat {
    const char* suffix;
    const char* writerFormat;
    int quality;  // -1: the writer's default
};

// Searched in order by lower-cased suffix; both jpg and jpeg select the JPEG writer at quality
// 100.
constexpr OutputFormat kOutputFormats[] = {
    {"png", "PNG", -1},
    {"bmp", "BMP", -1},
    {"jpg", "JPEG", 100},
    {"jpeg", "JPEG", 100},
};

// Inputs with these suffixes are first offered to the picture readers; a
// file they cannot read goes to the video decoder like any other.
constexpr const char* kPictureSuffixes[] = {"png", "bmp", "jpg",  "jpeg",
                                            "gif", "tif", "tiff", "webp"};

// Beyond this a time in microseconds would not fit 64 bits; every video
// and every keyframe is long over by then.
constexpr double kLatestSeconds = 9.0e12;

// What the arguments ask for. `format` stays null until ParseArguments has checked OUT's suffix,
// and a request it returns has it set.
struct RenderRequest {
    QString templatePath;
    int64_t at = 0;  // microseconds
    QString input;
    QString output;
    const OutputFormat* format = nullptr;
};

// QFileInfo::suffix takes the text after the last dot, so "a.tar.PNG" gives "png" and picks PNG. A
// name with no dot gives an empty suffix, matches no entry and yields null.
const OutputFormat* OutputFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const OutputFormat& format : kOutputFormats)
        if (suffix == QLatin1String(format.suffix)) return &format;
    return nullptr;
}

// Same suffix rule as OutputFormatOf; a match only means the picture readers are tried first.
bool HasPictureSuffix(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* picture : kPictureSuffixes)
        if (suffix == QLatin1String(picture)) return true;
    return false;
}

// Seconds as given on the command line ("2", "1.5"), in microseconds.
std::optional<int64_t> ParseSeconds(const QString& text) {
    // Read in the C locale, so the decimal point is '.' whatever the user's locale is.
    bool ok = false;
    const double seconds = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    // The cap is applied before scaling, so llround gets at most 9e18, inside int64_t. For
    // example, "1.5" gives 1.5 * 1e6 = 1500000. Negative values, NaN and infinity were refused
    // above.
    return std::llround(std::min(seconds, kLatestSeconds) * 1e6);
}

// One pass over args. Every word not starting with '-', a lone "-", and every word after "--" is
// INPUT, and a second INPUT is refused. A repeated option keeps its last value. Precondition: *why
// is empty on entry, because the final check tests it to decide whether a required part is
// missing.
std::optional<RenderRequest> ParseArguments(const QStringList& args, QString* why) {
    RenderRequest request;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || !arg.startsWith('-') || arg == QLatin1String("-")) {
            if (!request.input.isEmpty()) {
                *why = QStringLiteral("one INPUT only (%1 and %2 given)").arg(request.input, arg);
                return std::nullopt;
            }
            request.input = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only double-dash names split at '='. "--at=2" gives equals 4, name "--at", value "2".
        // "-o=x.png" gives equals -1, so the whole word is the name and is refused as unknown.
        const qsizetype equals = arg.startsWith(QLatin1String("--")) ? arg.indexOf('=') : -1;
        const QString name = equals > 0 ? arg.left(equals) : arg;
        if (name != QLatin1String("--watermark") && name != QLatin1String("--at") &&
            name != QLatin1String("-o")) {
            *why = QStringLiteral("unknown option ") + name;
            return std::nullopt;
        }
        QString value;
        if (equals > 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // Takes the next argument even if it starts with '-', so "-o -x.png" sets OUT to
            // "-x.png".
            value = args[++i];
        } else {
            *why = arg + QStringLiteral(" needs a value");
            return std::nullopt;
        }
        if (name == QLatin1String("--watermark")) {
            request.templatePath = value;
        } else if (name == QLatin1String("--at")) {
            const std::optional<int64_t> at = ParseSeconds(value);
            if (!at) {
                *why = QStringLiteral("--at wants seconds from 0 up, such as 1.5 (not \"%1\")")
                           .arg(value);
                return std::nullopt;
            }
            request.at = *at;
        } else {
            request.output = value;
        }
    }
    // Checked in this order, and only the first missing part is reported.
    if (request.templatePath.isEmpty())
        *why = QStringLiteral("--watermark FILE is missing");
    else if (request.input.isEmpty())
        *why = QStringLiteral("INPUT is missing");
    else if (request.output.isEmpty())
        *why = QStringLiteral("-o OUT is missing");
    if (!why->isEmpty()) return std::nullopt;
    // The suffix is checked only once all three parts are present.
    request.format = OutputFormatOf(request.output);
    if (!request.format) {
        *why = QStringLiteral("OUT must end in .png, .bmp, .jpg or .jpeg: ") + request.output;
        return std::nullopt;
    }
    return request;
}

// Canonical paths catch a link to INPUT or another spelling of it. When either file does not exist
// yet the result is false, so a new OUT always passes.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

// `time` is in microseconds; it is the time the frame pass draws the watermark at.
struct InputFrame {
    QImage picture;  // QImage::Format_RGB32, upright
    int64_t time = 0;
};

// The picture shown at `at`, turned upright, with its presentation time,
// which is the time a conversion draws the watermark at.
std::optional<InputFrame> ReadVideoFrame(const QString& path, int64_t at, QString* error) {
    // Open, Seek and CopyFrame run in that order on one local decoder. The returned time is the
    // decoder's FrameTime, not `at`.
    Decoder decoder;
    if (!decoder.Open(path)) {
        *error = decoder.ErrorText();
        return std::nullopt;
    }
    if (!decoder.Seek(at)) {
        *error = path + QStringLiteral(": no picture could be decoded");
        return std::nullopt;
    }
    const QImage decoded = decoder.CopyFrame();
    // Applies the stream's rotation. A null result counts as a conversion failure.
    const QImage upright = UprightFrame(decoded, decoder.Video().rotation);
    if (upright.isNull()) {
        *error = path + QStringLiteral(": the picture could not be converted");
        return std::nullopt;
    }
    return InputFrame{upright, decoder.FrameTime()};
}

// A picture file is one frame at time `at`; anything the picture readers
// do not recognise goes to the decoder.
std::optional<InputFrame> ReadInput(const QString& path, int64_t at, QString* error) {
    // If the reader cannot recognise the content, the file falls through to the decoder. If it
    // recognises the content but read() fails, the error is final and the decoder is not tried.
    if (HasPictureSuffix(path)) {
        QImageReader reader(path);
        if (reader.canRead()) {
            const QImage picture = reader.read();
            if (picture.isNull()) {
                *error = path + QStringLiteral(": ") + reader.errorString();
                return std::nullopt;
            }
            // Converted to RGB32, the format a decoded video frame arrives in, so the frame pass
            // gets one format either way.
            return InputFrame{picture.convertToFormat(QImage::Format_RGB32), at};
        }
    }
    return ReadVideoFrame(path, at, error);
}

// Encoded in memory, then written beside the destination and renamed into
// place, so a failed write leaves no half-written file and an older file of
// that name untouched. (Encoding straight into the file would also leave the
// picture writers to deal with a full disk half-way, which Qt's PNG writer
// does by leaking its row buffer.)
bool SaveFrame(const QImage& frame, const QString& path, const OutputFormat& format,
               QString* error) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) ||
        !frame.save(&buffer, format.writerFormat, format.quality)) {
        *error = QStringLiteral("the picture could not be encoded as ") + format.writerFormat;
        return false;
    }
    // QSaveFile writes a temporary file beside `path` and renames it into place only on commit.
    QSaveFile file(path);
    // A short write counts as a failure like an open error.
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size()) {
        *error = file.errorString();
        // The temporary file is discarded and never committed.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

// The template is loaded before the input is read, so a refused template returns 2 without any
// decoding.
int RunRenderCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString why;
    const std::optional<RenderRequest> request = ParseArguments(args, &why);
    if (!request) {
        err << "tessaly-batch render: " << why << '\n';
        return kBadUsage;
    }
    if (SameFile(request->input, request->output)) {
        err << "tessaly-batch render: OUT would overwrite INPUT: " << request->output << '\n';
        return kBadUsage;
    }

    QString error;
    std::optional<LoadedTemplate> watermark = LoadBatchTemplate(request->templatePath, &error);
    if (!watermark) {
        // LoadBatchTemplate's error can span several lines; each gets the prefix.
        for (const QString& line : error.split(QLatin1Char('\n')))
            err << "tessaly-batch render: " << line << '\n';
        return 2;
    }

    SetMediaLibraryMessages(false);
    std::optional<InputFrame> frame = ReadInput(request->input, request->at, &error);
    if (!frame) {
        err << "tessaly-batch render: cannot read " << error << '\n';
        return 1;
    }

    // The hook is installed and the film prepared for the frame's width before the pass runs.
    // effects.settings points into `watermark`, which lives until the function returns.
    OldFilm film;
    EffectContext effects;
    effects.settings = &watermark->effects;
    InstallOldFilmHook(effects, film);
    PrepareOldFilm(film, watermark->effects.OldFilm, frame->picture.width(), "render", err);
    RunFramePass(frame->picture, frame->time, watermark->layers, effects, FramePassPath::Encoder);

    if (!SaveFrame(frame->picture, request->output, *request->format, &error)) {
        err << "tessaly-batch render: cannot write " << request->output << ": " << error << '\n';
        return 1;
    }
    // OUT is printed only after the commit has succeeded.
    out << request->output << '\n';
    return 0;
}
