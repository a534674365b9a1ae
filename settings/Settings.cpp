#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

#include "settings/ProgramPlaces.h"

// The file is read and written by a small INI reader of our own rather than
// QSettings: QSettings keeps a per-process copy of each file and trusts it
// while the file's size and modification time look unchanged, so an edit made
// by another process within the same millisecond and of the same length is
// not seen. Reading the whole file on every access is cheap at this size and
// always sees the latest write.

namespace {

const QString kSection = QStringLiteral("Setup");

constexpr QLatin1String kOutputDIR("OutputDIR");
constexpr QLatin1String kSnapDIR("SnapDIR");
constexpr QLatin1String kSnap("Snap");
constexpr QLatin1String kSoundFile("SoundFile");
constexpr QLatin1String kSound("Sound");
constexpr QLatin1String kThreadMode("ThreadMode");
constexpr QLatin1String kUpdata("Updata");
constexpr QLatin1String kAutoupdata("Autoupdata");
constexpr QLatin1String kDate("Date");
constexpr QLatin1String kDateCount("Date_count");
constexpr QLatin1String kLogo("logo");
constexpr QLatin1String kScrollTip("ScrollTip");

// Lines of the file without line ends; empty when it cannot be read.
QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

// The name of a "[name]" header line, or nothing for any other line.
std::optional<QString> SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) {
        return std::nullopt;
    }
    return t.mid(1, t.size() - 2).trimmed();
}

bool IsSetupSection(const QString& name) {
    return name.compare(kSection, Qt::CaseInsensitive) == 0;
}

// True when the line is "key=value" for the given key (names compare without
// case, as in classic INI files).
bool IsEntryFor(const QString& line, const QString& key) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

bool IsQuoted(const QString& text) {
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

// Values are stored as they are. Only a value with leading or trailing blanks,
// or one that is itself in quotes, is wrapped in quotes so it reads back
// unchanged; line breaks cannot be stored in a line-based file and are dropped.
QString EncodeValue(QString value) {
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    if (value != value.trimmed() || IsQuoted(value)) {
        return QLatin1Char('"') + value + QLatin1Char('"');
    }
    return value;
}

QString DecodeValue(const QString& stored) {
    const QString t = stored.trimmed();
    return IsQuoted(t) ? t.mid(1, t.size() - 2) : t;
}

std::optional<QString> ReadValue(const QString& path, const QString& key) {
    bool inSetup = false;
    for (const QString& line : ReadLines(path)) {
        if (const auto section = SectionName(line)) {
            inSetup = IsSetupSection(*section);
        } else if (inSetup && IsEntryFor(line, key)) {
            return DecodeValue(line.mid(line.indexOf(QLatin1Char('=')) + 1));
        }
    }
    return std::nullopt;
}

// Replaces the key's line in section Setup, or adds it at the end of that
// section (creating the section, and the file, when missing). Everything
// else in the file is kept as it was. A failure is silently ignored: the
// setting then lasts only as long as the caller keeps it.
void WriteValue(const QString& path, const QString& key, const QString& value) {
    QStringList lines = ReadLines(path);
    const QString entry = key + QLatin1Char('=') + EncodeValue(value);

    // Position after the last non-blank line of the first Setup section.
    qsizetype insertAt = -1;
    bool inSetup = false;
    bool firstSetupDone = false;
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto section = SectionName(lines[i])) {
            if (inSetup) firstSetupDone = true;
            inSetup = IsSetupSection(*section);
            if (inSetup && !firstSetupDone) insertAt = i + 1;
        } else if (inSetup) {
            if (IsEntryFor(lines[i], key)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            if (!firstSetupDone && !lines[i].trimmed().isEmpty()) insertAt = i + 1;
        }
    }
    if (!replaced) {
        if (insertAt >= 0) {
            lines.insert(insertAt, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
            lines.append(QLatin1Char('[') + kSection + QLatin1Char(']'));
            lines.append(entry);
        }
    }

    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return;
    // Written to a temporary file and renamed, so a crash mid-write cannot
    // leave a half file; a writable file in a read-only folder is written in
    // place instead.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    file.commit();
}

QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// `base` + `sub` when that folder exists at this moment, else `base`.
QString DataFolder(const QString& base, const QString& sub) {
    const QString candidate = WithSlash(base) + sub + QLatin1Char('/');
    return QFileInfo(candidate).isDir() ? candidate : WithSlash(base);
}

}  // namespace

