#pragma once
// FFmpeg's text for one of its error codes.

#include <QString>

// "No such file or directory", "Invalid data found when processing input".
QString AvErrorText(int error);
