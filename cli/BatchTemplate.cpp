/*
 * Loads a template for a batch run, prefixing each error line with its path and refusing any
 * template that has missing pictures.
 */
#include "cli/BatchTemplate.h"

#include <QStringList>

std::optional<LoadedTemplate> LoadBatchTemplate(const QString& path, QString* error) {
    const QString prefix = path + QStringLiteral(": ");
    std::optional<LoadedTemplate> loaded = LoadWatermarkTemplate(path, error);
    if (!loaded) {
        // A file that cannot be opened is named by the message already.
        if (!error->startsWith(prefix)) *error = prefix + *error;
        return std::nullopt;
    }
    if (loaded->missingPictures.empty()) return loaded;
    QStringList lines;
    // One line per missing picture, joined by newlines: two missing pictures give two prefixed
    // lines.
    for (const MissingPicture& missing : loaded->missingPictures)
        lines << prefix + MissingPictureText(missing);
    *error = lines.join(QLatin1Char('\n'));
    return std::nullopt;
}
