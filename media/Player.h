#pragma once
// The preview player: plays one file with its sound, showing every picture
// after the program's video hook has drawn into it. Demuxing and decoding run
// on the player's own threads, sound goes out through SDL2 and is the clock
// the pictures follow; the hook, the picture handed to the panel and every
// signal happen on the thread that owns the player (the UI thread).
// FFmpeg and SDL stay behind this header.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

enum class PlayerState { Play, Pause, Resume, Step, Stop };

class Player : public QObject {
    Q_OBJECT
  public:
    // Called for every picture about to be shown, before it is scaled for the
    // panel: `frame` is Format_RGB32 at the video's upright size (display
    // rotation applied), `time` its presentation time in microseconds from
    // the start of the stream. The hook changes the pixels in place.
    using VideoHook = std::function<void(QImage& frame, int64_t time)>;

    static constexpr int kDefaultVolume = 128;

    explicit Player(QObject* parent = nullptr);
    ~Player() override;

    // Opens `path` and starts playing it; pictures are scaled to fit inside
    // `panel` keeping the display aspect (sample aspect and rotation
    // honoured). An empty size means "the video's own display size". On
    // failure nothing stays open, no signal is sent and false is returned.
    bool Open(const QString& path, QSize panel);
    void Pause();
    void Resume();
    // Shows the next picture while paused (state Step).
    void Step();
    // Stops playing and goes back to the start; the file stays open.
    void Stop();
    // Stops and closes the file.
    void Close();
    // Shows the picture at `microseconds` (the last one whose time is <= it)
    // and goes on from there if playing.
    void Seek(int64_t microseconds);

    QString FileName() const;  // empty when nothing is open
    bool HasVideo() const;
    bool HasAudio() const;
    bool IsPaused() const;
    // The picture currently shown, as shown (panel-scaled, hook applied);
    // null before the first picture and after Close().
    QImage CurrentPicture() const;
    // The same picture before it was scaled for the panel: the video's
    // upright size with the hook's drawing, as a conversion writes it.
    QImage CurrentFrame() const;

    // 0..255 on the player's scale; 128 at first.
    void SetVolume(int volume);
    int Volume() const;
    void SetMute(bool mute);
    bool IsMuted() const;

    void SetVideoHook(VideoHook hook);

    // Pictures skipped because they were already late when their turn came,
    // since the last Open().
    int64_t DroppedFrames() const;

  signals:
    void fileOpened(qint64 durationMicroseconds);
    void positionChanged(qint64 microseconds);
    void stateChanged(PlayerState state);
    // A new picture to show in the panel (same as CurrentPicture()).
    void pictureShown(const QImage& picture);

  private:
    struct State;
    std::unique_ptr<State> d_;
};
