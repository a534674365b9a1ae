#pragma once
// What the player's buttons and the video panel show, and how the player's
// state events and the job list change it.

#include "media/Player.h"

struct PlayerButtons {
    bool playShown = true;  // Play and Pause share one place
    bool playEnabled = false;
    bool stopEnabled = false;
    bool snapshotEnabled = false;
    bool panelShown = false;  // the video panel `Display`

    bool pauseShown() const { return !playShown; }
    bool operator==(const PlayerButtons&) const = default;
};

// The state event: play and resume show Pause and enable Stop, the
// snapshot and the panel; pause and step show Play; stop hides the panel
// and leaves only Play live.
void ApplyPlayerState(PlayerButtons& buttons, PlayerState state);

// A change of the job list (which also stops playback): Play shown with the
// list's Play and Stop enabling, no snapshot, the panel hidden if asked.
void ApplyListChange(PlayerButtons& buttons, bool playEnabled, bool stopEnabled, bool hidePanel);
