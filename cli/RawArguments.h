#pragma once
// Command-line arguments are bytes. Qt reads them as UTF-8 and turns every
// byte that is not into U+FFFD, so a file whose name is not valid UTF-8 can
// be neither opened nor told apart from a neighbour spelt alike. Here such
// bytes are kept as the lone surrogates U+DC80..U+DCFF (the escape Python's
// os.fsdecode uses) and turned back into the same bytes where a file is
// reached: through a link whose own name Qt and FFmpeg can spell.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// argv[1] .. argv[argc - 1], each byte that is not UTF-8 kept as U+DC80 + its
// low seven bits and the 0x80 bit (U+DC80..U+DCFF).
QStringList DecodeArguments(int argc, char* argv[]);
QString DecodeBytes(const QByteArray& bytes);
// The bytes DecodeBytes read.
QByteArray EncodeBytes(const QString& text);
bool HoldsRawBytes(const QString& text);
// As a person reads it: the kept bytes as U+FFFD.
QString Readable(const QString& text);

// The file a path names, told apart from every other however it is spelt:
// the canonical path (links resolved) with its bytes kept; empty when it
// does not exist.
QString FileIdentity(const QString& path);

// Links in a private temporary folder, made on demand and removed with it.
class RawNameLinks {
  public:
    // `path` itself when it holds no kept bytes; otherwise a link (named as
    // Readable names the file) to the file or folder it names; empty when
    // no link could be made.
    QString Reachable(const QString& path);

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QHash<QString, QString> links_;
};
