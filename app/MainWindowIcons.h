#pragma once
// The main window's button pictures, drawn as vector paths so they stay
// crisp at any scale and share one stroke weight and palette.

#include <QColor>
#include <QIcon>

enum class MainIcon {
    AddFiles,
    Remove,
    AddText,
    AddImage,
    AddShape,
    Effects,
    Run,
    Options,
    OutputFolder,
    LatestVersion,
    Play,
    Pause,
    Stop,
    Snapshot,
    SnapshotMenu,
    Sound,
    Mute,
};

// The picture in `color`, with a paler version for the disabled state.
QIcon MakeMainIcon(MainIcon kind, const QColor& color);
