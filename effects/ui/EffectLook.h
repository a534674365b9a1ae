#pragma once
// The effect window's look: one light palette with a blue accent, the
// playback button pictures and the style sheet of its plain buttons.

#include <QColor>
#include <QIcon>
#include <QString>

namespace effect_look {

inline const QColor kBackground{0xf4, 0xf6, 0xf9};
inline const QColor kSurface{0xff, 0xff, 0xff};
inline const QColor kInk{0x33, 0x3b, 0x48};
inline const QColor kMutedInk{0x6b, 0x74, 0x83};
inline const QColor kHairline{0xdd, 0xe2, 0xea};
inline const QColor kGroove{0xcf, 0xd5, 0xde};
inline const QColor kAccent{0x2f, 0x6f, 0xed};
inline const QColor kAccentHover{0xe8, 0xef, 0xfd};
inline const QColor kKnobBorder{0x9a, 0xa6, 0xb8};
inline const QColor kPreviewBack{0x16, 0x19, 0x1f};

enum class PlaybackGlyph { Play, Pause, Stop };

// The glyph in the ink colour, paler when disabled.
QIcon PlaybackIcon(PlaybackGlyph glyph);

// Rounded push buttons (OK in the accent colour) and round tool buttons.
QString StyleSheet();

}  // namespace effect_look
