#pragma once
// The update manifest "up.txt": LF lines holding the offered version, the
// news text with an optional "<link>" address, the tag "<download>" and
// pairs of lines (download address, destination line) up to "<end>".
// Reading is pure; the check decides what each part means for the user.

#include <QByteArray>
#include <QList>
#include <QString>

struct ManifestEntry {
    QString address;
    // Eight characters that are skipped, then a folder under the program
    // folder ("\" separators, a leading "\" ignored).
    QString destination;
};

struct Manifest {
    // The first line read as a decimal number; 0 when it is not one.
    double version = 0.0;
    // False when the text has no "<download>": nothing is offered.
    bool hasDownload = false;
    // The news shown to the user, without its link part.
    QString message;
    // Present when the news holds "<link>": the user is sent there instead
    // of downloading.
    bool hasLink = false;
    QString link;
    // The pairs after "<download>" up to "<end>", or up to the end of the
    // text when "<end>" is missing; an incomplete last pair is left out.
    QList<ManifestEntry> files;
};

Manifest ParseManifest(const QByteArray& text);

// A version text read as the manifest's first line is read.
double ParseVersion(const QString& text);

// True for an absolute http or https address with a host; anything else
// (file:, ftp:, a relative text) is not fetched or opened.
bool IsWebAddress(const QString& address);

// Why a manifest that offers something cannot be acted on; empty when it
// can. A link must be a web address; a file list must hold at least one
// pair and only web addresses.
QString ManifestProblem(const Manifest& manifest);
