#pragma once
// Decoded frames of picture files, shared by every image layer: the live
// layers on the user-interface thread and a conversion's copies on its
// worker thread. An animated picture then decodes each frame once instead
// of on every change of frame, and a layer moving to the next frame
// continues the file's decoder where it stopped instead of starting over.
// A file replaced on disk is read anew: frames are kept per version of a
// file, told by its path, device, inode, size and the nanosecond times of
// its last modification and status change. Timestamps tick coarsely, so a
// file modified or changed within two seconds before it was looked at could
// be rewritten once more without any of them moving; such a version is
// trusted only after the file's bytes were found unchanged, which is
// checked again on every look-up until the two seconds have passed. The
// cache is bounded (least recently used frames go first) and guarded by a
// mutex; the drawing is the same as decoding the frame each time.

#include <QString>
#include <cstddef>
#include <memory>

struct PictureFrame;

// Frame `index` of the file, clamped to the frames it holds; nothing when
// the file is missing or the frame cannot be decoded.
std::shared_ptr<const PictureFrame> CachedPictureFrame(const QString& path, int index);

// The most bytes of decoded frames kept (64 MiB unless set). 0 keeps no
// frame, though each file's decoder still remembers its place.
void SetPictureFrameCacheLimit(size_t bytes);
// Drops every kept frame and decoder.
void ClearPictureFrameCache();
