/*
 * Builds and runs the picture-watermark editor: a grid of controls whose handlers write each
 * change into the selected picture layer's State and, for position, size, opacity and rotation,
 * also into the key under the playhead, then redraw the preview. Loading runs the other way:
 * LoadLayer and LoadKey push a layer's or key's values back into the controls, and handlers that
 * check Session().ControlsLoading do nothing meanwhile. A separate current picture, read from disk
 * and remembered in the settings as the logo, is what AddImageLayer and ChoosePicture hand to
 * layers. Presses and drags on the preview pick an enabled, untiled picture by its drawn bounds
 * and move it.
 */
#include "editors/ImageEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "conversion/NewLayerDefaults.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/ControlMath.h"
#include "editors/LayerListView.h"
#include "editors/PictureThumbnail.h"
#include "editors/PreviewDisplay.h"
#include "editors/TimelineView.h"
#include "editors/TrackSlider.h"
#include "layers/Geometry.h"
#include "layers/ImageLayer.h"
#include "layers/PictureFile.h"
#include "layers/image/DefaultPicture.h"
#include "settings/Settings.h"

namespace {

constexpr double kPositionRange =
    kMaxTemplatePosition;  // percent; pictures may stand outside the frame

// The combo box index is stored as the layer's BlendMode, so this order fixes what each stored
// number means; LoadLayer clamps stored values into these nine entries.
const char* const kBlendModes[] = {"Normal",  "Linear Dodge", "Linear Burn", "Multiply",  "Screen",
                                   "Lighten", "Darken",       "Exclusion",   "Difference"};

QLabel* ValueLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(36);
    return label;
}

// An empty bitmap gives a null QImage. RGB32 carries no alpha, so the thumbnail shows the picture
// without its mask.
QImage AsImage(const WorkBitmap& bitmap) {
    if (bitmap.IsEmpty()) return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    bitmap.CopyTo(image);
    return image;
}

// Until the library is connected: a file dialog over the formats the
// picture reader takes.
std::optional<QString> ChooseWithFileDialog(QWidget* parent) {
    QStringList patterns;
    // The filter lists every format QImageReader reports, giving a filter like "Pictures (*.bmp
    // *.png ...)"; a cancelled dialog returns an empty path, which becomes nullopt.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Choose a picture"), QString(),
                                     QStringLiteral("Pictures (%1)").arg(patterns.join(u' ')));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

// The generator is seeded from the steady clock so new layers land on different spots from run to
// run; tests can reseed it through Random(). The current picture starts as the default picture and
// mask.
ImageEditor::ImageEditor(EditorSession& session, WatermarkDocument& document, Decoder& decoder,
                         Settings& settings, QWidget* parent)
    : EditorWindow(session, document, decoder, LayerKind::Image, parent),
      choosePicture(ChooseWithFileDialog),
      settings_(settings),
      random_(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())),
      currentPicture_(DefaultPicture().picture),
      currentMask_(DefaultPicture().mask) {
    setObjectName("TADD_IMAGE_FORM");
    setWindowTitle(QStringLiteral("Image Watermark"));
    // Build must come first: LoadCurrentPicture and ShowCurrentPicture use the thumbnail and the
    // loop check box that Build creates.
    Build();
    const QString logo = settings_.Logo();
    // The remembered logo is tried only while it still names a file; if it cannot be read, the
    // default picture stays current.
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) LoadCurrentPicture(logo);
    // Called unconditionally because LoadCurrentPicture shows the picture only on success.
    ShowCurrentPicture();
}

ImageEditor::~ImageEditor() = default;

