// Claims the single instance like the program does. First instance: prints
// "claimed", then "raised" when another start asks, and exits 0 (or 3 when
// nobody asks within ten seconds). Later instance: exits 1 without a word.
// An optional argument overrides the server name; the ones after it are
// files handed to the running instance.

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/startup/SingleInstance.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    SingleInstance instance;
    SingleInstance* used = &instance;
    SingleInstance named(args.size() > 1 ? args.at(1) : QString());
    if (args.size() > 1) used = &named;

    if (!used->Claim(QDir::currentPath(), args.mid(2))) return 1;
    std::printf("claimed\n");
    std::fflush(stdout);
    QObject::connect(used, &SingleInstance::raiseRequested, &app, [] {
        std::printf("raised\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}
