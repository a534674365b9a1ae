/*
 * Runs the modal library window. Each category load lists the folder, resets the white strip and,
 * one picture at a time, decodes a thumbnail on the single worker thread. It then posts the result
 * back to the GUI thread, where it is pasted into its cell and the next decode is started. A
 * generation counter, raised by every load and by closing, lets results of an earlier load be
 * recognised and dropped. The selected picture is animated by reopening its file and pasting a
 * frame every 100 ms. Import, delete, OK and double click all end in a reload or in closing the
 * window, with chosen_ holding the result.
 */
#include "editors/library/PictureBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "editors/library/LibraryFiles.h"
#include "editors/library/PictureTypes.h"
#include "layers/PictureFile.h"
#include "layers/image/PictureSource.h"

namespace {

constexpr int kAnimationInterval = 100;  // ms between the frames of the selection

// The strip as the window shows it: white, the painted strip from its left
// edge, presses and double clicks handed to the window.
class StripView : public QWidget {
  public:
    // Opaque painting is allowed because paintEvent fills the whole event rectangle white before
    // drawing the strip over it.
    explicit StripView(PictureBrowser& browser, QWidget* parent)
        : QWidget(parent), browser_(browser) {
        setObjectName(QStringLiteral("paintbox1"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    // The view can be wider than the strip: with 3 pictures the strip is 73 x 3 + 18 = 237 px but
    // the view is 656. Painted clips to the strip, so the rest keeps the white fill. With no
    // selection the category is empty and only white is shown.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        if (browser_.Selected() < 0) return;
        const WorkBitmap part = browser_.Strip().Painted(event->rect(), browser_.Selected());
        if (!part.IsEmpty()) painter.drawImage(event->rect().topLeft(), part.ToImage());
    }
    // The view starts at strip x 0, so its own x is the strip's x, as SelectAt expects.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::RightButton) browser_.SelectAt(event->position().toPoint().x());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::RightButton) browser_.ChooseSelected();
    }

  private:
    PictureBrowser& browser_;
};

}  // namespace

// Shared through a shared_ptr between the worker task that fills it and the queued call on the GUI
// thread that reads it.
struct PictureBrowser::Thumbnail {
    WorkBitmap picture;  // fitted; empty when the file could not be decoded
    int frames = 0;
};

// An accepted window with nothing chosen, such as OK on an empty category, also gives nothing.
std::optional<QString> ChooseWatermarkPicture(QWidget* parent, const LibraryFolders& folders) {
    PictureBrowser browser(folders, parent);
    if (browser.exec() != QDialog::Accepted || browser.Chosen().isEmpty()) return std::nullopt;
    return browser.Chosen();
}

// One worker thread; decodes also never overlap, because each one is started only when the
// previous result has arrived.
PictureBrowser::PictureBrowser(LibraryFolders folders, QWidget* parent)
    : QDialog(parent), folders_(std::move(folders)) {
    setObjectName(QStringLiteral("Twatermark_browse"));
    setWindowTitle(QStringLiteral("Browse"));
    setModal(true);
    worker_.setMaxThreadCount(1);
    animation_.setInterval(kAnimationInterval);
    connect(&animation_, &QTimer::timeout, this, &PictureBrowser::AnimationTick);

    // These defaults show real dialogs; the members stay public so they can be replaced before the
    // window is used.
    pickFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Load Watermark."), QString(),
                                            LibraryPictureFilter());
    };
    confirmDelete = [](QWidget* parent) {
        return QMessageBox::question(parent, QStringLiteral("Tips"),
                                     QStringLiteral("Are you sure delete the image watermark?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    tell = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("Tips"), text);
    };
    Build();
}

PictureBrowser::~PictureBrowser() {
    // The worker posts its results to this window: let it finish first.
    worker_.clear();
    worker_.waitForDone();
}

void PictureBrowser::Build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* categories = new QHBoxLayout;
    categories->setSpacing(2);
    for (size_t i = 0; i < kLibraryCategories.size(); ++i) {
        auto* button = new QPushButton(QLatin1String(kLibraryCategories[i].name), this);
        button->setObjectName(QLatin1String(kLibraryCategories[i].button));
        button->setAutoDefault(false);
        button->setMinimumWidth(0);
        connect(button, &QPushButton::clicked, this,
                [this, i] { OpenCategory(static_cast<int>(i)); });
        categories->addWidget(button);
        categoryButtons_[i] = button;
    }
    layout->addLayout(categories);

    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("ScrollBox1"));
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setBackgroundRole(QPalette::Base);
    area_->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    view_ = new StripView(*this, area_);
    view_->setFixedSize(strip::kVisibleWidth, strip::kHeight);
    area_->setWidget(view_);
    // Room is reserved for the horizontal scroll bar under the strip, and for the frame on both
    // sides, so the bar never covers the strip's 87 px.
    area_->setFixedSize(strip::kVisibleWidth + 2 * area_->frameWidth(),
                        strip::kHeight + 2 * area_->frameWidth() +
                            area_->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(area_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(QStringLiteral("Import..."), this);
    import->setObjectName(QStringLiteral("browse_button"));
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("del_button"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok_BUTTON"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    for (QPushButton* button : {import, remove, ok, cancel}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(88);
    }
    ok->setDefault(true);
    connect(import, &QPushButton::clicked, this, &PictureBrowser::Import);
    connect(remove, &QPushButton::clicked, this, &PictureBrowser::DeleteSelected);
    connect(ok, &QPushButton::clicked, this, &PictureBrowser::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(import);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Spontaneous show events, which come from the window system rather than from exec() or show(),
// keep the current category and choice.
void PictureBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Every opening starts afresh at the first category.
    chosen_.clear();
    OpenCategory(0);
}

// Raising the generation here makes any thumbnail still being decoded be dropped on arrival
// instead of starting the next decode. It also stops the chain, so reopening the window starts a
// fresh one.
void PictureBrowser::done(int result) {
    StopAnimation();
    ++generation_;
    building_ = false;
    QDialog::done(result);
}

// On failure nothing changes: category_, the buttons and the strip stay as they were. The shown
// category's own button is disabled so it cannot be reopened while shown.
bool PictureBrowser::OpenCategory(int category) {
    if (category == kUserCategory && !QDir().mkpath(folders_.user)) {
        tell(this, QStringLiteral("The folder of your own pictures cannot be created:\n%1")
                       .arg(QDir::toNativeSeparators(folders_.user)));
        return false;
    }
    category_ = category;
    for (size_t i = 0; i < kLibraryCategories.size(); ++i) {
        categoryButtons_[i]->setEnabled(static_cast<int>(i) != category);
    }
    LoadCategory();
    return true;
}

// The animation is stopped first because animatedIndex_ refers to the old list. The generation is
// raised before the new list replaces pictures_, so a result of the old list cannot write into the
// new strip. The first picture is selected at once, before its frame count is known.
void PictureBrowser::LoadCategory() {
    StopAnimation();
    ++generation_;
    area_->horizontalScrollBar()->setValue(0);
    pictures_ = ListLibraryPictures(folders_.CategoryFolder(category_));
    const int count = static_cast<int>(pictures_.size());
    frameCounts_.assign(pictures_.size(), 0);
    strip_.Reset(count);
    selected_ = count > 0 ? 0 : -1;
    view_->setFixedSize(strip::ShownWidth(count), strip::kHeight);
    view_->update();
    nextThumbnail_ = 0;
    building_ = count > 0;
    BuildNextThumbnail();
}

// The decode runs on the worker; only the queued ThumbnailReady touches the window's state. The
// generation and index are captured by value, so they still describe the load that asked for them.
void PictureBrowser::BuildNextThumbnail() {
    if (nextThumbnail_ >= pictures_.size()) {
        building_ = false;
        return;
    }
    const int index = nextThumbnail_++;
    const QString path = pictures_[index];
    const int generation = generation_;
    worker_.start([this, path, index, generation] {
        auto thumbnail = std::make_shared<Thumbnail>();
        // Decoded afresh: library pictures would only crowd the layers'
        // frame cache.
        if (const auto frame = DecodePictureFrame(path, 0)) {
            thumbnail->picture = FitThumbnail(frame->picture);
            thumbnail->frames = frame->frameCount;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, index, thumbnail] { ThumbnailReady(generation, index, thumbnail); },
            Qt::QueuedConnection);
    });
}

// This is also where the first picture of a load starts animating. Its frame count only becomes
// known now, after selection already fell on it.
void PictureBrowser::ThumbnailReady(int generation, int index,
                                    const std::shared_ptr<Thumbnail>& thumbnail) {
    if (generation != generation_) return;
    if (thumbnail->picture.IsEmpty()) {
        strip_.PutUnreadable(index);
    } else {
        strip_.PutFitted(index, thumbnail->picture);
    }
    frameCounts_[index] = thumbnail->frames;
    view_->update(strip::CellLeft(index), strip::kTop, strip::kCell, strip::kCell);
    if (index == selected_) StartAnimationIfMultiFrame();
    BuildNextThumbnail();
}

WorkBitmap PictureBrowser::PaintedStrip() const {
    return strip_.Painted(QRect(0, 0, strip_.Pixels().Width(), strip_.Pixels().Height()),
                          selected_);
}

// A press beyond the last cell leaves the selection as it is. For example, x = 150 gives 150 / 73
// = 2, the third cell, when there are at least 3 pictures.
void PictureBrowser::SelectAt(int x) {
    const int index = strip::CellAt(x, static_cast<int>(pictures_.size()));
    if (index < 0) return;
    selected_ = index;
    StopAnimation();
    view_->update();
    StartAnimationIfMultiFrame();
}

// The frame count from the thumbnail saves opening single-frame files. The file is opened again
// for the animation and given up on if it now reports fewer than two frames.
void PictureBrowser::StartAnimationIfMultiFrame() {
    if (selected_ < 0 || frameCounts_[selected_] < 2) return;
    animated_ = PictureSource::Open(pictures_[selected_]);
    if (!animated_ || animated_->FrameCount() < 2) {
        animated_.reset();
        return;
    }
    animatedIndex_ = selected_;
    animationFrame_ = 0;
    animation_.start();
}

void PictureBrowser::StopAnimation() {
    animation_.stop();
    animated_.reset();
    animatedIndex_ = -1;
}

// The frame counter wraps with the file's frame count, so 4 frames play 0, 1, 2, 3, 0. A frame
// that fails to decode is skipped, but the counter still moves on.
void PictureBrowser::AnimationTick() {
    if (!animated_) return;
    const QImage image = animated_->Frame(animationFrame_);
    animationFrame_ = (animationFrame_ + 1) % animated_->FrameCount();
    if (image.isNull()) return;
    // Stretched over the whole cell, as an animation has always been shown.
    strip_.PutStretched(animatedIndex_, SplitAlpha(image).picture);
    view_->update(strip::CellLeft(animatedIndex_), strip::kTop, strip::kCell, strip::kCell);
}

void PictureBrowser::ChooseSelected() {
    if (selected_ < 0) return;
    chosen_ = pictures_[selected_];
    accept();
}

// Unlike a double click, OK accepts even with nothing selected, leaving chosen_ empty.
void PictureBrowser::Ok() {
    if (selected_ >= 0) chosen_ = pictures_[selected_];
    accept();
}

// The window switches to User before copying, so a failed copy still leaves User shown and a
// successful one reloads it. If User cannot be created the user has already been told, and nothing
// is copied.
void PictureBrowser::Import() {
    const QString file = pickFile(this);
    if (file.isEmpty()) return;
    if (!OpenCategory(kUserCategory)) return;
    const ImportOutcome outcome = ImportPicture(folders_.user, file);
    if (outcome.copy.isEmpty()) {
        tell(this, outcome.error);
        return;
    }
    LoadCategory();
    QScrollBar* bar = area_->horizontalScrollBar();
    // LoadCategory has put the bar at 0; setting it to its maximum shows the last cells of the
    // strip.
    bar->setValue(bar->maximum());
}

// The reload runs even when removing fails, so the strip matches the folder either way. The scroll
// position is read before LoadCategory resets it to 0 and is restored afterwards. The selection
// returns to the first picture.
void PictureBrowser::DeleteSelected() {
    if (selected_ < 0 || !confirmDelete(this)) return;
    const int scroll = area_->horizontalScrollBar()->value();
    const QString path = pictures_[selected_];
    if (!QFile::remove(path)) {
        tell(this, QStringLiteral("The picture cannot be deleted:\n%1")
                       .arg(QDir::toNativeSeparators(path)));
    }
    LoadCategory();
    area_->horizontalScrollBar()->setValue(scroll);
}
