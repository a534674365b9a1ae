#pragma once
// The file a running task writes. It is created exclusively (O_CREAT |
// O_EXCL) when the task starts, under the first free name of the naming
// rule, and the muxer writes through the descriptor it was created with:
// two runs into one folder, in one process or two, never share a file.
// Unless kept, the file is removed again, so a task that fails leaves no
// empty or unreadable file under an output name.

#include <QString>

#include "media/EncodeOptions.h"

struct AVIOContext;

namespace encoding {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the task's file: with a NameBase, the first name of the rule
    // that does not exist yet; without one, OutputFileName, which must not
    // exist yet. Empty on success, else why not.
    QString Create(const TOutputOptions& out, const QString& sourcePath);
    // The name created; empty before.
    const QString& Path() const { return path_; }
    // The muxer's output over the file (seekable); nullptr before Create.
    AVIOContext* Io() const { return io_; }
    // Flushes and closes the file; empty, or why writing failed.
    QString Close();
    // Leaves the file on disk when it closes.
    void Keep() { kept_ = true; }

  private:
    int fd_ = -1;
    QString path_;
    AVIOContext* io_ = nullptr;
    bool kept_ = false;
};

}  // namespace encoding
