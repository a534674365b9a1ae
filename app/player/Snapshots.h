#pragma once
// Snapshots of the picture the player shows, saved as JPEG (quality 100)
// or 24-bit BMP into the snapshot folder `SnapDIR`, named after the job
// with a date-time stamp. A second snapshot within the same second gets a
// counter ("_2", "_3", ...) instead of replacing the first.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>

#include "settings/Settings.h"

// "name.mp4" of a short path ".../name.mp4" without its extension: "name".
QString SnapshotBaseName(const QString& shortPath);

// base + "(" + "yyyy-MM-dd HH.mm.ss" + ")" + ".JPG" or ".BMP"; with
// counter n > 1 the stamp is followed by "_n".
QString SnapshotFileName(const QString& base, const QDateTime& when, bool jpeg, int counter = 1);

class Snapshots {
  public:
    static constexpr const char* kSaveError = "Error, picture has not been saved.";

    using Clock = std::function<QDateTime()>;
    using Message = std::function<void(const QString& text, const QString& caption)>;

    // The format starts as `Snap` says ("JPEG" selects JPEG, anything else BMP).
    explicit Snapshots(Settings settings);

    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void SetMessage(Message message) { message_ = std::move(message); }

    bool Jpeg() const { return jpeg_; }
    // Chooses the format and stores it as `Snap` ("JPEG" or "BMP").
    void SetJpeg(bool jpeg);
    // `SnapDIR` with its default, ending in "/".
    QString Folder() const;
    QString StoredFolder() const { return settings_.SnapDIR(); }
    void SetFolder(const QString& folder) { settings_.SetSnapDIR(folder); }

    // Saves `picture` for the job of `shortPath` (the folder is made when
    // missing): the file's path, or empty when the picture is empty (nothing
    // happens) or the save failed (reported as "Error, picture has not been
    // saved.", caption "Tips").
    QString Take(const QImage& picture, const QString& shortPath);

  private:
    Settings settings_;
    bool jpeg_ = true;
    Clock clock_;
    Message message_;
};
