/*
 * Encodes and decodes the byte messages of the single-instance socket. The encoder builds the
 * records first, so the frame count is known before the header is written. InstanceRequestLength
 * lets a reader decide from a prefix whether to wait, read or drop. The decoder then checks one
 * exactly sized request.
 */
#include "app/startup/InstanceRequest.h"

#include <QFile>
#include <QtEndian>

#include "app/startup/CommandLine.h"

namespace {

constexpr QByteArrayView kRaiseLine = "raise\n";
constexpr QByteArrayView kOpenLine = "open\n";
constexpr qint64 kCountSize = 4;
// 5 is the length of "open\n", so an open request's records start at byte 9.
constexpr qint64 kOpenHeader = 5 + kCountSize;  // the line and the frame's count

void AppendCount(QByteArray& out, quint32 count) {
    char bytes[kCountSize];
    qToBigEndian(count, bytes);
    out.append(bytes, kCountSize);
}

quint32 CountAt(QByteArrayView bytes, qint64 at) {
    return qFromBigEndian<quint32>(bytes.data() + at);
}

}  // namespace

QByteArray EncodeInstanceRequest(const QString& workingFolder, const QStringList& paths) {
    if (paths.isEmpty()) return kRaiseLine.toByteArray();
    QByteArray records;
    // Example: folder "/w" and path "a" give records of 4+2+4+1 = 11 bytes, so the whole request
    // is 9 + 11 = 20 bytes.
    for (const QString& name : QStringList{workingFolder} + paths) {
        const QByteArray bytes = QFile::encodeName(name);
        AppendCount(records, static_cast<quint32>(bytes.size()));
        records += bytes;
        // Checking after each record stops the buffer growing once it passes the ceiling.
        if (records.size() > kMaxOpenFrame) return {};
    }
    QByteArray request = kOpenLine.toByteArray();
    AppendCount(request, static_cast<quint32>(records.size()));
    return request + records;
}

qint64 InstanceRequestLength(QByteArrayView received) {
    const auto startsAs = [&received](QByteArrayView line) {
        const qint64 n = std::min<qint64>(received.size(), line.size());
        // Only the received prefix is compared, so a partial "ra", or no bytes at all, counts as
        // the start of a request and the caller waits on 0 instead of dropping it.
        return received.first(n) == line.first(n);
    };
    if (startsAs(kRaiseLine)) return received.size() >= kRaiseLine.size() ? kRaiseLine.size() : 0;
    if (!startsAs(kOpenLine)) return -1;
    if (received.size() < kOpenHeader) return 0;
    const qint64 frame = CountAt(received, kOpenLine.size());
    return frame > kMaxOpenFrame ? -1 : kOpenHeader + frame;
}

std::optional<InstanceRequest> DecodeInstanceRequest(QByteArrayView request) {
    const qint64 length = InstanceRequestLength(request);
    // Requiring equality with the full length rejects trailing bytes.
    if (length <= 0 || length != request.size()) return std::nullopt;
    if (request == kRaiseLine) return InstanceRequest{};

    QStringList names;
    for (qint64 at = kOpenHeader; at < request.size();) {
        if (request.size() - at < kCountSize) return std::nullopt;
        const qint64 size = CountAt(request, at);
        at += kCountSize;
        if (size == 0 || size > request.size() - at) return std::nullopt;
        const QByteArrayView bytes = request.sliced(at, size);
        if (bytes.contains('\0')) return std::nullopt;
        names << QFile::decodeName(bytes.toByteArray());
        at += size;
    }
    // The encoder makes an open request only when there is at least one path, so a valid one
    // always has at least two names.
    if (names.size() < 2 || !names.first().startsWith(u'/')) return std::nullopt;
    const QString workingFolder = names.takeFirst();
    return InstanceRequest{true, AbsolutePaths(workingFolder, names)};
}
