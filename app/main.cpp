// Tessaly: burns a watermark of text, pictures and shapes, animated by
// keyframes, into every frame of a batch of videos.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/OptionsWindow.h"
#include "app/startup/CommandLine.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/Splash.h"
#include "app/startup/StartChecks.h"
#include "maintenance/UpdateCheck.h"
#include "media/Encoder.h"
#include "settings/ProgramVersion.h"
#include "settings/Settings.h"
#include "settings/UpdateSchedule.h"

namespace {

// Prints help, version or a command line error; nothing for a run.
int Answer(const CommandLine& line) {
    const QByteArray text = line.text.toLocal8Bit();
    std::fputs(text.constData(), line.action == CommandLine::Action::Fail ? stderr : stdout);
    return line.action == CommandLine::Action::Fail ? 2 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Help and version need no display. Anything else waits for the
    // application object, which takes the window system's own options
    // (-platform, -display ...) out of the arguments first.
    const CommandLine early = ParseCommandLine(ArgumentsOf(argc, argv));
    if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return Answer(early);

    LimitResidentMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationVersion(QLatin1String(kProgramVersion));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tessaly.Tessaly"));
    QApplication::setQuitOnLastWindowClosed(true);
    const QString programDir = QApplication::applicationDirPath();
    const CommandLine command = ParseCommandLine(QApplication::arguments());
    if (command.action != CommandLine::Action::Run) return Answer(command);

    // One instance per installation: a second start hands its files to the
    // first, which comes to the front, and ends without showing anything.
    SingleInstance instance;
    if (!instance.Claim(QDir::currentPath(), command.paths)) return 0;
    if (!RunStartChecks(programDir)) return 1;

    Settings settings = Settings::ForProgram(programDir);
    MainWindow window(Settings::ForProgram(programDir));
    // The old-film effect's grain clip stays open for the whole run.
    window.Film().OpenClip(settings.DataDir() + QStringLiteral("/Data/oldfilm.dat"));
    // Files wait in the window until it is shown after the splash: this
    // start's own first, then any handed over meanwhile.
    window.OpenPaths(AbsolutePaths(QDir::currentPath(), command.paths));
    QObject::connect(&instance, &SingleInstance::openRequested, &window, &MainWindow::OpenPaths);
    {
        Splash splash;
        splash.Exec();
    }
    window.show();
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        // An editor or dialog in front stays in front: the window behind it
        // is hidden or blocked on purpose.
        QWidget* modal = QApplication::activeModalWidget();
        RaiseWindow(modal ? modal : &window);
    });
    // The update schedule runs once, at the first showing; a due check runs
    // in its quiet form and waits in the event loop, so the window paints.
    QTimer::singleShot(0, &window, [&settings, &window] {
        if (RunUpdateSchedule(settings, QDate::currentDate()))
            window.Options()->Updates().Start(UpdateCheck::Form::Quiet);
    });
    return QApplication::exec();
}
