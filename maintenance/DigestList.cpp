/*
 * Reads a text digest list into a name-to-SHA-256 map, a name-to-size map and release and expiry
 * times, refusing the whole list on any malformed or repeated entry. FreshnessProblem then judges
 * the parsed times, and Lists compares a stored digest with one from FileSha256. The remaining
 * helpers decode a fixed-size key or signature from hex or base64 and check an Ed25519 signature
 * with libsodium.
 */
#include "maintenance/DigestList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cctype>

#include <sodium.h>

namespace {

bool IsHex(const QByteArray& text) {
    for (const char c : text) {
        // An empty text passes, so callers check the length first.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Raw bytes of `text` in base64 or hex when they come to `size` bytes.
QByteArray DecodeFixed(const QByteArray& text, qsizetype size) {
    const QByteArray trimmed = text.trimmed();
    // Hex is tried only at exactly twice the size in digits; otherwise strict base64 must decode
    // to exactly the size, and anything else yields empty.
    if (trimmed.size() == size * 2 && IsHex(trimmed)) return QByteArray::fromHex(trimmed);
    const auto decoded =
        QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == size) return decoded.decoded;
    return QByteArray();
}

// "2026-12-14T09:30:00Z": UTC, to the second, nothing else.
QDateTime ReadUtcTime(const QByteArray& text) {
    // Only the 20-character form ending in "Z" is read, and the parsed time must also come out as
    // UTC.
    if (text.size() != 20 || !text.endsWith('Z')) return QDateTime();
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    return time.isValid() && time.timeSpec() == Qt::UTC ? time : QDateTime();
}

}  // namespace

std::optional<DigestList> DigestList::Parse(const QByteArray& text) {
    DigestList list;
    for (QByteArray line : text.split('\n')) {
        // Dropping a trailing carriage return lets CRLF files parse like LF files.
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        if (line.startsWith('#')) {
            if (!list.ReadField(line.mid(1))) return std::nullopt;
            continue;
        }
        // 64 hex digits, a space, then " " or "*", then the name.
        if (line.size() < 67 || line.at(64) != ' ' || (line.at(65) != ' ' && line.at(65) != '*'))
            return std::nullopt;
        const QByteArray hex = line.left(64);
        if (!IsHex(hex)) return std::nullopt;
        const QString name = QString::fromUtf8(line.mid(66));
        // A name listed twice rejects the whole list rather than keeping either digest.
        if (list.digests_.contains(name)) return std::nullopt;
        list.digests_.insert(name, QByteArray::fromHex(hex));
    }
    // A size belongs to a listed name.
    for (auto it = list.sizes_.constBegin(); it != list.sizes_.constEnd(); ++it) {
        if (!list.digests_.contains(it.key())) return std::nullopt;
    }
    return list;
}

bool DigestList::ReadField(const QByteArray& field) {
    const QByteArray text = field.trimmed();
    const qsizetype space = text.indexOf(' ');
    const QByteArray key = space < 0 ? text : text.left(space);
    const QByteArray value = space < 0 ? QByteArray() : text.mid(space + 1);
    if (key == "release" || key == "expires") {
        QDateTime& time = key == "release" ? released_ : expires_;
        // A second release or expiry field fails the parse instead of overwriting the first.
        if (time.isValid()) return false;
        time = ReadUtcTime(value);
        return time.isValid();
    }
    if (key == "size") {
        // "<bytes> <name>"; the name is the rest of the line, spaces and all.
        const qsizetype gap = value.indexOf(' ');
        // No space, or a space first, means there is no byte count.
        if (gap <= 0) return false;
        const QByteArray digits = value.left(gap);
        // The digits-only check refuses what toLongLong alone would accept, such as "+5".
        const bool decimal =
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        bool ok = false;
        const qint64 size = digits.toLongLong(&ok);
        const QString name = QString::fromUtf8(value.mid(gap + 1));
        if (!decimal || !ok || size < 0 || name.isEmpty() || sizes_.contains(name)) return false;
        sizes_.insert(name, size);
        return true;
    }
    // Comments and fields of later lists.
    return true;
}

bool DigestList::Lists(const QString& name, const QByteArray& sha256) const {
    const auto it = digests_.constFind(name);
    // An empty digest never matches, so a file FileSha256 could not read is never counted as
    // listed.
    return it != digests_.constEnd() && !sha256.isEmpty() && *it == sha256;
}

QString FreshnessProblem(const DigestList& list, const QDateTime& now,
                         const QDateTime& runningRelease) {
    if (!list.Released().isValid() || !list.Expires().isValid())
        return QStringLiteral("the list has no release date or expiry");
    if (list.Released() < runningRelease)
        return QStringLiteral("the list is older than the running release");
    // A list whose expiry equals now already counts as expired.
    if (!(now < list.Expires())) return QStringLiteral("the list has expired");
    return QString();
}

QByteArray DecodePublicKey(const QString& text) {
    return DecodeFixed(text.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

bool VerifySignature(const QByteArray& message, const QByteArray& signature,
                     const QByteArray& publicKey) {
    // Without a working libsodium or with a key other than 32 raw bytes, nothing verifies.
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    QByteArray raw = signature;
    // A signature of exactly 64 bytes is used raw; any other length is decoded as hex or base64
    // text first.
    if (raw.size() != crypto_sign_BYTES) raw = DecodeFixed(signature, crypto_sign_BYTES);
    if (raw.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(raw.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error part-way returns empty rather than the digest of a partial file.
    if (!hash.addData(&file)) return QByteArray();
    return hash.result();
}
