/*
 * Readies the old-film effect for a batch command: a zero strength leaves it untouched; otherwise
 * an unopened clip is opened, and the scratches are redrawn even when opening fails.
 */
#include "cli/BatchOldFilm.h"

#include <QCoreApplication>

#include "effects/OldFilm.h"
#include "settings/ProgramPlaces.h"

void PrepareOldFilm(OldFilm& film, int strength, int width, const char* command, QTextStream& err) {
    if (strength == 0) return;
    const QString clip = PlacesFor(QCoreApplication::applicationDirPath()).dataDir +
                         QStringLiteral("/Data/oldfilm.dat");
    if (!film.ClipOpen() && !film.OpenClip(clip))
        err << "tessaly-batch " << command << ": cannot open " << clip
            << "; the old film is drawn without its grain\n";
    film.RebuildScratches(strength, width);
}
