#pragma once
// "Update.dat", the hand-over from the program to tessaly-upgrade, and the
// staging folder it points into. Verified downloads wait in
// "<program folder>/update-staging/files/<path relative to the program
// folder>", with a copy of the release's signed digest list in
// "update-staging/"; Update.dat lists the program's file name and then the
// full staged path of every file (CR LF lines). The helper moves each
// staged file to the same relative path under the program folder, keeping
// its journal in "update-staging/" while it does.

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char kUpdateListName[] = "Update.dat";
inline constexpr char kStagingFolderName[] = "update-staging";
inline constexpr char kStagedFilesName[] = "files";
inline constexpr char kJournalName[] = "upgrade.journal";
inline constexpr char kUpgradeProgramName[] = "tessaly-upgrade";
// The only program the helper starts.
inline constexpr char kProgramFileName[] = "tessaly";

struct UpdateList {
    QString programFileName;
    QStringList stagedPaths;
};

QString StagingFolder(const QString& programDir);
// Where the staged files sit: "<staging folder>/files".
QString StagedFilesFolder(const QString& programDir);

// Writes the list whole or not at all (temporary file and rename).
bool WriteUpdateList(const QString& path, const UpdateList& list);

// Nothing when the file cannot be read or has no first line.
std::optional<UpdateList> ReadUpdateList(const QString& path);
