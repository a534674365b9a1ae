#pragma once
// "Video Info": the facts of one job's file in twelve read-only fields,
// grouped as file, video and audio. The file is probed anew at every
// showing; a file that can no longer be opened closes the window at once,
// without a message.

#include <QDialog>
#include <QString>

#include <array>

class QLineEdit;
struct VideoInfo;

class VideoInfoWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 444;
    static constexpr int kHeight = 510;
    static constexpr int kFieldWidth = 333;

    explicit VideoInfoWindow(QWidget* parent = nullptr);

    // The file shown at the next showing.
    void SetSourcePath(const QString& path);
    const QString& SourcePath() const { return sourcePath_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Clears every field, then fills them from a fresh probe; false when the
    // file cannot be opened.
    bool Refresh();
    void Fill(const VideoInfo& info);

    QString sourcePath_;
    // Edit1, Edit2, Edit3, edit5 .. edit13, in window order.
    std::array<QLineEdit*, 12> fields_{};
};
