#include "media/OutputName.h"

#include <QDir>
#include <QFileInfo>

QString NormalisedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ClaimOutputName(const QString& base, const QString& suffix, const QString& sourcePath,
                        const std::function<NameTry(const QString&)>& tryName) {
    const QString source = NormalisedPath(sourcePath);
    for (int n = 0;; ++n) {
        const QString name =
            base + (n == 0 ? QStringLiteral("_(new)") : QStringLiteral("_(new_%1)").arg(n)) +
            suffix;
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
