#pragma once
// The naming rule of output files. The profile builder names every task
// with it when a run starts; the encoder follows it again when a task
// starts and creates its file, taking the next name when another run (the
// program or the batch command beside it) got there first.

#include <QString>
#include <functional>

// What trying one name gave.
enum class NameTry { Claimed, Taken, Failed };

// base + "_(new)" + suffix, else base + "_(new_n)" + suffix for n = 1, 2, ...:
// the first name `tryName` claims. A base too long for the file name and its
// temporary name to fit in 255 bytes loses whole characters off its end.
// The source's own path is never offered, however either is spelt. Empty
// when `tryName` failed.
QString ClaimOutputName(const QString& base, const QString& suffix, const QString& sourcePath,
                        const std::function<NameTry(const QString&)>& tryName);

// The path made absolute and clean, for comparing paths however they are
// spelt.
QString NormalisedPath(const QString& path);

namespace encoding {

// ".<name>.tessaly-part" beside `path`: where its file is written.
QString TemporaryOutputName(const QString& path);

}  // namespace encoding
