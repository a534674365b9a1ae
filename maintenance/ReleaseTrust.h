#pragma once
// Whom the update trusts and since when: the release public key (a
// Setup.ini key, so a re-keyed release needs no new build) and the moment
// this build was released, before which no signed list is accepted. Shared
// by the program and tessaly-upgrade, which checks the copied list again.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "maintenance/DigestList.h"
#include "settings/Settings.h"

inline constexpr char kUpdateKeyKey[] = "UpdateKey";
// The release key's public half (Ed25519, base64).
inline constexpr char kDefaultUpdateKey[] = "VQ4qiremTxp4Pr7OdUWUrpJg0Y7qG+OLrFbuB0ca/UQ=";
// When this version was released (UTC); moves with the About window's
// version label at every release.
inline constexpr char kProgramReleased[] = "2026-12-01T00:00:00Z";

QString UpdatePublicKey(const Settings& settings);
QDateTime ProgramReleased();

// The digest list when `signature` is the release key's signature of
// `sums`, the list reads and it is fresh at `now`; nothing otherwise.
std::optional<DigestList> VerifiedDigestList(const QByteArray& sums, const QByteArray& signature,
                                             const QByteArray& publicKey, const QDateTime& now);
