#include "cli/InputList.h"

#include <QFileInfo>
#include <QSet>

#include "cli/RawArguments.h"
#include "conversion/AddRules.h"
#include "media/OutputName.h"

std::vector<InputCandidate> ExpandInputs(const QStringList& inputs, RawNameLinks& links) {
    std::vector<InputCandidate> candidates;
    QSet<QString> seen;
    const auto add = [&](const QString& path, const QString& name, bool fromFolder) {
        InputCandidate c{path, name, {}};
        const QString identity = FileIdentity(path);
        const QString key = identity.isEmpty() ? NormalisedPath(name) : identity;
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
        const QString reachable = links.Reachable(input);
        const bool linked = reachable != input;
        const QString path = reachable.isEmpty() ? Readable(input) : reachable;
        if (QFileInfo(path).isDir()) {
            QString folder = Readable(input);
            if (!folder.endsWith('/')) folder += '/';
            for (const QString& file : ListFolderFiles(path))
                add(file, linked ? folder + QFileInfo(file).fileName() : file, true);
        } else {
            add(path, Readable(input), false);
        }
    }
    return candidates;
}
