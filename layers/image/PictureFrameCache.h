#pragma once
// Decoded frames of picture files, shared by every image layer: the live
// layers on the user-interface thread and a conversion's copies on its
// worker thread. An animated picture then decodes each frame once instead
// of on every change of frame, and a layer moving to the next frame
// continues the file's decoder where it stopped instead of starting over.
// Frames are keyed by the file's path, size and modification time, so a
// file replaced on disk is read anew. The cache is bounded (least recently
// used frames go first) and guarded by a mutex; the drawing is the same as
// decoding the frame each time.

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
