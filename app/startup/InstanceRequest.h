#pragma once

// What a later start says to the running instance over its local socket.
// Either the line "raise\n" alone, or the line "open\n" followed by one
// frame: a 32-bit big-endian byte count, then that many bytes of records,
// each a 32-bit big-endian length and a file name in the local encoding.
// The first record is the later start's working folder, the others are the
// paths from its command line as given. The peer is outside input: every
// length is checked against what arrived and against a ceiling before
// anything is read or allocated.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// The largest frame taken: far above any command line the kernel passes.
inline constexpr qint64 kMaxOpenFrame = 16 * 1024 * 1024;

struct InstanceRequest {
    bool open = false;  // false: only come to the front
    QStringList paths;  // absolute, for an open request
};

// "raise\n" when `paths` is empty, else the open request; empty when the
// request would pass the ceiling.
QByteArray EncodeInstanceRequest(const QString& workingFolder, const QStringList& paths);

// How many bytes the request at the start of `received` takes, judged from
// its first bytes: 0 while that cannot be told yet, -1 when `received` does
// not start a request (or announces one above the ceiling).
qint64 InstanceRequestLength(QByteArrayView received);

// Decodes one whole request of InstanceRequestLength bytes. Nothing for a
// malformed one: a record that overruns the frame, bytes left over, an empty
// name or one with a NUL byte, a working folder that is not absolute. The
// paths come back made absolute against the sender's working folder.
std::optional<InstanceRequest> DecodeInstanceRequest(QByteArrayView request);
