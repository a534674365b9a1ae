#pragma once
// Frame-by-frame decoding of one video file over the FFmpeg libraries, plus
// the facts that probing, the information window and the previews read (the
// texts that describe them are in MediaTexts.h). FFmpeg stays behind this
// header, so its users need no FFmpeg include paths.

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

#include "media/InputFile.h"

// The file as the container reports it.
struct MediaFileFacts {
    QString path;
    int64_t duration = -1;  // container duration in microseconds; -1 when unknown
    int64_t size = -1;      // bytes
    int64_t bitRate = 0;    // container bit rate in bit/s; 0 when unknown
};

// The default video stream (the one that is decoded).
struct MediaVideoFacts {
    int streamIndex = -1;
    int width = 0;
    int height = 0;
    int frameRateNum = 0;  // av_guess_frame_rate; 0/0 when FFmpeg cannot tell
    int frameRateDen = 0;
    int sampleAspectNum = 0;  // av_guess_sample_aspect_ratio; 0/1 when unknown
    int sampleAspectDen = 1;
    // Display matrix rotation as FFmpeg reports it (av_display_rotation_get,
    // rounded): counter-clockwise degrees in -180..180, the "rotation" of
    // ffprobe's side data. 0 without a matrix. The decoded pictures are NOT
    // rotated; showing them upright means turning them counter-clockwise by
    // this (as FFmpeg's autorotation does).
    int rotation = 0;
    // FFmpeg's one-line codec description, e.g. "Video: h264 (High) (avc1 /
    // 0x31637661), yuv420p(progressive), 320x240 [SAR 1:1 DAR 4:3], 287 kb/s".
    QString description;
};

// The best audio stream for the video stream. Without one, streamIndex and
// the numbers are -1 (so their texts contain "-") and the description is empty.
struct MediaAudioFacts {
    int streamIndex = -1;
    int64_t bitRate = -1;  // bit/s as the stream reports it; 0 when it reports none
    int sampleRate = -1;
    int channels = -1;
    QString description;  // "Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, ..."
};

// One open file at a time. Not thread-safe: owned and used by one thread.
class Decoder {
  public:
    // How long opening may spend detecting the format and reading the
    // stream information before it gives up.
    static constexpr int kOpenTimeoutMs = media::InputFile::kOpenTimeoutMs;

    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decoding threads for the files opened from now on; 0 (the default)
    // lets FFmpeg pick by the number of cores. A probing pool that runs one
    // decoder per core passes 1.
    void SetThreadCount(int count);

    // Opens a regular file that holds a decodable video stream: detects the
    // container, reads the stream information (bounded by kOpenTimeoutMs)
    // and opens the video decoder. No frame is held afterwards. On failure
    // nothing stays open and ErrorText() says why.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const;
    QString ErrorText() const;

    // Decodes the next picture of the video stream; true when one was
    // produced. At the end of the stream the decoder is drained first; then
    // this returns false, AtEnd() becomes true and the last picture stays held.
    bool DecodeNextFrame();
    // Holds the picture shown at `microseconds` (on the FrameTime() scale):
    // the last frame whose time is <= the target. A target before the
    // first frame gives the first frame, one past the end gives the last
    // frame (and AtEnd()). DecodeNextFrame() then goes on with the frame
    // after the one held. False when no frame could be decoded.
    bool Seek(int64_t microseconds);
    // Back to before the first frame: no frame is held and the next
    // DecodeNextFrame() yields the first one. False when none can be decoded.
    bool Rewind();
    // The held frame's presentation time in microseconds from the start of
    // the video stream (best-effort timestamp minus the stream's start time,
    // or the container's when the stream has none); negative when no frame
    // is held.
    int64_t FrameTime() const;
    bool AtEnd() const;
    // The held frame as QImage::Format_RGB32 at the decoded picture size;
    // a null image when no frame is held.
    QImage CopyFrame() const;

    // Facts of the open file; defaults when nothing is open.
    const MediaFileFacts& File() const;
    const MediaVideoFacts& Video() const;
    const MediaAudioFacts& Audio() const;
    // The information text, one fact a line, each line ending in LF:
    //   File Name: <path>
    //   File Size: <FileSizeText>
    //   Duration: <DurationText>
    //   Bit Rate: <BitRateText>
    // and one line for each stream in file order as FFmpeg lists them, e.g.
    //   Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), ...
    // Empty when nothing is open.
    QString InformationText() const;

  private:
    struct State;
    std::unique_ptr<State> d_;
};

// FFmpeg writes its own complaints about bad files to stderr. false
// silences it (for the batch command and tests); true shows errors and
// warnings. Process-wide.
void SetMediaLibraryMessages(bool shown);
