#pragma once
// A release signed with a key pair made for the test: the manifest, the
// files and the signed digest list, served by an UpdateServer.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "UpdateServer.h"

struct ReleaseFile {
    QString urlPath;      // where the server offers it
    QString destination;  // the manifest's destination line
    QString installPath;  // the name it is listed under in SHA256SUMS
    QByteArray body;
};

class TestRelease {
  public:
    TestRelease();

    QString PublicKeyBase64() const;
    QByteArray Sign(const QByteArray& message) const;

    // "2.7\n<news>\n<download>" + the pairs + "<end>\n".
    static QByteArray ManifestFor(const UpdateServer& server, const QList<ReleaseFile>& files,
                                  const QByteArray& version = "2.7");
    // sha256sum lines for the manifest and the files, then the release
    // time (a minute ago unless given), the expiry (in 30 days unless given)
    // and the sizes. `fields` replaces those "#" lines when not empty.
    static QByteArray DigestsFor(const QByteArray& manifest, const QList<ReleaseFile>& files,
                                 const QByteArray& fields = {});
    // The "#" lines of a list released and expiring at these times.
    static QByteArray Dates(const QDateTime& released, const QDateTime& expires);

    // Serves up.txt, the files, SHA256SUMS and its signature; returns the
    // manifest.
    QByteArray Publish(UpdateServer& server, const QList<ReleaseFile>& files) const;
    // Serves this manifest text as up.txt with its signed list (no files).
    void PublishManifest(UpdateServer& server, const QByteArray& manifest) const;
    // Serves SHA256SUMS and its signature.
    void PublishList(UpdateServer& server, const QByteArray& sums) const;

  private:
    QByteArray public_;
    QByteArray secret_;
};