// Lays the controls out in a four-column grid; each row is advanced by the row++ on its last
// widget, so inserting a control means moving that increment with it.
void ImageEditor::Build() {
    QWidget* area = ControlsArea();
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;

    auto* add = new QToolButton(area);
    add->setObjectName("ADD_TEXT_BUTTON");
    add->setText(tr("Add"));
    add->setToolTip(tr("Add a picture watermark"));
    grid->addWidget(new QLabel(tr("Click the 'Add' button to start ->"), area), row, 0, 1, 3);
    grid->addWidget(add, row++, 3);
    connect(add, &QToolButton::clicked, this, &ImageEditor::AddImageLayer);

    thumbnail_ = new PictureThumbnail(area);
    thumbnail_->setToolTip(tr("Double click to choose a picture"));
    auto* browse = new QToolButton(area);
    browse->setObjectName("VaskButton10");
    browse->setText(tr("Browse..."));
    browse->setToolTip(tr("Choose a picture"));
    grid->addWidget(thumbnail_, row, 0, 1, 2);
    grid->addWidget(browse, row++, 2, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    connect(browse, &QToolButton::clicked, this, &ImageEditor::ChoosePicture);
    connect(thumbnail_, &PictureThumbnail::doubleClicked, this, &ImageEditor::ChoosePicture);

    imageX_ = new QDoubleSpinBox(area);
    imageX_->setObjectName("IMAGE_x");
    imageY_ = new QDoubleSpinBox(area);
    imageY_->setObjectName("IMAGE_y");
    // Both coordinates share one range, four decimals and a percent suffix, and each edit of
    // either box goes through PositionChanged.
    for (QDoubleSpinBox* box : {imageX_, imageY_}) {
        box->setRange(-kPositionRange, kPositionRange);
        box->setDecimals(4);
        box->setSingleStep(1);
        box->setSuffix(QStringLiteral(" %"));
        connect(box, &QDoubleSpinBox::valueChanged, this, &ImageEditor::PositionChanged);
    }
    // These calls already fire PositionChanged, which does nothing while no picture layer is
    // selected.
    imageX_->setValue(10);
    imageY_->setValue(50);
    grid->addWidget(new QLabel(QStringLiteral("X:="), area), row, 0);
    grid->addWidget(imageX_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y:="), area), row, 0);
    grid->addWidget(imageY_, row++, 1);

    width_ = new TrackSlider(kSizeTrack, area);
    width_->setObjectName("WIDTH_JD");
    widthLabel_ = ValueLabel("Label15", QStringLiteral("100"), area);
    height_ = new TrackSlider(kSizeTrack, area);
    height_->setObjectName("HEIGHT_JD");
    heightLabel_ = ValueLabel("Label18", QStringLiteral("100"), area);
    sizeLock_ = new QToolButton(area);
    sizeLock_->setObjectName("SIZE_LOCK");
    sizeLock_->setText(tr("Lock"));
    sizeLock_->setToolTip(tr("Keep width and height together"));
    sizeLock_->setCheckable(true);
    sizeLock_->setChecked(true);
    // Size thumbs start at mid-track to match the "100" labels; ResetControls restores the same
    // pair.
    width_->SetOffset(kSizeTrack / 2);
    height_->SetOffset(kSizeTrack / 2);
    grid->addWidget(new QLabel(QStringLiteral("W:"), area), row, 0);
    grid->addWidget(width_, row, 1);
    grid->addWidget(widthLabel_, row, 2);
    // The lock button spans the width and height rows, since it couples both sliders.
    grid->addWidget(sizeLock_, row++, 3, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("H:"), area), row, 0);
    grid->addWidget(height_, row, 1);
    grid->addWidget(heightLabel_, row++, 2);
    // dx is the thumb's movement, passed on so a locked partner slider can move by the same
    // amount.
    ConnectValueSlider(width_, kSizeTrack, [this](int dx) { SizeDragged(true, dx); });
    ConnectValueSlider(height_, kSizeTrack, [this](int dx) { SizeDragged(false, dx); });

    autoSize_ = new QCheckBox(tr("Auto image size to adapt each videos."), area);
    autoSize_->setObjectName("AutoSizeCheck");
    grid->addWidget(autoSize_, row++, 0, 1, 4);
    // Guarded by ControlsLoading so that LoadLayer setting the box does not recompute the stored
    // ratios.
    connect(autoSize_, &QCheckBox::toggled, this, [this] {
        if (Session().ControlsLoading) return;
        AutoSizeClicked();
        emit changeFinished();
    });

    opacity_ = new TrackSlider(kOpacityTrack, area);
    opacity_->setObjectName("Opacity_JD");
    opacityLabel_ = ValueLabel("Label5", QStringLiteral("0"), area);
    grid->addWidget(new QLabel(tr("Opacity"), area), row, 0);
    grid->addWidget(opacity_, row, 1, 1, 2);
    grid->addWidget(opacityLabel_, row++, 3);
    ConnectValueSlider(opacity_, kOpacityTrack, [this](int) { OpacityDragged(); });

    rotation_ = new TrackSlider(kRotationTrack, area);
    rotation_->setObjectName("Rotate_JD");
    rotationLabel_ = ValueLabel("Label6", QStringLiteral("0"), area);
    rotateTimes_ = new QSpinBox(area);
    rotateTimes_->setObjectName("ROTATE_X");
    // ShowRotationAndOpacity clamps to this same 1..kRotateTimesMax range.
    rotateTimes_->setRange(1, kRotateTimesMax);
    rotateTimes_->setPrefix(QStringLiteral("x "));
    grid->addWidget(new QLabel(tr("Rotation"), area), row, 0);
    grid->addWidget(rotation_, row, 1, 1, 2);
    grid->addWidget(rotationLabel_, row++, 3);
    grid->addWidget(rotateTimes_, row++, 1);
    ConnectValueSlider(rotation_, kRotationTrack, [this](int) { RotationDragged(); });
    // A new multiplier changes the angle for the same thumb position, so the angle is recomputed
    // through RotationDragged.
    connect(rotateTimes_, &QSpinBox::valueChanged, this, [this] {
        RotationDragged();
        emit changeFinished();
    });

    tileMode_ = new QComboBox(area);
    tileMode_->setObjectName("TITLE_box");
    // Index 1 is the tiled mode; TileChanged stores TileMode 1 only for that index.
    tileMode_->addItems({QStringLiteral("General"), QStringLiteral("Tile")});
    tile_ = new TrackSlider(kTileTrack, area);
    tile_->setObjectName("TITLE_JD");
    tileLabel_ = ValueLabel("Label9", QStringLiteral("0"), area);
    grid->addWidget(tileMode_, row, 0);
    grid->addWidget(tile_, row, 1, 1, 2);
    grid->addWidget(tileLabel_, row++, 3);
    connect(tileMode_, &QComboBox::currentIndexChanged, this, [this] {
        TileChanged();
        emit changeFinished();
    });
    ConnectValueSlider(tile_, kTileTrack, [this](int) { TileChanged(); });

    blend_ = new QComboBox(area);
    blend_->setObjectName("Effect_box");
    for (const char* mode : kBlendModes) blend_->addItem(QLatin1String(mode));
    grid->addWidget(new QLabel(tr("Blend"), area), row, 0);
    grid->addWidget(blend_, row++, 1, 1, 2);
    connect(blend_, &QComboBox::currentIndexChanged, this, &ImageEditor::BlendChanged);

    keepLoop_ = new QCheckBox(tr("Keep looping."), area);
    keepLoop_->setObjectName("KEEPLOOP");
    // Starts checked, but ShowCurrentPicture enables it only for an animated current picture.
    keepLoop_->setChecked(true);
    grid->addWidget(keepLoop_, row++, 0, 1, 4);
    connect(keepLoop_, &QCheckBox::toggled, this, &ImageEditor::KeepLoopClicked);

    auto* placement = new QGridLayout;
    static const char* const kArrows[] = {"↖", "↑", "↗", "←", "•", "→", "↙", "↓", "↘"};
    // b runs 1..9 in reading order: row (b-1)/3, column (b-1)%3. For b = 6 that is row 1, column
    // 2, the "→" button, and Place receives 6.
    for (int b = 1; b <= 9; ++b) {
        auto* button = new QToolButton(area);
        button->setObjectName(QStringLiteral("VaskButton%1").arg(b));
        button->setText(QString::fromUtf8(kArrows[b - 1]));
        button->setFixedSize(26, 22);
        placement->addWidget(button, (b - 1) / 3, (b - 1) % 3);
        connect(button, &QToolButton::clicked, this, [this, b] { Place(b); });
    }
    grid->addLayout(placement, row, 0, 1, 2);
    auto* close = new QToolButton(area);
    close->setObjectName("VaskButton11");
    close->setText(tr("Close"));
    grid->addWidget(close, row++, 3, Qt::AlignRight | Qt::AlignBottom);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    // Stretching the empty row below the last control keeps the controls packed at the top.
    grid->setRowStretch(row, 1);
}

TImageLayer* ImageEditor::SelectedImageLayer() const {
    // Null when nothing is edited or the edited layer is not a picture layer.
    return dynamic_cast<TImageLayer*>(EditedLayer());
}

TMyImage_LAYER* ImageEditor::SelectedKey() const {
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return nullptr;
    const int key = layer->State.SelectedKeyIndex;
    // An index outside Keyframes, negative included, yields null, so handlers then write only the
    // layer state.
    if (key < 0 || key >= static_cast<int>(layer->Keyframes.size())) return nullptr;
    return layer->Keyframes[static_cast<size_t>(key)].get();
}

bool ImageEditor::LoadCurrentPicture(const QString& path) {
    std::optional<PictureFrame> frame = ReadPictureFrame(path, 0);
    // Only frame 0 is read; a picture of zero width counts as unreadable and leaves every current
    // field as it was.
    if (!frame || frame->picture.Width() <= 0) return false;
    currentPath_ = path;
    currentPicture_ = std::move(frame->picture);
    currentMask_ = std::move(frame->mask);
    // A single-frame file gives false, which disables the loop check box through
    // ShowCurrentPicture.
    currentAnimated_ = frame->frameCount >= 2;
    // No layer is touched here; ChoosePicture hands the picture to the selected layer separately.
    settings_.SetLogo(path);
    ShowCurrentPicture();
    return true;
}

void ImageEditor::ShowCurrentPicture() {
    thumbnail_->Show(AsImage(currentPicture_));
    keepLoop_->setEnabled(currentAnimated_);
}

void ImageEditor::ChoosePicture() {
    const bool wasPlaying = Playing();
    // Playback is paused across the modal dialog and resumed afterwards whatever the answer.
    if (wasPlaying) Pause();
    const std::optional<QString> chosen = choosePicture(this);
    if (wasPlaying) Play();
    // The current picture changes even when no picture layer is selected or controls are loading;
    // only the layer update below is skipped then.
    if (!chosen || !LoadCurrentPicture(*chosen)) return;
    TImageLayer* layer = SelectedImageLayer();
    if (Session().ControlsLoading || !layer) return;
    // The layer takes the picture only when it loads, so what it shows,
    // what a template saves and what a conversion draws stay the same.
    const QString previous = layer->FileName;
    layer->FileName = *chosen;
    // On a failed load the old file name is restored so the layer keeps naming the picture it
    // still holds.
    if (!layer->LoadPictureFrame(0)) {
        layer->FileName = previous;
        return;
    }
    // Frame 0 is the only frame loaded, and the new picture's frame count may differ from the old
    // one's.
    layer->CurrentFrame = 0;
    TMyImage_LAYER& s = layer->State;
    // The drawn size starts at the picture's own pixel size, which the auto-size ratios below are
    // taken from.
    s.DrawnWidth = layer->Picture.Width();
    s.DrawnHeight = layer->Picture.Height();
    s.AutoSize = autoSize_->isChecked() ? 1 : 0;
    const QImage& frame = Session().PreviewFrame;
    if (!frame.isNull()) {
        // For example a 480-pixel-wide picture over a 1920-pixel frame gives a ratio of 0.25.
        // Without a preview frame the earlier ratios are kept.
        s.AutoSizeRatio = double(s.DrawnWidth) / frame.width();
        s.AutoSizeRatioY = double(s.DrawnHeight) / frame.height();
    }
    RenderPreview();
    // The list row repaints to show the layer's new picture.
    List()->viewport()->update();
    emit changeFinished();
}

void ImageEditor::ResetControls() {
    // Each slider offset is reset together with its label so the text matches the thumb; the
    // multiplier returns to 1, its minimum.
    opacity_->SetOffset(kOpacityTrack);
    rotation_->SetOffset(0);
    tile_->SetOffset(0);
    width_->SetOffset(kSizeTrack / 2);
    height_->SetOffset(kSizeTrack / 2);
    opacityLabel_->setText(QStringLiteral("0"));
    rotationLabel_->setText(QStringLiteral("0"));
    tileLabel_->setText(QStringLiteral("0"));
    widthLabel_->setText(QStringLiteral("100"));
    heightLabel_->setText(QStringLiteral("100"));
    rotateTimes_->setValue(1);
}

void ImageEditor::ShowSize(int widthPercent, int heightPercent) {
    // Offsets are derived from the percentages through SizeOffset, while the labels show the
    // percentages themselves.
    width_->SetOffset(SizeOffset(widthPercent));
    widthLabel_->setText(QString::number(widthPercent));
    height_->SetOffset(SizeOffset(heightPercent));
    heightLabel_->setText(QString::number(heightPercent));
}

void ImageEditor::ShowRotationAndOpacity(int opacity, int angleSlider, int64_t angle) {
    opacity_->SetOffset(OpacityOffset(opacity));
    opacityLabel_->setText(QString::number(OpacityLabel(opacity)));
    rotation_->SetOffset(RotationOffset(angleSlider));
    rotationLabel_->setText(QString::number(angleSlider));
    // RotateTimesFor returns a 64-bit value; clamping to the box's range first keeps the int cast
    // within 1..kRotateTimesMax.
    rotateTimes_->setValue(static_cast<int>(
        std::clamp<int64_t>(RotateTimesFor(angle, angleSlider), 1, kRotateTimesMax)));
}

void ImageEditor::LoadLayer(TLayer& layer) {
    auto* image = dynamic_cast<TImageLayer*>(&layer);
    if (!image) return;
    // The thumbnail shows the layer's picture; the next new layer still
    // takes the current picture's file.
    thumbnail_->Show(AsImage(image->Picture));
    currentPicture_ = image->Picture;
    currentMask_ = image->PictureMask;
    const TMyImage_LAYER& s = image->State;
    // Tile, blend, auto size and looping are shown only here, not in LoadKey, since keys hold just
    // position, size, opacity and rotation.
    ShowSize(s.WidthPercent, s.HeightPercent);
    imageX_->setValue(s.PosX);
    imageY_->setValue(s.PosY);
    ShowRotationAndOpacity(s.Opacity, s.AngleSlider, s.Angle);
    tile_->SetOffset(TileOffset(s.TileSpacing));
    tileLabel_->setText(QString::number(s.TileSpacing));
    tileMode_->setCurrentIndex(s.TileMode ? 1 : 0);
    autoSize_->setChecked(s.AutoSize);
    // A stored mode of 12 shows as index 8, the last entry; a negative one shows as index 0.
    blend_->setCurrentIndex(std::clamp(s.BlendMode, 0, int(std::size(kBlendModes)) - 1));
    keepLoop_->setChecked(image->KeepLooping);
}

void ImageEditor::LoadKey(TLayer& layer, int key) {
    auto* image = dynamic_cast<TImageLayer*>(&layer);
    // A key index outside the layer's keyframes leaves the controls unchanged.
    if (!image || key < 0 || key >= static_cast<int>(image->Keyframes.size())) return;
    const TMyImage_LAYER& k = *image->Keyframes[static_cast<size_t>(key)];
    ShowSize(k.WidthPercent, k.HeightPercent);
    imageX_->setValue(k.PosX);
    imageY_->setValue(k.PosY);
    ShowRotationAndOpacity(k.Opacity, k.AngleSlider, k.Angle);
}

void ImageEditor::AddImageLayer() {
    // Nothing is created once RoomForLayer refuses.
    if (!RoomForLayer()) return;
    auto layer = std::make_unique<TImageLayer>(DefaultPicture().picture, DefaultPicture().mask,
                                               currentPath_);
    TMyImage_LAYER& s = layer->State;
    // The state is reset to defaults before the fields below are set, so nothing carries over from
    // a constructor default.
    s = TMyImage_LAYER{};
    // Each coordinate is 40 plus a draw from 0..19, so 40..59 percent; a draw of 7 gives 47.
    s.PosX = 40 + std::uniform_int_distribution<int>(0, 19)(random_);
    s.PosY = 40 + std::uniform_int_distribution<int>(0, 19)(random_);
    s.WidthPercent = 100;
    s.HeightPercent = 100;
    s.Opacity = 255;
    layer->KeepLooping = kNewImageKeepLooping;
    // InsertTop puts the layer at index 0, which is why the session index and SelectLayer use 0;
    // the list is refilled first so that row exists.
    Layers().InsertTop(std::move(layer));
    Session().CurrentLayerIndex = 0;
    List()->Refill();
    List()->show();
    List()->setFocus();
    SelectLayer(0);
    Timeline()->Refresh();
    RenderPreview();
    emit changeFinished();
}

void ImageEditor::PositionChanged() {
    if (Session().ControlsLoading) return;
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    // The boxes hold doubles, so positions keep their four decimals in the layer and the key.
    layer->State.PosX = imageX_->value();
    layer->State.PosY = imageY_->value();
    if (TMyImage_LAYER* key = SelectedKey()) {
        key->PosX = layer->State.PosX;
        key->PosY = layer->State.PosY;
    }
    RenderPreview();
    emit changeFinished();
}

void ImageEditor::Place(int button) {
    if (Session().ControlsLoading) return;
    TImageLayer* layer = SelectedImageLayer();
    const QImage& frame = Session().PreviewFrame;
    // Placement needs the preview frame's size and the picture's last drawn size; without a frame
    // the anchors do nothing.
    if (!layer || frame.isNull()) return;
    const TMyImage_LAYER& s = layer->State;
    const QPoint p =
        PicturePlacement(button, frame.width(), frame.height(), s.DrawnWidth, s.DrawnHeight);
    // Both boxes are set under Loading, then PositionChanged is called directly to write the layer
    // and key and render once.
    Loading([&] {
        imageX_->setValue(p.x());
        imageY_->setValue(p.y());
    });
    PositionChanged();
}

void ImageEditor::SizeDragged(bool width, int dx) {
    // With the lock down the other thumb follows by the same movement,
    // within its own track, so equal sizes stay equal.
    const bool locked = sizeLock_->isChecked();
    TrackSlider* other = width ? height_ : width_;
    if (locked) other->SetOffset(DraggedOffset(other->Offset(), dx, kSizeTrack));
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    TMyImage_LAYER& s = layer->State;
    // Unlocked, only the dragged axis is written: dragging width leaves HeightPercent as it was.
    if (width || locked) {
        s.WidthPercent = SizePercentForOffset(width_->Offset());
        widthLabel_->setText(QString::number(s.WidthPercent));
    }
    if (!width || locked) {
        s.HeightPercent = SizePercentForOffset(height_->Offset());
        heightLabel_->setText(QString::number(s.HeightPercent));
    }
    if (TMyImage_LAYER* key = SelectedKey()) {
        key->WidthPercent = s.WidthPercent;
        key->HeightPercent = s.HeightPercent;
    }
    // The automatic size follows the new size: drawn once at the new
    // percentages, the ratio is taken again from what was drawn.
    if (autoSize_->isChecked()) s.AutoSize = 0;
    RenderPreview();
    if (autoSize_->isChecked()) AutoSizeClicked();
}

void ImageEditor::AutoSizeClicked() {
    if (Session().ControlsLoading) return;
    // The height slider is disabled while auto size is on and enabled again when it is off.
    height_->setEnabled(!autoSize_->isChecked());
    TImageLayer* layer = SelectedImageLayer();
    const QImage& frame = Session().PreviewFrame;
    if (!layer || frame.isNull()) return;
    TMyImage_LAYER& s = layer->State;
    s.AutoSize = autoSize_->isChecked() ? 1 : 0;
    // The ratios come from the last drawn size: DrawnWidth 320 over a 1280-pixel frame stores
    // 0.25. Without a preview frame nothing is stored.
    s.AutoSizeRatio = double(s.DrawnWidth) / frame.width();
    s.AutoSizeRatioY = double(s.DrawnHeight) / frame.height();
    RenderPreview();
}

void ImageEditor::OpacityDragged() {
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    // The stored opacity comes from the thumb's offset, and the label is derived from that stored
    // value, so label and layer stay in step.
    layer->State.Opacity = OpacityForOffset(opacity_->Offset());
    opacityLabel_->setText(QString::number(OpacityLabel(layer->State.Opacity)));
    if (TMyImage_LAYER* key = SelectedKey()) key->Opacity = layer->State.Opacity;
    RenderPreview();
}

void ImageEditor::RotationDragged() {
    if (Session().ControlsLoading) return;
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    const int offset = rotation_->Offset();
    // The angle depends on both the thumb offset and the multiplier, so a change of either
    // recomputes it and its slider value together.
    layer->State.Angle = AngleForOffset(offset, rotateTimes_->value());
    layer->State.AngleSlider = AngleSliderForOffset(offset);
    rotationLabel_->setText(QString::number(layer->State.AngleSlider));
    if (TMyImage_LAYER* key = SelectedKey()) {
        key->Angle = layer->State.Angle;
        key->AngleSlider = layer->State.AngleSlider;
    }
    RenderPreview();
}

void ImageEditor::TileChanged() {
    if (Session().ControlsLoading) return;
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    // Mode and spacing are both reread from their controls whichever one changed.
    layer->State.TileMode = tileMode_->currentIndex() == 1 ? 1 : 0;
    layer->State.TileSpacing = TileSpacingForOffset(tile_->Offset());
    tileLabel_->setText(QString::number(layer->State.TileSpacing));
    RenderPreview();
}

void ImageEditor::BlendChanged() {
    // Written while loading too: the box shows the layer's own mode then.
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    layer->State.BlendMode = blend_->currentIndex();
    if (Session().ControlsLoading) return;
    // Outside loading the change is drawn and reported; during loading only the layer field is
    // written.
    RenderPreview();
    emit changeFinished();
}

void ImageEditor::KeepLoopClicked() {
    if (Session().ControlsLoading) return;
    TImageLayer* layer = SelectedImageLayer();
    if (!layer) return;
    // The check box state is stored as 1 or 0.
    layer->KeepLooping = keepLoop_->isChecked() ? 1 : 0;
    RenderPreview();
    emit changeFinished();
}

int ImageEditor::PickImageAt(QPointF p) const {
    for (int i = 0; i < Layers().Count(); ++i) {
        const auto* image = dynamic_cast<const TImageLayer*>(&Layers().At(i));
        // Disabled layers, tiled pictures and layers MayPick refuses are never picked; tiled
        // pictures cover the frame and have no single box.
        if (!image || !image->Enabled || image->State.TileMode != 0 || !MayPick(i)) continue;
        const TMyImage_LAYER& s = image->State;
        // Bounds are the frame-space box from the last draw. Layers are scanned from index 0,
        // where new layers are inserted, and the first hit wins; no hit returns -1.
        if (PointInBox(s.BoundsLeft, s.BoundsTop, s.BoundsRight, s.BoundsBottom, p.x(), p.y()))
            return i;
    }
    return -1;
}

void ImageEditor::PreviewPressed(QPointF p, Qt::MouseButton, Qt::KeyboardModifiers) {
    EditorSession& s = Session();
    s.MouseDragging = true;
    const int hit = PickImageAt(p);
    // A press off every picture keeps the current selection.
    if (hit >= 0) SelectLayer(hit);
    s.LastMousePos = QPoint(int(RoundToInt(p.x())), int(RoundToInt(p.y())));
}

void ImageEditor::PreviewMoved(QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    EditorSession& s = Session();
    // With no button held, or no drag started by a press, the move only updates the hover state
    // and cursor.
    if (buttons == Qt::NoButton || !s.MouseDragging) {
        overPicture_ = PickImageAt(p) >= 0;
        Display()->setCursor(overPicture_ ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    TImageLayer* layer = SelectedImageLayer();
    // A drag moves the picture only if the pointer was last seen over a picture before the press.
    if (!layer || !overPicture_ || s.PreviewFrame.isNull()) return;
    TMyImage_LAYER& state = layer->State;
    DragPosition(state.PosX, state.PosY, p, mods);
    // The boxes are set under Loading, then the key is updated and the preview redrawn here rather
    // than through PositionChanged.
    Loading([&] {
        imageX_->setValue(state.PosX);
        imageY_->setValue(state.PosY);
    });
    if (TMyImage_LAYER* key = SelectedKey()) {
        key->PosX = state.PosX;
        key->PosY = state.PosY;
    }
    RenderPreview();
}
