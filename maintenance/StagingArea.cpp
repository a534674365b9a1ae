/*
 * Manages the staging folder through one descriptor kept in fd_. Create rebuilds and opens it;
 * CreateFile and Rename then reach every entry through OpenParent with openat, mkdirat and
 * renameat relative to that descriptor, never by path. Remove closes the descriptor and deletes
 * the tree. Until Create succeeds, fd_ is -1 and both CreateFile and Rename fail.
 */
#include "maintenance/StagingArea.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QStringList>

#include "maintenance/InstallPath.h"

namespace {

constexpr mode_t kPrivateFolder = 0700;
// O_DIRECTORY refuses anything that is not a folder, and O_NOFOLLOW refuses a symbolic link as the
// opened entry.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Called by nftw; with FTW_DEPTH a folder arrives as FTW_DP after its contents. An entry that is
// already gone counts as removed, and -1 stops the walk.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    const int result = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
    return result == 0 || errno == ENOENT ? 0 : -1;
}

}  // namespace

StagingArea::~StagingArea() {
    if (fd_ >= 0) ::close(fd_);
}

bool StagingArea::Create() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    const QByteArray path = QFile::encodeName(path_);
    // mkdir fails when anything is at the path, so something appearing after the removal makes
    // Create fail instead of being reused.
    if (!RemoveTree(path_) || ::mkdir(path.constData(), kPrivateFolder) != 0) return false;
    fd_ = ::open(path.constData(), kFolderFlags);
    struct stat info {};
    // The owner is checked on the opened folder itself, and fchmod sets 0700 exactly, because
    // mkdir's mode is reduced by the umask.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_uid != ::geteuid() ||
        ::fchmod(fd_, kPrivateFolder) != 0) {
        Remove();
        return false;
    }
    return true;
}

int StagingArea::OpenParent(const QString& relative, bool make, QByteArray* name) const {
    // Every part is checked first, so "", "." and ".." from inputs like "a//b" or "/x" are refused
    // before anything is opened.
    QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (!IsPlainFileName(part)) return -1;
    }
    if (fd_ < 0) return -1;
    *name = QFile::encodeName(parts.takeLast());
    // A duplicate lets the loop close each level, including the first, without closing fd_.
    int folder = ::dup(fd_);
    for (const QString& part : parts) {
        // A failed openat in the previous step surfaces here; after the last part, a -1 is
        // returned as it is.
        if (folder < 0) return -1;
        const QByteArray entry = QFile::encodeName(part);
        // An existing folder is accepted, but the openat below still refuses it when it is a link.
        if (make && ::mkdirat(folder, entry.constData(), kPrivateFolder) != 0 && errno != EEXIST) {
            ::close(folder);
            return -1;
        }
        const int next = ::openat(folder, entry.constData(), kFolderFlags);
        ::close(folder);
        folder = next;
    }
    return folder;
}

int StagingArea::CreateFile(const QString& relative) const {
    QByteArray name;
    const int folder = OpenParent(relative, true, &name);
    if (folder < 0) return -1;
    // O_EXCL fails when the name exists in any form, a dangling link included; the file gets mode
    // 0600.
    const int fd = ::openat(folder, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    return fd;
}

bool StagingArea::Rename(const QString& from, const QString& to, int fd) const {
    QByteArray fromName, toName;
    const int fromFolder = OpenParent(from, false, &fromName);
    // The target's folder is made only when the source's folder was reached.
    const int toFolder = fromFolder < 0 ? -1 : OpenParent(to, true, &toName);
    struct stat opened {
    }, named{};
    // The device and inode of the open file must match the entry now named `from`, read without
    // following links, so only the file written through `fd` is renamed.
    const bool same =
        toFolder >= 0 && ::fstat(fd, &opened) == 0 &&
        ::fstatat(fromFolder, fromName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    const bool renamed =
        same && ::renameat(fromFolder, fromName.constData(), toFolder, toName.constData()) == 0;
    if (fromFolder >= 0) ::close(fromFolder);
    if (toFolder >= 0) ::close(toFolder);
    return renamed;
}

void StagingArea::Remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    RemoveTree(path_);
}

bool RemoveTree(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Depth first, links reported as links, never leaving the file system.
    ::nftw(name.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    struct stat info {};
    // True only when lstat reports ENOENT; an entry left behind, or any other error, gives false.
    return ::lstat(name.constData(), &info) != 0 && errno == ENOENT;
}

bool SyncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), kFolderFlags);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
