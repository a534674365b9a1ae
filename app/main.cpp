// Tessaly: burns a watermark of text, pictures and shapes, animated by
// keyframes, into every frame of a batch of videos.

#include <QApplication>
#include <QMessageBox>

#include "app/MainWindow.h"
#include "effects/ApplyEffects.h"
#include "effects/OldFilm.h"
#include "media/Encoder.h"

int main(int argc, char* argv[]) {
    LimitHeapArenas();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationVersion(QStringLiteral("2.6"));
    QApplication::setQuitOnLastWindowClosed(true);
    const QString programDir = QApplication::applicationDirPath();

    // The old-film effect's grain clip stays open for the whole run.
    InstallOldFilmHook(DefaultEffectContext());
    if (!GlobalOldFilm().OpenClip(programDir + QStringLiteral("/Data/oldfilm.dat"))) {
        QMessageBox::information(nullptr, QStringLiteral("Tips"),
                                 QStringLiteral("Can not find required files, please reinstall!"));
    }

    MainWindow window;
    window.show();
    return QApplication::exec();
}
