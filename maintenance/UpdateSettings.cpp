#include "maintenance/UpdateSettings.h"

#include "app/AboutWindow.h"
#include "maintenance/Manifest.h"

double ProgramVersion() {
    return ParseVersion(QLatin1String(AboutWindow::kVersion));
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
