#pragma once
// The files a batch command's inputs stand for: files as given, folders by
// the job list's Add Folder rules, with the refusals the job list makes
// before probing.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class RawNameLinks;

struct InputCandidate {
    QString path;           // what opens the file
    QString name;           // what reports call it: the path as given, readable
    QString refusal;        // set when refused before probing
    bool repeated = false;  // refused as the same file named before
    // Its path relative to the folder it was found in, or the argument as
    // given, as bytes: what decides its share of a sharded batch.
    QByteArray shardKey;
};

struct InputExpansion {
    std::vector<InputCandidate> candidates;
    QStringList emptyFolders;  // folders given that hold no video file, as given
};

// In the order given; a folder stands for its files (one level, video
// extensions only). A file named twice, however its path is spelt, is
// refused the second time. Inputs whose names are not valid UTF-8 (bytes
// kept by DecodeArguments) are opened through `links`.
InputExpansion ExpandInputs(const QStringList& inputs, RawNameLinks& links);
