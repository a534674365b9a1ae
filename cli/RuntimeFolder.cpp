/*
 * Checks XDG_RUNTIME_DIR with stat; if it fails the check, a private QTemporaryDir is made and the
 * variable is pointed at it for the object's lifetime.
 */
#include "cli/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unset variable gives empty bytes and fails. The mode must be exactly 0700.
bool Usable(const QByteArray& folder) {
    struct stat info;
    return !folder.isEmpty() && ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

}  // namespace

RuntimeFolder::RuntimeFolder() {
    if (Usable(qgetenv("XDG_RUNTIME_DIR"))) return;
    // Made with 0700, as a runtime folder must be.
    own_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tessaly-batch-runtime-XXXXXX");
    // If the folder could not be made, the variable is left as it was.
    if (own_->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own_->path()));
}
