#pragma once
// Qt looks into the user's runtime folder ($XDG_RUNTIME_DIR) while the
// application starts, and warns on the error stream when there is none, as
// in a container or a cluster job without a login session. The batch
// command needs nothing from it: without a usable one it gets a private
// folder of its own, removed when the command ends.

#include <QTemporaryDir>
#include <memory>

class RuntimeFolder {
  public:
    // Sets XDG_RUNTIME_DIR to a private folder unless it names a usable one
    // (a folder of this user that only this user may enter).
    RuntimeFolder();

  private:
    std::unique_ptr<QTemporaryDir> own_;
};
