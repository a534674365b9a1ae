#include "cli/InputList.h"

#include <QFileInfo>
#include <QSet>

#include "conversion/AddRules.h"
#include "media/OutputName.h"

std::vector<InputCandidate> ExpandInputs(const QStringList& inputs) {
    std::vector<InputCandidate> candidates;
    QSet<QString> seen;
    const auto add = [&](const QString& path, bool fromFolder) {
        InputCandidate c{path, {}};
        const QFileInfo info(path);
        const QString key = info.exists() ? info.canonicalFilePath() : NormalisedPath(path);
        if (seen.contains(key)) {
            c.refusal = QLatin1String(kAlreadyListed);
            c.repeated = true;
        } else if (fromFolder && !ExtensionPasses(path)) {
            c.refusal = QLatin1String(kNotVideoExtension);
        }
        seen.insert(key);
        candidates.push_back(c);
    };
    for (const QString& input : inputs) {
        if (QFileInfo(input).isDir()) {
            for (const QString& path : ListFolderFiles(input)) add(path, true);
        } else {
            add(input, false);
        }
    }
    return candidates;
}
