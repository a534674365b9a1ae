#include "media/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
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

// A write lock on the whole file, held by this open file (not the process),
// so two tasks of one process exclude each other too. Released when the
// descriptor closes, also when the process is killed.
enum class Lock { Held, Busy, Unsupported };

Lock LockFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Lock::Held;
    return errno == EAGAIN || errno == EACCES ? Lock::Busy : Lock::Unsupported;
}

// Whether `path` still names the file open on `fd`.
bool StillNames(int fd, const QString& path) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(Encoded(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
           S_ISREG(opened.st_mode);
}

// Claims `name` for writing: its temporary file created (or, when a killed
// writer left it, taken over: it is not locked) and locked, and no file
// under `name` itself. Sets *fd and *error (errno) as it goes.
NameTry ClaimName(const QString& name, int* fd, int* error) {
    const QByteArray temporary = Encoded(TemporaryOutputName(name));
    const auto giveUp = [&](NameTry result) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
        return result;
    };
    // A leftover that vanishes while looked at was being renamed or
    // removed: look again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        *fd =
            ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        const bool created = *fd >= 0;
        if (!created) {
            *error = errno;
            if (*error != EEXIST) return NameTry::Failed;
            *fd = ::open(temporary.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (*fd < 0) {
                if (errno == ENOENT) continue;
                return NameTry::Taken;  // not ours to take over (a link, another user's)
            }
        }
        const Lock lock = LockFile(*fd);
        // Without locks only a file made here is known to be free.
        if (lock == Lock::Busy || (lock == Lock::Unsupported && !created))
            return giveUp(NameTry::Taken);
        if (!StillNames(*fd, TemporaryOutputName(name))) {
            giveUp(NameTry::Taken);
            continue;
        }
        struct stat existing;
        if (::lstat(Encoded(name).constData(), &existing) == 0) {
            // The name is taken; what is locked here is ours or a dead
            // writer's leftover.
            ::unlink(temporary.constData());
            return giveUp(NameTry::Taken);
        }
        if (errno != ENOENT) {
            *error = errno;
            return giveUp(NameTry::Failed);
        }
        if (!created && ::ftruncate(*fd, 0) != 0) {
            *error = errno;
            return giveUp(NameTry::Failed);
        }
        return NameTry::Claimed;
    }
    return NameTry::Taken;
}

// Renames without replacing what is there; file systems that cannot (NFS)
// get a hard link and an unlink, which fail the same way.
NameTry RenameNoReplace(const QByteArray& from, const QByteArray& to, int* error) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return NameTry::Claimed;
    *error = errno;
    if (*error == EINVAL || *error == ENOSYS) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return NameTry::Claimed;
        }
        *error = errno;
    }
    return *error == EEXIST ? NameTry::Taken : NameTry::Failed;
}

}  // namespace

OutputFile::~OutputFile() {
    Close();
    if (fd_ >= 0) {
        // Removed while still locked, so no one takes it over meanwhile.
        if (!kept_) ::unlink(Encoded(temporary_).constData());
        ::close(fd_);
    }
}

QString OutputFile::Create(const TOutputOptions& out, const QString& sourcePath) {
    int error = 0;
    QString tried;
    const auto claim = [&](const QString& name) {
        tried = name;
        return ClaimName(name, &fd_, &error);
    };
    nameBase_ = out.NameBase;
    suffix_ = out.FileSuffix;
    source_ = sourcePath;
    if (!out.NameBase.isEmpty()) {
        path_ = ClaimOutputName(out.NameBase, out.FileSuffix, sourcePath, claim);
        if (path_.isEmpty())
            return QStringLiteral("Cannot create the output file \"%1\": %2")
                .arg(tried, ErrnoText(error));
    } else if (const NameTry result = claim(out.OutputFileName); result == NameTry::Claimed) {
        path_ = out.OutputFileName;
    } else {
        return result == NameTry::Taken
                   ? QStringLiteral("The output file \"%1\" exists already").arg(out.OutputFileName)
                   : QStringLiteral("Cannot create the output file \"%1\": %2")
                         .arg(out.OutputFileName, ErrnoText(error));
    }
    temporary_ = TemporaryOutputName(path_);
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
        // Written out before the rename, so that the final name never
        // stands for a file the disk has not got yet.
        if (::fdatasync(fd_) != 0 && e.isEmpty())
            e = QStringLiteral("Cannot write the output file: ") + ErrnoText(errno);
    }
    return e;
}

QString OutputFile::Keep() {
    if (fd_ < 0 || kept_) return {};
    Close();
    kept_ = true;
    int error = 0;
    const QByteArray from = Encoded(temporary_);
    QString name = path_;
    NameTry result = RenameNoReplace(from, Encoded(name), &error);
    // Something not following the rule took the name meanwhile: the next
    // free one, skipping those being written.
    if (result == NameTry::Taken && !nameBase_.isEmpty()) {
        name = ClaimOutputName(nameBase_, suffix_, source_, [&](const QString& next) {
            if (QFileInfo::exists(TemporaryOutputName(next))) return NameTry::Taken;
            return RenameNoReplace(from, Encoded(next), &error);
        });
        result = name.isEmpty() ? NameTry::Failed : NameTry::Claimed;
    }
    ::close(fd_);
    fd_ = -1;
    if (result == NameTry::Claimed) {
        path_ = name;
        return {};
    }
    const QString why = error == EEXIST ? QStringLiteral("it exists already") : ErrnoText(error);
    const QString wanted = path_;
    path_ = temporary_;
    return QStringLiteral("Cannot name the output file \"%1\" (%2); it stays as \"%3\"")
        .arg(wanted, why, temporary_);
}

}  // namespace encoding
