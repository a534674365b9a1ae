/*
 * Turns a manifest's download address and destination line into a path relative to the program
 * folder, and checks that a path stays under a folder. DestinationFolder normalises separators and
 * refuses absolute or non-plain parts, AddressFileName takes the address's last segment, and
 * InstallPathFor joins the two only when both pass IsPlainFileName. IsInsideFolder compares
 * canonical forms, with ResolvedPath covering paths not created yet.
 */
#include "maintenance/InstallPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Matches "C:" and "C:x" alike, so IsPlainFileName refuses any part that could be read as a drive.
bool IsDriveLike(const QString& part) {
    return part.size() >= 2 && part[1] == QLatin1Char(':') && part[0].isLetter();
}

// The canonical form of a path that may not exist yet: its nearest existing
// ancestor resolved, with the missing rest appended.
QString ResolvedPath(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Walks up until something exists: for "/opt/app/new/bin/x" where only "/opt/app" exists, rest
    // becomes "/new/bin/x"; reaching "/name" (slash at index 0) gives an empty result, which
    // callers refuse.
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) return QString();
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    // An empty canonical path, such as on a broken link, also yields an empty result.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : QDir::cleanPath(canonical + rest);
}

}  // namespace

std::optional<QString> DestinationFolder(const QString& destinationLine) {
    // Example: "12345678\bin\tools" becomes "\bin\tools", then "bin\tools", then "bin/tools", and
    // finally "bin/tools/".
    QString folder = destinationLine.mid(8);
    if (folder.startsWith(QLatin1Char('\\'))) folder.remove(0, 1);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A separator still leading after one was dropped, as in "\\x", marks an absolute path.
    if (folder.startsWith(QLatin1Char('/'))) return std::nullopt;

    QStringList parts;
    // Empty parts from "bin//tools" are skipped and "." is dropped, while ".." reaches
    // IsPlainFileName and is refused.
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (!IsPlainFileName(part)) return std::nullopt;
        parts.append(part);
    }
    return parts.isEmpty() ? QString() : parts.join(QLatin1Char('/')) + QLatin1Char('/');
}

QString AddressFileName(const QString& address) {
    // With no "/" the index is -1, so the whole address is kept; a trailing "/" leaves "", which
    // IsPlainFileName refuses.
    return address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (IsDriveLike(name)) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    // Counts UTF-8 bytes, not characters: 100 three-byte characters make 300 bytes and are
    // refused.
    return name.toUtf8().size() <= 255;
}

std::optional<QString> InstallPathFor(const QString& address, const QString& destinationLine) {
    const std::optional<QString> folder = DestinationFolder(destinationLine);
    const QString name = AddressFileName(address);
    if (!folder || !IsPlainFileName(name)) return std::nullopt;
    return *folder + name;
}

bool IsInsideFolder(const QString& folder, const QString& path) {
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString resolved = ResolvedPath(path);
    if (base.isEmpty() || resolved.isEmpty()) return false;
    // Appending "/" keeps "/opt/apple" from passing as inside "/opt/app"; a base of "/" already
    // ends with one.
    return resolved == base ||
           resolved.startsWith(base == QLatin1String("/") ? base : base + QLatin1Char('/'));
}
