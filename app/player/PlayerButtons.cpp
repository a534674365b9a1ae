/*
 * Updates a PlayerButtons value in place from a player state or a job-list change; any flag a case
 * does not set keeps its current value.
 */
#include "app/player/PlayerButtons.h"

void ApplyPlayerState(PlayerButtons& buttons, PlayerState state) {
    switch (state) {
        case PlayerState::Play:
        case PlayerState::Resume:
            buttons.playShown = false;
            buttons.stopEnabled = true;
            buttons.panelShown = true;
            buttons.snapshotEnabled = true;
            break;
        case PlayerState::Pause:
        // Pause and Step change only which of Play and Pause is shown.
        case PlayerState::Step:
            buttons.playShown = true;
            break;
        case PlayerState::Stop:
            buttons.panelShown = false;
            buttons.playEnabled = true;
            buttons.playShown = true;
            buttons.stopEnabled = false;
            buttons.snapshotEnabled = false;
            break;
    }
}

void ApplyListChange(PlayerButtons& buttons, bool playEnabled, bool stopEnabled, bool hidePanel) {
    buttons.playShown = true;
    buttons.playEnabled = playEnabled;
    buttons.stopEnabled = stopEnabled;
    buttons.snapshotEnabled = false;
    // With hidePanel false the panel keeps its current state.
    if (hidePanel) buttons.panelShown = false;
}
