#pragma once
// Where the program's files are, decided from the folder of its executables
// alone. A portable install (such as the build tree) keeps its data beside
// the programs; an installed prefix keeps the programs in <prefix>/bin and
// the read-only data in <prefix>/share/tessaly/. Every reader of a data file
// asks here.

#include <QString>

struct ProgramPlaces {
    // tessaly, tessaly-batch and tessaly-upgrade.
    QString programDir;
    // Data/oldfilm.dat, Complete.wav, Example/ and Help/; no trailing slash.
    QString dataDir;
    // True when the data is in <programDir>/../share/tessaly/: such an
    // installation is never written to, even where its folders are writable
    // (root can write /usr/bin).
    bool installedLayout = false;
};

// The places of the program whose executables are in `programDir`: the
// installed layout when <programDir>/../share/tessaly/ is a folder, else
// everything beside the programs.
ProgramPlaces PlacesFor(const QString& programDir);
