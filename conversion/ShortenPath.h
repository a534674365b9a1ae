#pragma once
// Shortening a path for display: inner folders give way to ".." from the
// innermost outwards, keeping the start of the path and the file name.

#include <QString>

// `path` shortened to at most `limit` characters where folders allow; a
// path that stays too long is cut to `limit` characters followed by "..".
// Job titles use 45, the progress window's clip line 63.
QString ShortenPath(const QString& path, int limit);
