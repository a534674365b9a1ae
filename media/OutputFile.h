#pragma once
// The file a running task writes. When the task starts it claims the first
// free name of the naming rule, but writes under a hidden temporary name
// beside it (TemporaryOutputName), created exclusively (O_CREAT | O_EXCL)
// and write-locked for as long as the task runs: the lock is what reserves
// the final name, so two runs into one folder, in one process or two, never
// pick the same one. When the task ends the file is synced and renamed to
// its final name; unless kept, it is removed instead. A process killed
// outright leaves only the hidden file, never a half file under an output
// name; a later task claiming that name finds it unlocked and takes it over.

#include <QString>

#include "media/EncodeOptions.h"
#include "media/OutputName.h"

struct AVIOContext;

namespace encoding {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Claims the task's name: with a NameBase, the first name of the rule
    // that neither exists nor is being written; without one,
    // OutputFileName, which must not exist yet. Empty on success, else why
    // not.
    QString Create(const TOutputOptions& out, const QString& sourcePath);
    // The final name claimed (where the file is once kept); empty before.
    const QString& Path() const { return path_; }
    // Where the file is while it is written.
    const QString& TemporaryPath() const { return temporary_; }
    // The muxer's output over the temporary file (seekable); nullptr before
    // Create.
    AVIOContext* Io() const { return io_; }
    // Flushes the muxer's output and syncs the file to the disk; empty, or
    // why writing failed. The file stays claimed.
    QString Close();
    // Gives the file its final name (the next free one of the rule should
    // something else have taken it meanwhile) and releases it. Empty, or
    // why not; then the file stays under its temporary name, which Path()
    // then names.
    QString Keep();

  private:
    int fd_ = -1;
    QString path_;
    QString temporary_;
    QString nameBase_, suffix_, source_;
    AVIOContext* io_ = nullptr;
    bool kept_ = false;
};

}  // namespace encoding
