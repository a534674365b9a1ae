// Tessaly: burns a watermark of text, pictures and shapes, animated by
// keyframes, into every frame of a batch of videos.

#include <QApplication>
#include <QDate>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/OptionsWindow.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/Splash.h"
#include "app/startup/StartChecks.h"
#include "maintenance/UpdateCheck.h"
#include "media/Encoder.h"
#include "settings/ProgramVersion.h"
#include "settings/Settings.h"
#include "settings/UpdateSchedule.h"

int main(int argc, char* argv[]) {
    LimitHeapArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationVersion(QLatin1String(kProgramVersion));
    QApplication::setQuitOnLastWindowClosed(true);
    const QString programDir = QApplication::applicationDirPath();

    // One instance per installation: a second start raises the first and
    // ends without showing anything.
    SingleInstance instance;
    if (!instance.Claim()) return 0;
    if (!RunStartChecks(programDir)) return 1;

    Settings settings = Settings::ForProgram(programDir);
    MainWindow window(Settings::ForProgram(programDir));
    // The old-film effect's grain clip stays open for the whole run.
    window.Film().OpenClip(settings.DataDir() + QStringLiteral("/Data/oldfilm.dat"));
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                     [&window] { RaiseWindow(&window); });
    {
        Splash splash;
        splash.Exec();
    }
    window.show();
    // The update schedule runs once, at the first showing; a due check runs
    // in its quiet form and waits in the event loop, so the window paints.
    QTimer::singleShot(0, &window, [&settings, &window] {
        if (RunUpdateSchedule(settings, QDate::currentDate()))
            window.Options()->Updates().Start(UpdateCheck::Form::Quiet);
    });
    return QApplication::exec();
}
