#pragma once
// "Update.dat", the hand-over from the program to tessaly-upgrade, and the
// staging folder it points into. Verified downloads wait in
// "<program folder>/update-staging/<path relative to the program folder>";
// Update.dat lists the program's file name and then the full staged path of
// every file (CR LF lines). The helper moves each staged file to the same
// relative path under the program folder.

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char kUpdateListName[] = "Update.dat";
inline constexpr char kStagingFolderName[] = "update-staging";
inline constexpr char kUpgradeProgramName[] = "tessaly-upgrade";

struct UpdateList {
    QString programFileName;
    QStringList stagedPaths;
};

QString StagingFolder(const QString& programDir);

// Writes the list whole or not at all (temporary file and rename).
bool WriteUpdateList(const QString& path, const UpdateList& list);

// Nothing when the file cannot be read or has no first line.
std::optional<UpdateList> ReadUpdateList(const QString& path);
