#pragma once
// The files of a library category: listing, importing a picture by copy,
// and the rules that decide the name of the copy.

#include <QString>
#include <QStringList>

// Natural order of names: runs of digits compare by their value, the rest
// ignoring case, so "2.png" comes before "10.png".
bool NaturalLess(const QString& a, const QString& b);

// The pictures of a category folder, full paths in natural order: regular
// files only (a FIFO or device named like a picture would block the reader)
// whose type the library shows. Nothing for a missing folder.
QStringList ListLibraryPictures(const QString& folder);

// The name an imported file takes in `folder`: the folder's file count + 1
// in at least two digits, raised while that name is taken, followed by the
// source's extension as written (from the file name alone; none when the
// name has no dot).
QString ImportFileName(const QString& folder, const QString& source);

struct ImportOutcome {
    QString copy;   // full path of the new file; empty when nothing was copied
    QString error;  // why nothing was copied, for the user
};

// Copies `source` into `folder` under ImportFileName, once it is known to be
// a regular file of a type the library shows that decodes as a picture. An
// existing file is never overwritten: a name taken meanwhile moves the copy
// on to the next number.
ImportOutcome ImportPicture(const QString& folder, const QString& source);
