#pragma once
// The rules of adding files to the job list, free of any window: which
// entries of a folder are candidates, the extension test, and the report
// texts for refused and duplicate files.

#include <QString>
#include <QStringList>

// The file dialog's filters, label and patterns; the 11th ("All Files") is
// the one chosen at first.
struct FileFilter {
    const char* label;
    const char* patterns;
};
extern const FileFilter kVideoFileFilters[11];
inline constexpr int kDefaultFilterIndex = 10;

// The whole filter text (labels and patterns) in lower case: Add Folder
// accepts a file when its extension, with the dot, occurs anywhere in it.
const QString& LowerCaseFilterText();
bool ExtensionPasses(const QString& fileName);
// Why a file was left out without probing.
inline constexpr const char* kNotVideoExtension = "not a video file extension";
inline constexpr const char* kAlreadyListed = "already on the list";

// A folder's files in the order the file system lists them: one level,
// hidden files included; names beginning with "." and folders skipped. The
// paths are the folder (with a trailing "/") plus the name.
QStringList ListFolderFiles(const QString& folder);

// Report texts; empty when the list is empty. Each names at most nine files
// and appends "......" when there are more. An unrecognised file is
// followed by the reason it was refused, in brackets (`reasons` in the
// order of `paths`).
QString UnrecognisedMessage(const QStringList& paths, const QStringList& reasons = {});
QString DuplicateMessage(const QStringList& paths);
