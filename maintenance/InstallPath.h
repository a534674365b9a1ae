#pragma once
// Where a downloaded file may go. Every file lands under the program folder:
// destinations with ".." parts, absolute paths or drive-like "C:" parts and
// file names that are not plain names are refused, never repaired.

#include <QString>

#include <optional>

// The folder part of a destination line, relative to the program folder,
// with "/" separators and a trailing "/" ("" for the program folder
// itself); nothing when it would lead outside. The first eight characters
// of the line are skipped and one leading "\" is ignored; "\" and "/" both
// separate folders.
std::optional<QString> DestinationFolder(const QString& destinationLine);

// The text of an address after its last "/".
QString AddressFileName(const QString& address);

// A name that stays one entry of its folder: not empty, not "." or "..",
// no separator, no control character, not drive-like.
bool IsPlainFileName(const QString& name);

// The file's path relative to the program folder ("bin/new.exe"), or
// nothing when the destination or the name is refused.
std::optional<QString> InstallPathFor(const QString& address, const QString& destinationLine);

// True when `path` is `folder` or lies below it, after both have been
// resolved to canonical paths (symbolic links followed). A path that does
// not exist yet is judged by its nearest existing ancestor plus the rest.
bool IsInsideFolder(const QString& folder, const QString& path);
