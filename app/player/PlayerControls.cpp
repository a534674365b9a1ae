/*
 * Holds the preview player's control state and turns user commands into player calls. Player
 * signals arrive through OnState, OnPosition and the fileOpened lambda, which update buttons_, the
 * seek knob, position_ and videoDuration_; state changes are announced by changed() for the
 * widgets to redraw. Both knobs share drag_, so each Press must come before its Move and Release
 * calls, and a knob moves by the screen distance between successive pointer events.
 */
#include "app/player/PlayerControls.h"

#include "app/player/KnobMath.h"
#include "app/player/Snapshots.h"
#include "conversion/JobList.h"
#include "conversion/RunProgress.h"

#include <algorithm>

PlayerControls::PlayerControls(Player& player, const JobList& jobs, Snapshots& snapshots,
                               QObject* parent)
    : QObject(parent),
      player_(player),
      jobs_(jobs),
      snapshots_(snapshots),
      seekKnob_(knob::kSeekStart),
      volumeKnob_(knob::kVolumeFull) {
    connect(&player_, &Player::stateChanged, this, &PlayerControls::OnState);
    connect(&player_, &Player::positionChanged, this, &PlayerControls::OnPosition);
    // A newly opened file makes the duration known and starts the read-out again at 0.
    connect(&player_, &Player::fileOpened, this, [this](qint64 duration) {
        videoDuration_ = duration;
        position_ = 0;
        emit changed();
    });
}

QString PlayerControls::TimeText() const {
    const QString duration =
        videoDuration_ > 0 ? FormatRunTime(videoDuration_) : QString::fromLatin1(kUnknownRunTime);
    // A negative reported position is shown as 0.
    return FormatRunTime(std::max<int64_t>(position_, 0)) + QStringLiteral(" / ") + duration;
}

int PlayerControls::SeekFill() const {
    return knob::SeekFillWidth(seekKnob_);
}

int PlayerControls::VolumeFill() const {
    return knob::VolumeFillWidth(volumeKnob_);
}

bool PlayerControls::HasStream() const {
    return player_.HasVideo() || player_.HasAudio();
}

void PlayerControls::Play() {
    const int selected = jobs_.SelectedJob();
    if (selected < 0 || selected >= jobs_.Count()) return;
    const QString& source = jobs_.At(selected).SourcePath;
    // Resumes only when the open file is the selected job's and it has a video or audio stream;
    // otherwise the file is closed and opened afresh.
    if (player_.FileName() == source && HasStream()) {
        player_.Resume();
    } else {
        player_.Close();
        // A file the player cannot open leaves the controls as they are.
        player_.Open(source, kPanelSize);
    }
    // Set after either branch, whether or not the open succeeded.
    player_.SetVolume(knob::VolumeForKnob(volumeKnob_));
    // The buttons say whether the sound is muted, whatever file is open.
    player_.SetMute(muted_);
}

void PlayerControls::Cue() {
    const int selected = jobs_.SelectedJob();
    if (selected < 0 || selected >= jobs_.Count()) return;
    player_.Close();
    // Unlike Play, a failed open returns before volume and mute are set.
    if (!player_.Open(jobs_.At(selected).SourcePath, kPanelSize)) return;
    player_.SetVolume(knob::VolumeForKnob(volumeKnob_));
    player_.SetMute(muted_);
    // Held before the clock starts: the first picture still comes and stays.
    player_.Pause();
}

void PlayerControls::Pause() {
    player_.Pause();
}

void PlayerControls::Stop() {
    player_.Stop();
}

void PlayerControls::SeekPress(int screenX) {
    drag_.MouseDragging = true;
    drag_.LastMousePos.setX(screenX);
}

