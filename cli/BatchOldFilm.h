#pragma once
// The old-film effect in the batch command: nothing else has opened its
// grain clip or drawn its scratches in this process, so the commands do it
// before the first frame.

#include <QTextStream>

class OldFilm;

// With a non-zero strength: opens Data/oldfilm.dat of the data folder in
// `film` (a warning on `err` when it cannot, and the effect draws without
// grain) and draws `strength` fresh scratches for frames `width` pixels wide.
void PrepareOldFilm(OldFilm& film, int strength, int width, const char* command, QTextStream& err);
