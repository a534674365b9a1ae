#include "maintenance/DigestList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <cctype>

#include <sodium.h>

namespace {

bool IsHex(const QByteArray& text) {
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Raw bytes of `text` in base64 or hex when they come to `size` bytes.
QByteArray DecodeFixed(const QByteArray& text, qsizetype size) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.size() == size * 2 && IsHex(trimmed)) return QByteArray::fromHex(trimmed);
    const auto decoded =
        QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == size) return decoded.decoded;
    return QByteArray();
}

}  // namespace

std::optional<DigestList> DigestList::Parse(const QByteArray& text) {
    DigestList list;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        // 64 hex digits, a space, then " " or "*", then the name.
        if (line.size() < 67 || line.at(64) != ' ' || (line.at(65) != ' ' && line.at(65) != '*'))
            return std::nullopt;
        const QByteArray hex = line.left(64);
        if (!IsHex(hex)) return std::nullopt;
        const QString name = QString::fromUtf8(line.mid(66));
        if (list.digests_.contains(name)) return std::nullopt;
        list.digests_.insert(name, QByteArray::fromHex(hex));
    }
    return list;
}

bool DigestList::Lists(const QString& name, const QByteArray& sha256) const {
    const auto it = digests_.constFind(name);
    return it != digests_.constEnd() && !sha256.isEmpty() && *it == sha256;
}

QByteArray DecodePublicKey(const QString& text) {
    return DecodeFixed(text.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

bool VerifySignature(const QByteArray& message, const QByteArray& signature,
                     const QByteArray& publicKey) {
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    QByteArray raw = signature;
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
    if (!hash.addData(&file)) return QByteArray();
    return hash.result();
}
