#pragma once
// Where updates come from and whom to trust: the update host and the
// release public key are Setup.ini keys, so a mirror or a re-keyed release
// needs no new build; the defaults are this installation's own.

#include <QString>
#include <QUrl>

#include "app/Settings.h"

inline constexpr char kUpdateHostKey[] = "UpdateHost";
inline constexpr char kUpdateKeyKey[] = "UpdateKey";
inline constexpr char kDefaultUpdateHost[] = "https://updates.tessaly.invalid";
// The release key's public half (Ed25519, base64).
inline constexpr char kDefaultUpdateKey[] = "VQ4qiremTxp4Pr7OdUWUrpJg0Y7qG+OLrFbuB0ca/UQ=";

// The program's version, which a manifest's version must exceed: the About
// window's version label.
double ProgramVersion();

QString UpdateHost(const Settings& settings);
QString UpdatePublicKey(const Settings& settings);

// A file of the update folder "/update/pro/" on the host ("up.txt",
// "SHA256SUMS"...); an invalid URL when the host is no http(s) address.
QUrl UpdateFileUrl(const QString& host, const QString& name);
