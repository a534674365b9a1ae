#pragma once
// Opening a video file for reading, the one way the decoder, a conversion's
// input and the player's sound all do it: a local regular file only (a
// FIFO or device would block, a folder named like a video is no input), as
// a "file:" URL with only the file protocol allowed (a colon in the name is
// no protocol, and playlists inside the file reach nothing else), with the
// format detected and the stream information read within a deadline.

#include <QString>
#include <chrono>

struct AVFormatContext;

namespace media {

class InputFile {
  public:
    // How long opening may spend detecting the format and reading the
    // stream information before it gives up.
    static constexpr int kOpenTimeoutMs = 10000;

    // Where an open failed: the file itself, or its stream information.
    enum class Step { Opening, ReadingStreams };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` and reads its stream information; false with Error()
    // and FailedStep(), nothing left open.
    bool Open(const QString& path);
    void Close();

    // The demuxer; nullptr when nothing is open.
    AVFormatContext* Format() const { return fmt_; }
    const QString& Error() const { return error_; }
    Step FailedStep() const { return failedStep_; }

  private:
    using Clock = std::chrono::steady_clock;

    static int Interrupt(void* opaque);
    bool Fail(Step step, const QString& text);

    AVFormatContext* fmt_ = nullptr;
    // Armed while opening; the interrupt callback stops FFmpeg past it.
    Clock::time_point deadline_ = Clock::time_point::max();
    QString error_;
    Step failedStep_ = Step::Opening;
};

}  // namespace media