Settings::Settings(QString iniPath, QString programDir)
    : iniPath_(std::move(iniPath)),
      programDir_(std::move(programDir)),
      dataDir_(PlacesFor(programDir_).dataDir) {}

Settings Settings::ForProgram(const QString& programDir) {
    if (QFileInfo(programDir).isWritable() && !PlacesFor(programDir).installedLayout) {
        return Settings(WithSlash(programDir) + QStringLiteral("Setup.ini"), programDir);
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    Settings settings(WithSlash(config) + QStringLiteral("tessaly/Setup.ini"), programDir);
    settings.installed_ = true;
    return settings;
}

bool Settings::Portable() const {
    return !installed_ && QFileInfo(programDir_).isWritable() &&
           !PlacesFor(programDir_).installedLayout;
}

QString Settings::ReadText(const QString& key, const QString& fallback) const {
    return ReadValue(iniPath_, key).value_or(fallback);
}

int Settings::ReadInt(const QString& key, int fallback) const {
    bool ok = false;
    const int value = ReadText(key, QString()).toInt(&ok, 10);
    return ok ? value : fallback;
}

bool Settings::ReadBool(const QString& key, bool fallback) const {
    bool ok = false;
    const qlonglong value = ReadText(key, QString()).toLongLong(&ok, 10);
    return ok ? value != 0 : fallback;
}

void Settings::WriteText(const QString& key, const QString& value) {
    WriteValue(iniPath_, key, value);
}

void Settings::WriteInt(const QString& key, int value) {
    WriteText(key, QString::number(value));
}

void Settings::WriteBool(const QString& key, bool value) {
    WriteText(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString Settings::OutputDIR() const {
    const QString fallback =
        installed_ ? DataFolder(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
                                QStringLiteral("Tessaly"))
                   : DataFolder(programDir_, QStringLiteral("OutputVideo"));
    return ReadText(kOutputDIR, fallback);
}

void Settings::SetOutputDIR(const QString& folder) {
    WriteText(kOutputDIR, folder);
}

QString Settings::SnapDIR() const {
    // Snapshots go where they can be written: the user's Pictures when the
    // program's folder is not writable, even if the settings live beside it.
    const bool portable = !installed_ && QFileInfo(programDir_).isWritable();
    const QString fallback =
        portable ? DataFolder(programDir_, QStringLiteral("OutputPicture"))
                 : DataFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                              QStringLiteral("Tessaly"));
    return ReadText(kSnapDIR, fallback);
}

void Settings::SetSnapDIR(const QString& folder) {
    WriteText(kSnapDIR, folder);
}

QString Settings::Snap() const {
    return ReadText(kSnap, QStringLiteral("JPEG"));
}

void Settings::SetSnap(const QString& format) {
    WriteText(kSnap, format);
}

QString Settings::SoundFile() const {
    return ReadText(kSoundFile, WithSlash(dataDir_) + QStringLiteral("Complete.wav"));
}

void Settings::SetSoundFile(const QString& path) {
    WriteText(kSoundFile, path);
}

bool Settings::Sound() const {
    return ReadBool(kSound, true);
}

void Settings::SetSound(bool on) {
    WriteBool(kSound, on);
}

int Settings::ThreadMode() const {
    return std::clamp(ReadInt(kThreadMode, 3), 0, 5);
}

void Settings::SetThreadMode(int mode) {
    WriteInt(kThreadMode, mode);
}

bool Settings::Updata() const {
    return ReadBool(kUpdata, true);
}

void Settings::SetUpdata(bool on) {
    WriteBool(kUpdata, on);
}

int Settings::Autoupdata() const {
    return std::clamp(ReadInt(kAutoupdata, 1), 0, 2);
}

void Settings::SetAutoupdata(int interval) {
    WriteInt(kAutoupdata, interval);
}

QString Settings::Date() const {
    return ReadText(kDate, QStringLiteral("2010-02-02"));
}

void Settings::SetDate(const QString& isoDate) {
    WriteText(kDate, isoDate);
}

int Settings::DateCount() const {
    return ReadInt(kDateCount, 0);
}

void Settings::SetDateCount(int count) {
    WriteInt(kDateCount, count);
}

QString Settings::Logo() const {
    return ReadText(kLogo, QString());
}

void Settings::SetLogo(const QString& path) {
    WriteText(kLogo, path);
}

QString Settings::ScrollTip() const {
    return ReadText(kScrollTip, QStringLiteral("0"));
}

void Settings::SetScrollTip(const QString& shown) {
    WriteText(kScrollTip, shown);
}
