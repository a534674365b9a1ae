/*
 * Reads the release key from settings with a built-in default and parses this build's release
 * moment. A digest list is accepted only when the sums are non-empty, the signature verifies, the
 * list parses and it passes the freshness check against that moment.
 */
#include "maintenance/ReleaseTrust.h"

QString UpdatePublicKey(const Settings& settings) {
    return settings.ReadText(QLatin1String(kUpdateKeyKey), QLatin1String(kDefaultUpdateKey));
}

QDateTime ProgramReleased() {
    return QDateTime::fromString(QLatin1String(kProgramReleased), Qt::ISODate);
}

std::optional<DigestList> VerifiedDigestList(const QByteArray& sums, const QByteArray& signature,
                                             const QByteArray& publicKey, const QDateTime& now) {
    if (sums.isEmpty() || !VerifySignature(sums, signature, publicKey)) return std::nullopt;
    std::optional<DigestList> list = DigestList::Parse(sums);
    if (!list || !FreshnessProblem(*list, now, ProgramReleased()).isEmpty()) return std::nullopt;
    return list;
}
