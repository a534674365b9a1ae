#include "media/InputFile.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

#include "media/AvErrorText.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {
namespace {

// Stream information is read with the limits the FFmpeg command-line tools
// use (5 MB; the analysis length is left to FFmpeg, which picks 5 s, or 7 s
// for MPEG streams and 90 s for FLV), so that every fact read from it is the
// one ffprobe shows. The wall-clock deadline bounds the rest.
constexpr int64_t kProbeSize = 5'000'000;

}  // namespace

InputFile::~InputFile() {
    Close();
}

int InputFile::Interrupt(void* opaque) {
    return Clock::now() > static_cast<InputFile*>(opaque)->deadline_ ? 1 : 0;
}

void InputFile::Close() {
    avformat_close_input(&fmt_);
    deadline_ = Clock::time_point::max();
}

bool InputFile::Fail(Step step, const QString& text) {
    Close();
    failedStep_ = step;
    error_ = text;
    return false;
}

bool InputFile::Open(const QString& path) {
    Close();
    error_.clear();
    if (path.isEmpty()) return Fail(Step::Opening, QStringLiteral("No file name"));
    const QByteArray local = QFile::encodeName(path);
    struct stat info;
    if (::stat(local.constData(), &info) != 0)
        return Fail(Step::Opening, AvErrorText(AVERROR(errno)));
    if (!S_ISREG(info.st_mode)) return Fail(Step::Opening, QStringLiteral("Not a regular file"));

    fmt_ = avformat_alloc_context();
    if (!fmt_) return Fail(Step::Opening, AvErrorText(AVERROR(ENOMEM)));
    fmt_->interrupt_callback.callback = &InputFile::Interrupt;
    fmt_->interrupt_callback.opaque = this;
    fmt_->probesize = kProbeSize;
    deadline_ = Clock::now() + std::chrono::milliseconds(kOpenTimeoutMs);

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&fmt_, ("file:" + local).constData(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        fmt_ = nullptr;  // freed by avformat_open_input
        return Fail(Step::Opening,
                    r == AVERROR_EXIT ? QStringLiteral("Opening took too long") : AvErrorText(r));
    }
    const QString tooLong = QStringLiteral("Reading the stream information took too long");
    r = avformat_find_stream_info(fmt_, nullptr);
    if (r < 0) return Fail(Step::ReadingStreams, r == AVERROR_EXIT ? tooLong : AvErrorText(r));
    if (Clock::now() > deadline_) return Fail(Step::ReadingStreams, tooLong);
    deadline_ = Clock::time_point::max();
    return true;
}

}  // namespace media
