#pragma once
// The old-film effect's picture: dark vertical scratches that drift and come
// and go, broken into specks, and a moving film-grain texture from a short
// clip multiplied over the frame. The effect chain then drains the colour.

#include <QImage>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "effects/ApplyEffects.h"
#include "layers/WorkBitmap.h"

class Decoder;

// One scratch: a 1-pixel black line from the top to the bottom row.
struct TOLDLine {
    uint8_t Dead = 0;
    int32_t Life = 0;    // frames left
    double X = 0;        // horizontal position, frame pixels
    double Drift = 0;    // change of X per frame
    uint32_t Color = 0;  // always black

    // Draws the line at round(X), then moves it and ages it by one frame.
    void Draw(WorkBitmap& picture);
};

// The scratches and the film clip persist from frame to frame and are
// shared by the preview and conversions; one lock keeps them consistent.
// The main window owns the program's one; the batch command its own.
class OldFilm {
  public:
    OldFilm();
    ~OldFilm();

    // Opens the grain clip; false (and the effect runs without grain) when
    // it cannot be opened.
    bool OpenClip(const QString& path);
    bool ClipOpen() const;
    // Back to the clip's first picture (effect window activation, start of
    // a conversion).
    void RewindClip();

    // Frees every scratch and makes `count` new ones for frame width `width`.
    void RebuildScratches(int count, int width);
    int ScratchCount() const;

    // The old-film picture O of the frame.
    WorkBitmap MakeOldFilmPicture(const QImage& frame);

    // A new scratch for width W from the random source.
    static TOLDLine NewScratch(int width, NoiseSource& random);

    // For tests: the scratches as they are now, and the random source.
    std::vector<TOLDLine> Scratches() const;
    void SeedRandom(uint64_t seed);

  private:
    void AdvanceClip();

    mutable std::mutex mutex_;
    std::vector<TOLDLine> scratches_;
    std::unique_ptr<Decoder> clip_;
    QImage grain_;  // the clip's current picture
    NoiseSource random_;
};

// Makes the effect context start its chain from `film`'s old-film picture;
// the film must outlive the context.
void InstallOldFilmHook(EffectContext& context, OldFilm& film);

// The multiply of the picture s with the grain t, per channel:
// t + ((255 ((s t) div 255 - t)) >> 8), the shift flooring.
int MultiplyGrain(int s, int t);
