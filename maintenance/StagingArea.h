#pragma once
// The staging folder of a download, "<program folder>/update-staging/". It
// is made anew for every download, private to the user (0700), and every
// file and folder in it is made relative to the opened folder, exclusively
// and never through a symbolic link, so nothing planted there can send a
// download elsewhere.

#include <QString>

class StagingArea {
  public:
    explicit StagingArea(QString path) : path_(std::move(path)) {}
    ~StagingArea();
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;

    const QString& Path() const { return path_; }

    // Removes whatever the path holds (a link is removed, not followed) and
    // makes the folder anew, owned by this user and private. False when it
    // cannot.
    bool Create();
    // Creates the file `relative` ("files/bin/new.exe.part", "/"
    // separators, plain names only) for writing: missing folders are made
    // private on the way, none is entered through a link, and the file must
    // not exist. An open descriptor, or -1.
    int CreateFile(const QString& relative) const;
    // Renames the file open as `fd` from `from` to `to` below the folder;
    // `to` is replaced. Refused when `from` is no longer that very file.
    bool Rename(const QString& from, const QString& to, int fd) const;
    // Removes the folder with all it holds.
    void Remove();

  private:
    // The opened folder that holds the last part of `relative`, made on the
    // way when `make`; -1 when it cannot be reached. `name` gets the part.
    int OpenParent(const QString& relative, bool make, QByteArray* name) const;

    QString path_;
    int fd_ = -1;
};

// Removes a file, link or folder tree without following any link inside;
// true when nothing is left at the path.
bool RemoveTree(const QString& path);

// Forces a folder's entries (a rename, a new file) to disk.
bool SyncFolder(const QString& path);
