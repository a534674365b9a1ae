/*
 * Expands a command's inputs into candidates in the order given, with each folder replaced by its
 * own files, and marks each candidate that is a repeat or, inside a folder, not a video extension.
 */
#include "cli/InputList.h"

#include <QFileInfo>
#include <QSet>

#include "cli/RawArguments.h"
#include "conversion/AddRules.h"
#include "media/OutputName.h"

InputExpansion ExpandInputs(const QStringList& inputs, RawNameLinks& links) {
    InputExpansion expansion;
    std::vector<InputCandidate>& candidates = expansion.candidates;
    QSet<QString> seen;
    const auto add = [&](const QString& path, const QString& name, bool fromFolder,
                         const QByteArray& shardKey) {
        InputCandidate c{path, name, {}, false, shardKey};
        // Repeats are found by resolved real path, so two spellings of one file collide; a file
        // that cannot be resolved falls back to its normalised name.
        const QString identity = FileIdentity(path);
        const QString key = identity.isEmpty() ? NormalisedPath(name) : identity;
        // A repeat is still added, with a refusal, so reports list it. Its key is inserted again
        // below, which leaves the set unchanged.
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
        // An empty result means no link could be made, so the readable form of the argument is
        // used.
        const QString path = reachable.isEmpty() ? Readable(input) : reachable;
        if (QFileInfo(path).isDir()) {
            // When the folder was reached through a link, its files are named under the folder as
            // given rather than the temporary link path.
            QString folder = Readable(input);
            if (!folder.endsWith('/')) folder += '/';
            bool anyVideo = false;
            for (const QString& file : ListFolderFiles(path)) {
                const QString fileName = QFileInfo(file).fileName();
                anyVideo = anyVideo || ExtensionPasses(file);
                // Folder files are sharded by their bare file name, files given directly by the
                // whole argument's bytes.
                add(file, linked ? folder + fileName : file, true, EncodeBytes(fileName));
            }
            if (!anyVideo) expansion.emptyFolders << Readable(input);
        } else {
            add(path, Readable(input), false, EncodeBytes(input));
        }
    }
    return expansion;
}
