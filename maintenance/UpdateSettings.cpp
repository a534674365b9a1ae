/*
 * Reads the update host from the settings, with a built-in default, and the program version as a
 * number, and builds the URL of one file in a host's update folder.
 */
#include "maintenance/UpdateSettings.h"

#include "maintenance/Manifest.h"
#include "settings/ProgramVersion.h"

double ProgramVersion() {
    return ParseVersion(QLatin1String(kProgramVersion));
}

QString UpdateHost(const Settings& settings) {
    return settings.ReadText(QLatin1String(kUpdateHostKey), QLatin1String(kDefaultUpdateHost));
}

QUrl UpdateFileUrl(const QString& host, const QString& name) {
    QString base = host.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QString address = base + QStringLiteral("/update/pro/") + name;
    return IsWebAddress(address) ? QUrl(address, QUrl::StrictMode) : QUrl();
}
