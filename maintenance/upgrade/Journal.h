#pragma once
// tessaly-upgrade's journal, "update-staging/upgrade.journal": written and
// forced to disk before the first file is moved, marked done once every
// file is in place. A helper that is stopped half-way finds it at its next
// start and either finishes (done) or puts every old file back.
//
//   tessaly-upgrade journal
//   move 1 bin/tool      one line per file, 1 when an old file was replaced
//   move 0 lib/new.so
//   done                 every file is in place

#include <QList>
#include <QString>

#include <optional>

struct JournalMove {
    // Below the program folder, "/" separators.
    QString relative;
    // An old file was there and is kept as "<target>.upgrade-old" until done.
    bool hadOld = false;
};

struct Journal {
    QList<JournalMove> moves;
    bool done = false;
};

// Whole or not at all: a temporary file, fsync, rename, fsync of the folder.
bool WriteJournal(const QString& path, const Journal& journal);

// Nothing when the file cannot be read or is not a journal; a path that is
// not a plain relative path makes it no journal.
std::optional<Journal> ReadJournal(const QString& path);

// A relative path whose every part is a plain name.
bool IsPlainRelativePath(const QString& relative);
