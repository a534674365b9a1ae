#pragma once
// A picture as a stream of 32-bit rows, for a pass that works over a whole
// picture a few rows at a time (the effects) while the picture stays in YUV:
// each row is taken to RGB as the pass reads it and back as it writes it, so
// the picture never exists whole in RGB and its rows stay in the cache.

#include <cstdint>
#include <functional>

namespace media {

// Row y, `width` 32-bit pixels (bytes B, G, R, A), into `scratch` (room for
// a row), or a pointer to the row where it already is. May be called from
// several threads at once, for different rows.
using PictureRowReader = std::function<const uint8_t*(int y, uint8_t* scratch)>;
// Rows y .. y + count - 1, finished (32-bit, opaque). y is a multiple of the
// block's rows; count is that many, or what is left at the picture's bottom.
// Never changes what the reader gives.
using PictureBlockWriter = std::function<void(int y, const uint8_t* const* rows, int count)>;
// Runs a pass over a `width` x `height` picture, reading every row once
// through `read` and writing every row once through `write`, in blocks of
// `blockRows` rows (1, 2 or 4).
using PictureRowPass =
    std::function<void(int width, int height, int blockRows, const PictureRowReader& read,
                       const PictureBlockWriter& write)>;

}  // namespace media
