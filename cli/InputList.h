#pragma once
// The files a batch command's inputs stand for: files as given, folders by
// the job list's Add Folder rules, with the refusals the job list makes
// before probing.

#include <QString>
#include <QStringList>
#include <vector>

struct InputCandidate {
    QString path;
    QString refusal;        // set when refused before probing
    bool repeated = false;  // refused as the same file named before
};

// In the order given; a folder stands for its files (one level, video
// extensions only). A file named twice, however its path is spelt, is
// refused the second time.
std::vector<InputCandidate> ExpandInputs(const QStringList& inputs);
