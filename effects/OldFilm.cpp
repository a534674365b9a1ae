#include "effects/OldFilm.h"

#include <algorithm>
#include <cmath>

#include "layers/Geometry.h"
#include "layers/pixel/PixelOps.h"
#include "media/Decoder.h"

void TOLDLine::Draw(WorkBitmap& picture) {
    const int64_t x = RoundToInt(X);
    if (x >= 0 && x < picture.Width()) {
        const uint8_t b = (Color >> 16) & 0xff, g = (Color >> 8) & 0xff, r = Color & 0xff;
        for (int y = 0; y < picture.Height(); ++y) {
            uint8_t* p = picture.Row(y) + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    }
    X += Drift;
    Life -= 1;
    if (Life <= 0) Dead = 1;
}

int MultiplyGrain(int s, int t) {
    const int product = (s * t) / 255;
    // An arithmetic right shift floors negative values.
    return t + ((255 * (product - t)) >> 8);
}

OldFilm::OldFilm() = default;
OldFilm::~OldFilm() = default;

bool OldFilm::OpenClip(const QString& path) {
    std::lock_guard lock(mutex_);
    clip_ = std::make_unique<Decoder>();
    clip_->SetThreadCount(1);  // a small clip: one thread decodes it fastest
    if (!clip_->Open(path)) {
        clip_.reset();
        return false;
    }
    grain_ = QImage();
    return true;
}

bool OldFilm::ClipOpen() const {
    std::lock_guard lock(mutex_);
    return clip_ != nullptr;
}

void OldFilm::RewindClip() {
    std::lock_guard lock(mutex_);
    if (clip_) clip_->Rewind();
}

TOLDLine OldFilm::NewScratch(int width, NoiseSource& random) {
    const int c = static_cast<int>(random.Below(90));
    const int d = static_cast<int>(random.Below(10));
    TOLDLine line;
    line.X = width > 0 ? random.Below(static_cast<uint32_t>(width)) : 0;
    line.Life = c + 10;
    line.Drift = (d - 5) / 5.0;
    line.Color = 0;
    return line;
}

void OldFilm::RebuildScratches(int count, int width) {
    std::lock_guard lock(mutex_);
    scratches_.clear();
    for (int i = 0; i < count; ++i) scratches_.push_back(NewScratch(width, random_));
}

int OldFilm::ScratchCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(scratches_.size());
}

std::vector<TOLDLine> OldFilm::Scratches() const {
    std::lock_guard lock(mutex_);
    return scratches_;
}

void OldFilm::SeedRandom(uint64_t seed) {
    std::lock_guard lock(mutex_);
    random_.Seed(seed);
}

void OldFilm::AdvanceClip() {
    // Two steps a frame, so the grain moves briskly; at the end the clip
    // starts again within the same call. A few attempts bound a broken clip.
    for (int attempt = 0; attempt < 3; ++attempt) {
        clip_->DecodeNextFrame();
        if (clip_->DecodeNextFrame()) {
            grain_ = clip_->CopyFrame();
            return;
        }
        if (clip_->AtEnd()) clip_->Rewind();
    }
}

WorkBitmap OldFilm::MakeOldFilmPicture(const QImage& frame) {
    std::lock_guard lock(mutex_);
    const WorkBitmap original(frame);
    WorkBitmap a = original;
    const int w = a.Width();
    const int h = a.Height();
    if (a.IsEmpty()) return a;

    // Scratches; the dead ones are replaced at the end of the list and
    // first drawn on the next frame.
    for (TOLDLine& line : scratches_) line.Draw(a);
    const auto dead = std::erase_if(scratches_, [](const TOLDLine& l) { return l.Dead != 0; });
    for (size_t i = 0; i < dead; ++i) scratches_.push_back(NewScratch(w, random_));

    // Specks: restore random single channels from the frame, which breaks
    // the lines up.
    const uint32_t channels = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 3;
    for (uint32_t n = 0; n < static_cast<uint32_t>(w) * static_cast<uint32_t>(h); ++n) {
        const uint32_t c = random_.Below(channels);
        a.Bits()[c] = original.Bits()[c];
    }

    // Film grain multiplied over the picture.
    if (!clip_) return a;
    AdvanceClip();
    if (grain_.isNull()) return a;
    WorkBitmap t(w, h);
    SmoothResize(WorkBitmap(grain_), t);
    for (int y = 0; y < h; ++y) {
        uint8_t* s = a.Row(y);
        const uint8_t* g = t.Row(y);
        for (int i = 0; i < w * 3; ++i) s[i] = static_cast<uint8_t>(MultiplyGrain(s[i], g[i]));
    }
    return a;
}

void InstallOldFilmHook(EffectContext& context, OldFilm& film) {
    context.oldFilm = [&film](const QImage& frame) { return film.MakeOldFilmPicture(frame); };
}
