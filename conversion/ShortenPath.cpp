#include "conversion/ShortenPath.h"

namespace {

constexpr QChar kSep = u'/';
constexpr QChar kDot = u'.';

// Replaces the innermost folder name with "..": between the last separator
// not preceded by a dot and, left of it, the nearest separator not followed
// by a dot. False when there is no such pair.
bool ElideInnermostFolder(QString& text) {
    int end = -1;
    for (int i = text.size() - 1; i >= 0; --i) {
        if (text[i] == kSep && (i == 0 || text[i - 1] != kDot)) {
            end = i;
            break;
        }
    }
    if (end < 0) return false;
    for (int k = end - 1; k >= 0; --k) {
        if (text[k] == kSep && text[k + 1] != kDot) {
            text.replace(k + 1, end - k - 1, QStringLiteral(".."));
            return true;
        }
    }
    return false;
}

}  // namespace

QString ShortenPath(const QString& path, int limit) {
    QString text = path;
    // Each round removes one folder level; the bound only guards against
    // names that would make the text grow instead.
    for (int round = 0; text.size() > limit && round <= path.size(); ++round) {
        // Undo the previous round's marker so that only one ".." remains.
        const int marker = text.indexOf(QStringLiteral("/.."));
        if (marker >= 3) text.remove(marker, 3);
        if (!ElideInnermostFolder(text)) break;
    }
    if (text.size() > limit) text = text.left(limit) + QStringLiteral("..");
    return text;
}
