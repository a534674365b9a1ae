#pragma once
// The signed digest list of a release. Beside the manifest the update
// server publishes "SHA256SUMS" (lines of 64 hex digits, two spaces and a
// name, as sha256sum writes them) and "SHA256SUMS.sig", the Ed25519
// signature of that file's exact bytes. The names are paths relative to the
// program folder ("bin/new.exe"), and "up.txt" for the manifest itself, so
// neither a file nor the manifest's version and destinations can be changed
// without the release key.
//
// Lines starting with "#" (which sha256sum -c skips) carry what makes the
// list fresh and bounded: "# release <UTC time>", "# expires <UTC time>"
// (ISO 8601, "2026-12-14T09:30:00Z") and "# size <bytes> <name>" for every
// listed name. Other "#" lines are left for later fields and skipped.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

inline constexpr char kManifestDigestName[] = "up.txt";
inline constexpr char kDigestListName[] = "SHA256SUMS";
inline constexpr char kSignatureName[] = "SHA256SUMS.sig";

class DigestList {
  public:
    // Nothing for a malformed line or a name listed twice; blank lines are
    // skipped and a "*" before the name (sha256sum's binary mark) is allowed.
    static std::optional<DigestList> Parse(const QByteArray& text);

    // The listed SHA-256 (32 raw bytes) of a name; empty when not listed.
    QByteArray Digest(const QString& name) const { return digests_.value(name); }
    bool Lists(const QString& name, const QByteArray& sha256) const;
    qsizetype Size() const { return digests_.size(); }
    // The signed size of a listed name; -1 when the list gives none.
    qint64 FileSize(const QString& name) const { return sizes_.value(name, -1); }

    // Invalid when the list does not say.
    QDateTime Released() const { return released_; }
    QDateTime Expires() const { return expires_; }

  private:
    bool ReadField(const QByteArray& line);

    QHash<QString, QByteArray> digests_;
    QHash<QString, qint64> sizes_;
    QDateTime released_;
    QDateTime expires_;
};

// Why a signed list may not be acted on at `now` by a program released at
// `runningRelease`; empty when it may. A list without a release date or an
// expiry, released before the running program, or expired is refused, so an
// older signed release cannot be served again.
QString FreshnessProblem(const DigestList& list, const QDateTime& now,
                         const QDateTime& runningRelease);

// A public key as Setup.ini holds it: 32 bytes in base64 or in hex. Empty
// when the text is neither.
QByteArray DecodePublicKey(const QString& text);

// True when `signature` (64 raw bytes, or their base64 text) is a valid
// Ed25519 signature of `message` by `publicKey` (32 raw bytes).
bool VerifySignature(const QByteArray& message, const QByteArray& signature,
                     const QByteArray& publicKey);

// SHA-256 of a file's contents, read in blocks; empty when it cannot be read.
QByteArray FileSha256(const QString& path);
