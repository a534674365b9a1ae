/*
 * Carries argument bytes that are not valid UTF-8 through QString and back. Valid sequences decode
 * normally, and each other byte from 0x80 to 0xFF becomes one code point in U+DC80..U+DCFF, which
 * EncodeBytes turns back into that byte. Readable shows such bytes as U+FFFD. RawNameLinks gives
 * each raw name a symlink with a readable name in a temporary folder so that Qt calls can open it.
 */
#include "cli/RawArguments.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace {

// 128 code points, one per byte 0x80..0xFF; bytes below 0x80 always decode as themselves.
constexpr char16_t kFirstKept = 0xDC80;
constexpr char16_t kLastKept = 0xDCFF;

// The length of the UTF-8 sequence a lead byte starts; 0 when it starts none.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    // 0x80..0xC1 and 0xF5..0xFF never start a valid sequence.
    return 0;
}

bool IsKept(const QString& text, qsizetype i) {
    const char16_t c = text[i].unicode();
    // A low surrogate after a high one is half of a character, not a byte.
    return c >= kFirstKept && c <= kLastKept && (i == 0 || !text[i - 1].isHighSurrogate());
}

}  // namespace

QStringList DecodeArguments(int argc, char* argv[]) {
    QStringList args;
    // argv[0], the program name, is skipped.
    for (int i = 1; i < argc; ++i) args << DecodeBytes(QByteArray(argv[i]));
    return args;
}

QString DecodeBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = SequenceLength(lead);
        const QByteArrayView sequence =
            QByteArrayView(bytes).sliced(i).first(std::min<qsizetype>(length, bytes.size() - i));
        if (length > 0 && sequence.size() == length && sequence.isValidUtf8()) {
            text += QString::fromUtf8(sequence);
            i += length;
        } else {
            // For "a\xE9b", 0xE9 wants three bytes but "b" breaks the sequence, so it becomes
            // U+DCE9 and decoding resumes at "b".
            text += QChar(static_cast<char16_t>(kFirstKept + (lead & 0x7F)));
            ++i;
        }
    }
    return text;
}

QByteArray EncodeBytes(const QString& text) {
    QByteArray bytes;
    qsizetype plain = 0;  // start of the text not yet encoded
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsKept(text, i)) continue;
        bytes += QStringView(text).sliced(plain, i - plain).toUtf8();
        // The reverse of decoding: U+DCE9 gives 0x80 | 0x69 = 0xE9.
        bytes += static_cast<char>(0x80 | (text[i].unicode() - kFirstKept));
        plain = i + 1;
    }
    bytes += QStringView(text).sliced(plain).toUtf8();
    return bytes;
}

bool HoldsRawBytes(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsKept(text, i)) return true;
    return false;
}

QString Readable(const QString& text) {
    QString readable = text;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsKept(text, i)) readable[i] = QChar::ReplacementCharacter;
    return readable;
}

QString FileIdentity(const QString& path) {
    char resolved[PATH_MAX];
    // realpath resolves links, "." and ".." on the real bytes; a missing file gives an empty
    // identity.
    if (!::realpath(EncodeBytes(path).constData(), resolved)) return {};
    return DecodeBytes(QByteArray(resolved));
}

QString RawNameLinks::Reachable(const QString& path) {
    // Names without kept bytes need no link and are returned unchanged.
    if (!HoldsRawBytes(path)) return path;
    // The same raw path always maps to the same link.
    if (const auto known = links_.constFind(path); known != links_.cend()) return *known;
    if (!dir_) dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tessaly-batch-XXXXXX");
    // An empty result tells the caller no link exists.
    if (!dir_->isValid()) return {};
    QByteArray target = EncodeBytes(path);
    // A relative target is made absolute against the current folder, because a symlink's target is
    // read relative to the link's own folder.
    if (!target.startsWith('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return {};
        target.prepend(QByteArray(cwd) + '/');
    }
    // One folder per link: names that read alike stay apart.
    const QString folder = dir_->filePath(QString::number(links_.size()));
    const QString name = Readable(path.mid(path.lastIndexOf('/') + 1));
    // A path ending in '/' has an empty last part, so the link is named "file".
    const QString link = folder + '/' + (name.isEmpty() ? QStringLiteral("file") : name);
    // On failure the path is not recorded and an empty result is returned.
    if (!QDir().mkdir(folder) ||
        ::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return {};
    links_.insert(path, link);
    return link;
}
