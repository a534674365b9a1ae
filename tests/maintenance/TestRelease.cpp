/*
 * Builds and serves a signed release for update tests. The constructor makes a fresh libsodium
 * signing key pair. Only SHA256SUMS is signed, and it lists the digests of up.txt and of each
 * file, so the signature covers everything served. Publish builds the manifest first, because the
 * list needs its digest. It then serves up.txt, the files, and finally the list with its detached
 * signature.
 */
#include "TestRelease.h"

#include <QCryptographicHash>

#include <sodium.h>

TestRelease::TestRelease()
    : public_(crypto_sign_PUBLICKEYBYTES, 0), secret_(crypto_sign_SECRETKEYBYTES, 0) {
    // sodium_init returns a negative value only on failure; a repeat call on an initialised
    // library is not an error.
    if (sodium_init() < 0) qFatal("libsodium cannot start");
    // Writes straight into the zeroed buffers that were sized to libsodium's key lengths.
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(public_.data()),
                        reinterpret_cast<unsigned char*>(secret_.data()));
}

QString TestRelease::PublicKeyBase64() const {
    return QString::fromLatin1(public_.toBase64());
}

QByteArray TestRelease::Sign(const QByteArray& message) const {
    QByteArray signature(crypto_sign_BYTES, 0);
    // Writes a detached signature of crypto_sign_BYTES; the length output is null because the size
    // is fixed.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secret_.constData()));
    return signature;
}

QByteArray TestRelease::ManifestFor(const UpdateServer& server, const QList<ReleaseFile>& files,
                                    const QByteArray& version) {
    // With version "2.7" this starts "2.7\nVersion 2.7 is out.\n<download>". Each file then adds
    // its server URL and its destination, each followed by a newline.
    QByteArray text = version + "\nVersion " + version + " is out.\n<download>";
    for (const ReleaseFile& file : files) {
        text += server.Url(file.urlPath).toUtf8() + "\n" + file.destination.toUtf8() + "\n";
    }
    return text + "<end>\n";
}

QByteArray TestRelease::Dates(const QDateTime& released, const QDateTime& expires) {
    const auto utc = [](const QDateTime& time) {
        // Times are converted to UTC before formatting, so the text does not depend on the local
        // time zone.
        return time.toUTC().toString(Qt::ISODate).toLatin1();
    };
    return "# release " + utc(released) + "\n# expires " + utc(expires) + "\n";
}

QByteArray TestRelease::DigestsFor(const QByteArray& manifest, const QList<ReleaseFile>& files,
                                   const QByteArray& fields) {
    const auto line = [](const QByteArray& body, const QString& name) {
        // Two spaces separate the hex digest from the name, as in sha256sum output.
        return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "  " +
               name.toUtf8() + "\n";
    };
    const auto size = [](const QByteArray& body, const QString& name) {
        return "# size " + QByteArray::number(body.size()) + " " + name.toUtf8() + "\n";
    };
    QByteArray sums = line(manifest, QStringLiteral("up.txt"));
    for (const ReleaseFile& file : files) sums += line(file.body, file.installPath);
    // A non-empty fields value replaces every date and size line, so none of the generated ones
    // are added.
    if (!fields.isEmpty()) return sums + fields;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The release time is set one minute back and the expiry 30 days ahead, so the list is valid
    // at the time of the test.
    sums += Dates(now.addSecs(-60), now.addDays(30));
    sums += size(manifest, QStringLiteral("up.txt"));
    for (const ReleaseFile& file : files) sums += size(file.body, file.installPath);
    return sums;
}

QByteArray TestRelease::Publish(UpdateServer& server, const QList<ReleaseFile>& files) const {
    const QByteArray manifest = ManifestFor(server, files);
    server.Serve(QStringLiteral("/update/pro/up.txt"), manifest);
    for (const ReleaseFile& file : files) server.Serve(file.urlPath, file.body);
    // The list is built from the same manifest bytes that were just served, so the digests match.
    PublishList(server, DigestsFor(manifest, files));
    return manifest;
}

void TestRelease::PublishManifest(UpdateServer& server, const QByteArray& manifest) const {
    server.Serve(QStringLiteral("/update/pro/up.txt"), manifest);
    // With no files, the list holds only the up.txt digest, the dates and the up.txt size.
    PublishList(server, DigestsFor(manifest, {}));
}

void TestRelease::PublishList(UpdateServer& server, const QByteArray& sums) const {
    server.Serve(QStringLiteral("/update/pro/SHA256SUMS"), sums);
    // The signature covers the exact bytes served as SHA256SUMS.
    server.Serve(QStringLiteral("/update/pro/SHA256SUMS.sig"), Sign(sums));
}
