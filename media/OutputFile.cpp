#include "media/OutputFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/AvErrorText.h"
#include "media/OutputName.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

namespace encoding {
namespace {

constexpr int kBufferSize = 64 * 1024;

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int WritePacket(void* opaque, uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info;
        return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace

OutputFile::~OutputFile() {
    Close();
    if (!kept_ && !path_.isEmpty()) QFile::remove(path_);
}

QString OutputFile::Create(const TOutputOptions& out, const QString& sourcePath) {
    int error = 0;
    QString tried;
    const auto create = [&](const QString& name) {
        tried = name;
        fd_ = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     0666);
        if (fd_ >= 0) return NameTry::Claimed;
        error = errno;
        return error == EEXIST ? NameTry::Taken : NameTry::Failed;
    };
    if (!out.NameBase.isEmpty()) {
        path_ = ClaimOutputName(out.NameBase, out.FileSuffix, sourcePath, create);
        if (path_.isEmpty())
            return QStringLiteral("Cannot create the output file \"%1\": %2")
                .arg(tried, ErrnoText(error));
    } else if (create(out.OutputFileName) == NameTry::Claimed) {
        path_ = out.OutputFileName;
    } else {
        return error == EEXIST
                   ? QStringLiteral("The output file \"%1\" exists already").arg(out.OutputFileName)
                   : QStringLiteral("Cannot create the output file \"%1\": %2")
                         .arg(out.OutputFileName, ErrnoText(error));
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer) io_ = avio_alloc_context(buffer, kBufferSize, 1, &fd_, nullptr, WritePacket, Seek);
    if (!io_) {
        av_free(buffer);
        return QStringLiteral("Out of memory");
    }
    return {};
}

QString OutputFile::Close() {
    QString e;
    if (io_) {
        avio_flush(io_);
        if (io_->error < 0)
            e = QStringLiteral("Cannot write the output file: ") + AvErrorText(io_->error);
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && e.isEmpty())
            e = QStringLiteral("Cannot write the output file: ") + ErrnoText(errno);
        fd_ = -1;
    }
    return e;
}

}  // namespace encoding
