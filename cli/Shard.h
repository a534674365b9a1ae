#pragma once
// `--shard K/N`: the share of a batch one worker of N converts. Every input
// belongs to one share, decided by its path relative to the folder it was
// found in (or, for a file named itself, the argument as given) alone: the
// first 8 bytes of the SHA-256 of that path's bytes, read as a big-endian
// number, modulo N. So workers agree without talking to each other, and
// files added later never move an existing one to another share.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

struct Shard {
    int index = 0;  // K, 0 <= K < N
    int count = 1;  // N
};

// "K/N" with 0 <= K < N; nothing, and why in *error, otherwise.
std::optional<Shard> ParseShard(const QString& text, QString* error);

// The number the share is taken from (see above).
uint64_t ShardHash(const QByteArray& relativePath);

bool InShard(const Shard& shard, const QByteArray& relativePath);
