/*
 * Turns an FFmpeg error code into its message text via av_strerror.
 */
#include "media/AvErrorText.h"

extern "C" {
#include <libavutil/error.h>
}

QString AvErrorText(int error) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, buf, sizeof buf);
    return QString::fromUtf8(buf);
}
