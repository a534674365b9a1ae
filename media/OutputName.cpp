/*
 * Builds output names from a base, a numbered ending and a suffix, shortening the base so its
 * hidden temporary name fits. The caller's tryName decides whether each name is taken. The source
 * file's own path is skipped.
 */
#include "media/OutputName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The longest file name, in bytes, that Linux file systems take.
constexpr qsizetype kNameMax = 255;

// `base` shortened by whole characters until base + ending, written under
// its temporary name, is a file name short enough to create.
QString FittingBase(const QString& base, const QString& ending) {
    // With no slash, nameStart is 0. Only the last path component is measured and shortened; the
    // folder part is never cut.
    const qsizetype nameStart = base.lastIndexOf(QLatin1Char('/')) + 1;
    QString fitted = base;
    const auto tooLong = [&] {
        const QString temporary = encoding::TemporaryOutputName(fitted + ending);
        return QFile::encodeName(temporary.mid(nameStart)).size() > kNameMax;
    };
    // A surrogate pair is chopped as a whole so no character is split. If even an empty name is
    // too long, only the folder part is left.
    while (fitted.size() > nameStart && tooLong()) {
        const qsizetype n = fitted.size();
        const bool pair =
            n - 2 >= nameStart && fitted[n - 1].isLowSurrogate() && fitted[n - 2].isHighSurrogate();
        fitted.chop(pair ? 2 : 1);
    }
    return fitted;
}

}  // namespace

namespace encoding {

QString TemporaryOutputName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/v/a.mp4" becomes "/v/.a.mp4.tessaly-part". With no slash, slash is -1 and the folder part
    // is empty.
    return path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) +
           QStringLiteral(".tessaly-part");
}

}  // namespace encoding

QString NormalisedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ClaimOutputName(const QString& base, const QString& suffix, const QString& sourcePath,
                        const std::function<NameTry(const QString&)>& tryName) {
    const QString source = NormalisedPath(sourcePath);
    // The loop has no bound; it ends only when tryName returns Claimed or Failed.
    for (int n = 0;; ++n) {
        const QString ending =
            (n == 0 ? QStringLiteral("_(new)") : QStringLiteral("_(new_%1)").arg(n)) + suffix;
        const QString name = FittingBase(base, ending) + ending;
        // Skips to the next number without offering the name.
        if (NormalisedPath(name) == source) continue;
        switch (tryName(name)) {
            case NameTry::Claimed:
                return name;
            case NameTry::Failed:
                return {};
            case NameTry::Taken:
                break;
        }
    }
}
