/*
 * ParseShard turns "K/N" text into a Shard, and InShard compares ShardHash modulo N with K.
 */
#include "cli/Shard.h"

#include <QCryptographicHash>
#include <QRegularExpression>

std::optional<Shard> ParseShard(const QString& text, QString* error) {
    // Each side is limited to six digits, so toInt cannot overflow. "3/3" and "0/0" are refused by
    // the range check.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})/(\\d{1,6})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (match.hasMatch()) {
        const Shard shard{match.captured(1).toInt(), match.captured(2).toInt()};
        if (shard.count > 0 && shard.index < shard.count) return shard;
    }
    *error = QStringLiteral("--shard: \"%1\" is not K/N with 0 <= K < N").arg(text);
    return std::nullopt;
}

uint64_t ShardHash(const QByteArray& relativePath) {
    const QByteArray digest = QCryptographicHash::hash(relativePath, QCryptographicHash::Sha256);
    uint64_t value = 0;
    // Big-endian: digest byte 0 ends up in the top eight bits of the value, and byte 7 in the
    // lowest.
    for (int i = 0; i < 8; ++i) value = value << 8 | static_cast<uint8_t>(digest[i]);
    return value;
}

bool InShard(const Shard& shard, const QByteArray& relativePath) {
    return ShardHash(relativePath) % static_cast<uint64_t>(shard.count) ==
           static_cast<uint64_t>(shard.index);
}
