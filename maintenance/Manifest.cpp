#include "maintenance/Manifest.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace {

constexpr QLatin1String kDownloadTag("<download>");
constexpr QLatin1String kLinkTag("<link>");
constexpr QLatin1String kEndLine("<end>");

}  // namespace

double ParseVersion(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

bool IsWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

Manifest ParseManifest(const QByteArray& bytes) {
    Manifest manifest;
    const QString text = QString::fromUtf8(bytes);

    const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
    manifest.version = ParseVersion(firstEnd < 0 ? text : text.left(firstEnd));
    const QString rest = firstEnd < 0 ? QString() : text.mid(firstEnd + 1);

    const qsizetype tag = rest.indexOf(kDownloadTag);
    if (tag < 0) return manifest;
    manifest.hasDownload = true;

    // The link runs from after "<link>" to the message's second-to-last
    // character; the last one (normally the line feed before "<download>")
    // stays with the message.
    QString message = rest.left(tag);
    const qsizetype link = message.indexOf(kLinkTag);
    if (link >= 0) {
        const qsizetype from = link + kLinkTag.size();
        manifest.hasLink = true;
        manifest.link = message.mid(from, std::max<qsizetype>(0, message.size() - 1 - from));
        message = message.left(link) + message.right(1);
    }
    manifest.message = message;

    // The first address follows the tag on its own line.
    // A line feed ends a line; it does not start an empty one after it.
    QStringList lines = rest.mid(tag + kDownloadTag.size()).split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    for (qsizetype i = 0; i + 1 < lines.size() && lines[i] != kEndLine; i += 2) {
        manifest.files.append({lines[i], lines[i + 1]});
    }
    return manifest;
}

QString ManifestProblem(const Manifest& manifest) {
    if (manifest.hasLink) {
        return IsWebAddress(manifest.link.trimmed()) ? QString()
                                                     : QStringLiteral("the link is no web address");
    }
    if (manifest.files.isEmpty()) return QStringLiteral("no file to download");
    for (const ManifestEntry& file : manifest.files) {
        if (!IsWebAddress(file.address)) {
            return QStringLiteral("no web address: ") + file.address;
        }
    }
    return QString();
}
