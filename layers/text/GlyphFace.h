#pragma once
// Glyph outlines of a named face at a cell height, taken from the platform's
// font stack (fontconfig and FreeType through QRawFont) and kept process-wide.
//
// A face's outlines are plain data (flattened contours in 16.16 pixels), so
// that the player on the user-interface thread and a conversion on its worker
// thread can read the same cached glyphs. Qt font objects never leave the
// thread that made them: a FreeType face dies with its thread's font data.

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "layers/Geometry.h"

namespace text {

// The outline of one character: contours as closed polygons, origin at the
// glyph's baseline start, y downwards, in 16.16 fixed-point pixels.
struct Glyph {
    bool mapped = false;  // the face has a glyph for the character
    double advance = 0;   // pixels
    std::vector<TFixedPoint> points;
    std::vector<uint32_t> contourEnds;  // one past each contour's last point
    double top = 0;                     // least y of the outline (0 without contours)

    bool HasContours() const { return !contourEnds.empty(); }
    bool operator==(const Glyph&) const = default;
};

struct FaceKey {
    std::string name;  // `FontName` as the record holds it
    bool bold = false;
    bool italic = false;
    int cellHeight = 0;  // pixels: ascent plus descent, as the effective font size

    bool operator==(const FaceKey&) const = default;
};

class GlyphFace {
  public:
    // Resolves the face on the calling thread: the named face as fontconfig
    // matches it, or "Arial" when the name is unknown or the face has no
    // outline for "!". Without a QGuiApplication (no font database) the face
    // maps no character and so draws nothing.
    explicit GlyphFace(FaceKey key);

    const FaceKey& Key() const { return key_; }
    // The family the outlines come from.
    const QString& Family() const { return family_; }
    double Ascent() const { return ascent_; }  // pixels above the baseline
    double Descent() const { return descent_; }

    // The glyphs of `characters` in order, loading missing ones. The
    // pointers stay valid as long as the face lives. Thread-safe.
    std::vector<const Glyph*> Glyphs(const std::u32string& characters) const;

  private:
    // Adds the characters' glyphs; mutex_ is held.
    void LoadLocked(const std::u32string& missing) const;

    FaceKey key_;
    QString family_;
    double scale_ = 0;  // pixels per design unit
    double ascent_ = 0;
    double descent_ = 0;
    mutable std::mutex mutex_;
    // Guarded by mutex_; entries are never changed or removed once added.
    mutable std::unordered_map<char32_t, std::unique_ptr<const Glyph>> glyphs_;
};

// The shared face for the key: made on first use, kept while a layer holds
// it and for a few recently used keys after that.
std::shared_ptr<const GlyphFace> AcquireGlyphFace(const FaceKey& key);

}  // namespace text