void PlayerControls::SeekMove(int screenX) {
    if (!drag_.MouseDragging) return;
    // The knob moves by the pointer's travel since the last event: knob 500, last x 900 and now
    // 910 give 510.
    const int candidate = seekKnob_ + (screenX - drag_.LastMousePos.x());
    // Stored even when the candidate is refused, so travel past an end is dropped rather than
    // saved up.
    drag_.LastMousePos.setX(screenX);
    if (knob::SeekKnobAccepts(candidate)) SetSeekKnob(candidate);
    const int64_t position = knob::SeekPositionForKnob(seekKnob_, videoDuration_);
    // Only the first move that finds playback running pauses it and marks the drag to resume on
    // release.
    if (!player_.IsPaused()) {
        player_.Pause();
        drag_.ResumeAfterDrag = true;
    }
    // Seeks on every move, even when the knob did not change.
    player_.Seek(position);
}

void PlayerControls::SeekRelease() {
    drag_.MouseDragging = false;
    if (drag_.ResumeAfterDrag) {
        drag_.ResumeAfterDrag = false;
        player_.Resume();
    }
    // With no stream open the knob goes back to the start of the bar.
    if (!HasStream()) SetSeekKnob(knob::kSeekStart);
}

void PlayerControls::VolumePress(int screenX) {
    drag_.MouseDragging = true;
    drag_.LastMousePos.setX(screenX);
}

void PlayerControls::VolumeMove(int screenX) {
    if (!drag_.MouseDragging) return;
    const int candidate = volumeKnob_ + (screenX - drag_.LastMousePos.x());
    drag_.LastMousePos.setX(screenX);
    // Emits only when the knob really moved, but the volume below is sent on every move.
    if (knob::VolumeKnobAccepts(candidate) && candidate != volumeKnob_) {
        volumeKnob_ = candidate;
        emit changed();
    }
    player_.SetVolume(knob::VolumeForKnob(volumeKnob_));
}

void PlayerControls::VolumeRelease() {
    drag_.MouseDragging = false;
    if (jobs_.IsEmpty()) {
        // With an empty list the released knob springs back to full volume (240).
        volumeKnob_ = knob::kVolumeFull;
        player_.SetVolume(knob::VolumeForKnob(volumeKnob_));
        emit changed();
    }
}

void PlayerControls::MuteSound() {
    if (jobs_.IsEmpty()) return;
    muted_ = true;
    player_.SetMute(true);
    emit changed();
}

void PlayerControls::UnmuteSound() {
    if (jobs_.IsEmpty()) return;
    muted_ = false;
    player_.SetMute(false);
    emit changed();
}

QString PlayerControls::TakeSnapshot() {
    const int selected = jobs_.SelectedJob();
    // An empty path when no job is selected.
    if (selected < 0 || selected >= jobs_.Count()) return {};
    return snapshots_.Take(player_.CurrentFrame(), jobs_.At(selected).ShortPath);
}

// Stops the player first, then calls the free ApplyListChange, written with :: because this
// member's name hides it.
void PlayerControls::ApplyListChange(bool playEnabled, bool stopEnabled, bool hidePanel) {
    player_.Stop();
    ::ApplyListChange(buttons_, playEnabled, stopEnabled, hidePanel);
    emit changed();
}

void PlayerControls::OnState(PlayerState state) {
    ApplyPlayerState(buttons_, state);
    // A stop puts the knob and the read-out back at the start; changed() is emitted below in every
    // case.
    if (state == PlayerState::Stop) {
        seekKnob_ = knob::kSeekStart;
        position_ = 0;
    }
    emit changed();
}

void PlayerControls::OnPosition(qint64 position) {
    if (position_ != position) {
        position_ = position;
        emit changed();
    }
    // During a drag the knob follows the pointer, not the player: reported positions then update
    // only the read-out.
    if (drag_.MouseDragging) return;
    SetSeekKnob(knob::SeekKnobForPosition(position, videoDuration_));
}

void PlayerControls::SetSeekKnob(int knob) {
    // Emits only on a real change, so repeated equal positions cause no redraws.
    if (knob == seekKnob_) return;
    seekKnob_ = knob;
    emit changed();
}
