#pragma once
// `--report FILE.jsonl` and `--resume FILE.jsonl`: one JSON object a line
// for every input as it ends,
//   {"input": ..., "output": ..., "status": ..., "seconds": ..., "error": ...}
// with `status` converted, failed, stopped or skipped, `output` the file
// written (null when none), `seconds` the time its conversion took and
// `error` why it was not converted (null when it was, or when it was
// skipped as converted before). Several workers may append to one file:
// each line goes out in one write() on a descriptor opened with O_APPEND.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

struct ReportLine {
    QString input;   // as given (or folder + name), readable
    QString output;  // empty: none
    QString status;  // "converted", "failed", "stopped" or "skipped"
    double seconds = 0;
    QString error;  // empty: none
};

// The line with its line break.
QByteArray FormatReportLine(const ReportLine& line);

// The inputs a report lists as converted, each with its output. Lines that
// are not such an object (a line torn by a worker killed while writing it)
// are passed over. A file that does not exist lists nothing, so the same
// command serves a first run and its retries; nothing, and why in *error,
// when it cannot be read.
std::optional<QHash<QString, QString>> ReadConvertedInputs(const QString& path, QString* error);

// The report a run appends to.
class ReportFile {
  public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Opens (or creates) the file for appending; empty, or why not. A file
    // whose last line was torn gets the line ended first, so the next line
    // stands on its own.
    QString Open(const QString& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends the line in one write; empty, or why it failed.
    QString Append(const ReportLine& line);

  private:
    int fd_ = -1;
    QString path_;
};
