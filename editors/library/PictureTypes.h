#pragma once
// The picture types of the library: the import dialog's filter and the
// extensions the library shows.

#include <QString>

// The import dialog's 21 filter entries in QFileDialog's form ("name
// (*.a *.b)", joined with ";;"), "All Pictures" first.
QString LibraryPictureFilter();

// True when the file's extension, taken from its name alone (the folders
// above it do not count) and compared in lower case, is one of the 45 the
// library shows. A few types the filter offers (".jif", ".rle", ".pbm", ...)
// are not among them.
bool IsLibraryPicture(const QString& path);
