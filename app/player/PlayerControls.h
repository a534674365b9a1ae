#pragma once
// The preview player's controls as state: Play, Pause, Stop, the seek and
// volume knobs, mute and the snapshot, driven by the player's events and
// the user's commands. Widgets show this state and forward input to it.

#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>

#include "app/player/KnobDrag.h"
#include "app/player/PlayerButtons.h"
#include "media/Player.h"

class JobList;
class Snapshots;

class PlayerControls : public QObject {
    Q_OBJECT
  public:
    // The video panel `Display`: pictures are scaled to fit inside it.
    static constexpr QSize kPanelSize{400, 300};

    PlayerControls(Player& player, const JobList& jobs, Snapshots& snapshots,
                   QObject* parent = nullptr);

    Player& Engine() const { return player_; }
    const PlayerButtons& Buttons() const { return buttons_; }
    int SeekKnob() const { return seekKnob_; }
    int SeekFill() const;
    int VolumeKnob() const { return volumeKnob_; }
    int VolumeFill() const;
    // The sound button mutes; the mute button (shown instead) undoes it.
    bool Muted() const { return muted_; }
    int64_t VideoDuration() const { return videoDuration_; }
    // The last position the player reported (0 after a stop).
    int64_t Position() const { return position_; }
    // The read-out beside the seek bar: "position / duration", each
    // "HH:MM:SS"; the duration "??:??:??" while unknown.
    QString TimeText() const;
    const KnobDrag& Drag() const { return drag_; }

    // `Play_Button`: resume the selected job's file when it is the one
    // open, else (re)open it; the volume comes from the knob either way.
    void Play();
    void Pause();
    void Stop();
    // A job was selected: its file opened and held at the start, showing its
    // first picture (with the watermark) until Play.
    void Cue();

    // The knobs, with the pointer's x on the screen.
    void SeekPress(int screenX);
    void SeekMove(int screenX);
    void SeekRelease();
    void VolumePress(int screenX);
    void VolumeMove(int screenX);
    void VolumeRelease();

    // `SOUND_button` and `Mute_button`; nothing while the job list is empty.
    void MuteSound();
    void UnmuteSound();

    // `snap_button`: the shown picture into the snapshot folder, at the
    // video's own upright size with the watermark and effects drawn (not the
    // panel's scaled copy); its path, empty when nothing was saved.
    QString TakeSnapshot();

    // A job-list change, which stops playback.
    void ApplyListChange(bool playEnabled, bool stopEnabled, bool hidePanel);

  signals:
    // Any of the state above changed.
    void changed();

  private:
    void OnState(PlayerState state);
    void OnPosition(qint64 position);
    void SetSeekKnob(int knob);
    bool HasStream() const;

    Player& player_;
    const JobList& jobs_;
    Snapshots& snapshots_;
    PlayerButtons buttons_;
    KnobDrag drag_;
    int seekKnob_;
    int volumeKnob_;
    bool muted_ = false;
    int64_t videoDuration_ = 0;
    int64_t position_ = 0;
};
