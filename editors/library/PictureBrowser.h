#pragma once
// The watermark picture library ("Browse"): the pictures of one category as
// a strip of thumbnails, the selected one animated when its file holds
// several frames; pictures imported into "User" by copy or deleted; OK or a
// double click chooses the selected picture, Cancel chooses nothing.
//
// Thumbnails are decoded and scaled one after the other on a worker thread
// of the window's own and placed as each arrives, so a category of large
// pictures never holds up the window; a result of a category left meanwhile
// is dropped.

#include <QDialog>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editors/library/LibraryFolders.h"
#include "editors/library/ThumbnailStrip.h"

class PictureSource;
class QPushButton;
class QScrollArea;
class QWidget;

// Opens the library modally over `parent`; the path of the picture the user
// chose with OK or a double click, nothing on Cancel.
std::optional<QString> ChooseWatermarkPicture(QWidget* parent, const LibraryFolders& folders);

class PictureBrowser : public QDialog {
    Q_OBJECT
  public:
    explicit PictureBrowser(LibraryFolders folders, QWidget* parent = nullptr);
    ~PictureBrowser() override;

    // Shows a category (0 .. 10, kLibraryCategories' order), as its button
    // does; "User" is created first, with its parents. False, after telling
    // the user, when it cannot be.
    bool OpenCategory(int category);
    int Category() const { return category_; }
    const QStringList& Pictures() const { return pictures_; }
    int Selected() const { return selected_; }
    const ThumbnailStrip& Strip() const { return strip_; }
    // The strip as painted: the selection frame blended over its cell.
    WorkBitmap PaintedStrip() const;
    // Thumbnails still to be placed for the category shown.
    bool BuildingThumbnails() const { return building_; }
    bool Animating() const { return animation_.isActive(); }
    QScrollArea* StripArea() const { return area_; }

    // The picture chosen by OK or a double click; empty otherwise.
    const QString& Chosen() const { return chosen_; }

    // The window's commands, as their buttons and the strip call them.
    void SelectAt(int x);   // a press (not the right button) at x on the strip
    void ChooseSelected();  // a double click on the strip
    void Import();          // browse_button
    void DeleteSelected();  // del_button
    void Ok();              // ok_BUTTON
    void AnimationTick();   // every 100 ms while the selection animates

    // How the window asks and tells; tests answer without windows.
    std::function<QString(QWidget* parent)> pickFile;    // empty when cancelled
    std::function<bool(QWidget* parent)> confirmDelete;  // the Yes/No question
    std::function<void(QWidget* parent, const QString& text)> tell;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    struct Thumbnail;
    void Build();
    void LoadCategory();
    void BuildNextThumbnail();
    void ThumbnailReady(int generation, int index, const std::shared_ptr<Thumbnail>& thumbnail);
    void StartAnimationIfMultiFrame();
    void StopAnimation();
    void ShowStrip();

    LibraryFolders folders_;
    int category_ = 0;
    QStringList pictures_;
    std::vector<int> frameCounts_;  // per picture, 0 until its thumbnail is built
    int selected_ = -1;
    ThumbnailStrip strip_;
    QString chosen_;

    QThreadPool worker_;
    int generation_ = 0;  // raised by every load: older thumbnails are dropped
    int nextThumbnail_ = 0;
    bool building_ = false;

    QTimer animation_;
    std::unique_ptr<PictureSource> animated_;
    int animatedIndex_ = -1;
    int animationFrame_ = 0;

    QPushButton* categoryButtons_[kLibraryCategories.size()] = {};
    QScrollArea* area_ = nullptr;
    QWidget* view_ = nullptr;
};
