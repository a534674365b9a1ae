/*
 * Writes and reads the JSON-lines report. FormatReportLine builds each line by hand in a fixed key
 * order, with JsonText escaping each string. ReadConvertedInputs reads lines back through
 * QJsonDocument and keeps only the converted ones. ReportFile keeps a raw O_APPEND descriptor from
 * Open, which Append writes whole lines to and the destructor closes.
 */
#include "cli/ReportFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A JSON string (or null for an empty one), escaped as JSON escapes it.
QByteArray JsonText(const QString& text) {
    if (text.isEmpty()) return QByteArrayLiteral("null");
    // Qt escapes the string inside a one-element array, and the brackets are cut off. For example,
    // ab becomes ["ab"], and mid(1, size - 2) leaves "ab" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace

// `seconds` always has three decimals, so 2.5 is written as 2.500.
QByteArray FormatReportLine(const ReportLine& line) {
    // In this order, so a person reads the input first.
    return "{\"input\":" + JsonText(line.input) + ",\"output\":" + JsonText(line.output) +
           ",\"status\":" + JsonText(line.status) +
           ",\"seconds\":" + QByteArray::number(line.seconds, 'f', 3) +
           ",\"error\":" + JsonText(line.error) + "}\n";
}

std::optional<QHash<QString, QString>> ReadConvertedInputs(const QString& path, QString* error) {
    QHash<QString, QString> converted;
    QFile file(path);
    // A missing report is not an error; it gives an empty list.
    if (!file.exists()) return converted;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the report \"%1\": %2").arg(path, file.errorString());
        return std::nullopt;
    }
    while (!file.atEnd()) {
        // A torn or non-object line parses to an empty object, whose status is not "converted", so
        // it is passed over. A later line for the same input replaces the earlier one.
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        const QString input = entry.value(QLatin1String("input")).toString();
        const QString output = entry.value(QLatin1String("output")).toString();
        if (entry.value(QLatin1String("status")).toString() == QLatin1String("converted") &&
            !input.isEmpty() && !output.isEmpty())
            converted.insert(input, output);
    }
    return converted;
}

ReportFile::~ReportFile() {
    if (fd_ >= 0) ::close(fd_);
}

QString ReportFile::Open(const QString& path) {
    path_ = path;
    // 0666 is further narrowed by the process umask.
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                 0666);
    if (fd_ < 0)
        return QStringLiteral("Cannot open the report \"%1\": %2").arg(path, ErrnoText(errno));
    struct stat info;
    char last = '\n';
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // Read through a second descriptor: this one is write-only.
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            // If the last byte cannot be read, the file is treated as ending in a line break.
            if (::pread(reader, &last, 1, info.st_size - 1) != 1) last = '\n';
            ::close(reader);
        }
    }
    if (last != '\n' && ::write(fd_, "\n", 1) != 1)
        return QStringLiteral("Cannot write the report \"%1\": %2").arg(path, ErrnoText(errno));
    return {};
}

QString ReportFile::Append(const ReportLine& line) {
    const QByteArray bytes = FormatReportLine(line);
    ssize_t n;
    do {
        n = ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (n < 0 && errno == EINTR);
    if (n == bytes.size()) return {};
    return QStringLiteral("Cannot write the report \"%1\": %2")
        .arg(path_, n < 0 ? ErrnoText(errno) : QStringLiteral("short write"));
}
