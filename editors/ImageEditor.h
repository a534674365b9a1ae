#pragma once
// The image editor ("Image Watermark"): creates picture layers from its
// current picture, chooses pictures, places them by mouse, by number or by
// the nine anchors, sizes them (or lets them follow each video's width),
// sets opacity, rotation, tiles, blending and looping, and animates
// position, size, opacity and rotation with keys.
//
// The current picture is the one the next new layer takes: the last
// picture chosen, remembered across runs in the settings ("logo"), or our
// logo until one is chosen.

#include <QString>
#include <functional>
#include <optional>
#include <random>

#include "editors/EditorWindow.h"
#include "layers/WorkBitmap.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QToolButton;
class PictureThumbnail;
class Settings;
class TImageLayer;
struct TMyImage_LAYER;

class ImageEditor : public EditorWindow {
    Q_OBJECT
  public:
    ImageEditor(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                Settings& settings, QWidget* parent = nullptr);
    ~ImageEditor() override;

    // Asks for a picture: the path confirmed, or nothing when cancelled.
    // A picture file dialog until the main window connects the library.
    std::function<std::optional<QString>(QWidget* parent)> choosePicture;

    // `VaskButton10` and a double click on the thumbnail: asks for a
    // picture with playback paused; a picture that loads becomes the
    // current one and the current picture layer's. Cancel, or a file that
    // cannot be read, changes nothing.
    void ChoosePicture();
    // Makes `path` the current picture when it can be read (and remembers
    // it in "logo"); false, with nothing changed, otherwise.
    bool LoadCurrentPicture(const QString& path);

    // `ADD_TEXT_BUTTON`: a new picture layer of the current picture at a
    // random spot, on top.
    void AddImageLayer();
    // The nine anchor buttons, 1 top left .. 9 bottom right.
    void Place(int button);

    // The current picture.
    const QString& CurrentPicturePath() const { return currentPath_; }
    const WorkBitmap& CurrentPicture() const { return currentPicture_; }
    const WorkBitmap& CurrentPictureMask() const { return currentMask_; }
    bool CurrentPictureAnimated() const { return currentAnimated_; }

    // The selected picture layer, or null.
    TImageLayer* SelectedImageLayer() const;
    // The random spots of new layers, seedable for tests.
    std::mt19937& Random() { return random_; }

  protected:
    void ResetControls() override;
    void LoadLayer(TLayer& layer) override;
    void LoadKey(TLayer& layer, int key) override;
    void PreviewPressed(QPointF p, Qt::MouseButton button, Qt::KeyboardModifiers) override;
    void PreviewMoved(QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) override;

  private:
    void Build();
    void ShowCurrentPicture();
    void ShowSize(int widthPercent, int heightPercent);
    void ShowRotationAndOpacity(int opacity, int angleSlider, int64_t angle);
    // Change handlers: nothing while loading or without a picture layer.
    void PositionChanged();
    void SizeDragged(bool width, int dx);
    void AutoSizeClicked();
    void OpacityDragged();
    void RotationDragged();
    void TileChanged();
    void BlendChanged();
    void KeepLoopClicked();
    // The key under the playhead, to write animated fields into too.
    TMyImage_LAYER* SelectedKey() const;
    int PickImageAt(QPointF framePoint) const;

    Settings& settings_;
    std::mt19937 random_;
    bool overPicture_ = false;  // the size-all cursor: a press there drags the picture

    QString currentPath_;
    WorkBitmap currentPicture_;
    WorkBitmap currentMask_;
    bool currentAnimated_ = false;

    PictureThumbnail* thumbnail_ = nullptr;
    QDoubleSpinBox* imageX_ = nullptr;
    QDoubleSpinBox* imageY_ = nullptr;
    TrackSlider* width_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    TrackSlider* height_ = nullptr;
    QLabel* heightLabel_ = nullptr;
    QToolButton* sizeLock_ = nullptr;
    QCheckBox* autoSize_ = nullptr;
    TrackSlider* opacity_ = nullptr;
    QLabel* opacityLabel_ = nullptr;
    TrackSlider* rotation_ = nullptr;
    QLabel* rotationLabel_ = nullptr;
    QSpinBox* rotateTimes_ = nullptr;
    QComboBox* tileMode_ = nullptr;
    TrackSlider* tile_ = nullptr;
    QLabel* tileLabel_ = nullptr;
    QComboBox* blend_ = nullptr;
    QCheckBox* keepLoop_ = nullptr;
};
