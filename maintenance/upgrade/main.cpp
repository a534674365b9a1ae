// tessaly-upgrade: started by the program once it has downloaded and
// verified an update; finishes the update from its own folder.

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "maintenance/upgrade/Upgrade.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream errors(stderr);
    return RunUpgrade(QCoreApplication::applicationDirPath(), kProgramEndWaitMs, errors);
}
