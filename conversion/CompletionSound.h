#pragma once
// The sound played when a file of a run is finished: a wave file over SDL
// audio, started without waiting for it. A file that is missing or no wave
// file, or a machine without audio output, simply stays silent: the run
// never shows an error for its sound.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

class CompletionSound : public QObject {
    Q_OBJECT
  public:
    explicit CompletionSound(QObject* parent = nullptr);
    // Cuts a sound still playing off and lets go of SDL audio.
    ~CompletionSound() override;

    // Starts the wave file and returns at once; a sound still playing is cut
    // off first. False (and silence) when nothing could be started. SDL audio
    // is set up on the first call; the device is closed when the sound ends,
    // which the owner thread's event loop notices.
    bool Play(const QString& path);
    bool IsPlaying() const { return device_ != 0; }

  private:
    void CheckQueue();
    void CloseDevice();

    uint32_t device_ = 0;
    bool audioStarted_ = false;  // this object holds a reference on SDL's audio
    int tailMs_ = 0;             // the device's last buffer, still sounding
    QTimer poll_;
    QTimer tail_;
};
