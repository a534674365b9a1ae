#pragma once
// Where updates come from and whom to trust: the update host and the
// release public key are Setup.ini keys, so a mirror or a re-keyed release
// needs no new build; the defaults are this installation's own.

#include <QString>
#include <QUrl>

#include "maintenance/ReleaseTrust.h"
#include "settings/Settings.h"

inline constexpr char kUpdateHostKey[] = "UpdateHost";
inline constexpr char kDefaultUpdateHost[] = "https://updates.tessaly.invalid";

// The program's version (`kProgramVersion`, which the About window shows) as a
// number, which a manifest's version must exceed.
double ProgramVersion();

QString UpdateHost(const Settings& settings);

// A file of the update folder "/update/pro/" on the host ("up.txt",
// "SHA256SUMS"...); an invalid URL when the host is no http(s) address.
QUrl UpdateFileUrl(const QString& host, const QString& name);
