/*
 * Builds the program's main window: a fixed-size client area painted from one cached background
 * image, a tool bar, the job list, a video panel with player controls, and a footer with the run
 * button and a status line. The constructor hands the shared members (job list, watermark
 * document, undo history, decoder, encoder and settings) to the editor, effect, options and output
 * windows, which are created once and reused. Every change to the list goes through `EnablingFor`
 * and `ApplyEnabling`, which enable commands and pass stop or cue decisions to the player
 * controls. Message boxes, file choosers, dialog runs and URL opens are called through function
 * members set in the constructor. Paths handed to `OpenPaths` wait in a queue until the window is
 * visible, not closing, and not behind a modal window.
 */
#include "app/MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <utility>

#include "app/AboutWindow.h"
#include "app/MainWindowIcons.h"
#include "app/OptionsWindow.h"
#include "app/VideoInfoWindow.h"
#include "app/player/KnobBar.h"
#include "app/player/KnobMath.h"
#include "app/player/PlayerControls.h"
#include "app/player/SnapshotMenu.h"
#include "app/player/VideoPanel.h"
#include "conversion/AfterDone.h"
#include "conversion/WatermarkTemplate.h"
#include "conversion/ui/AddDialogs.h"
#include "conversion/ui/JobListView.h"
#include "conversion/ui/OutputWindow.h"
#include "conversion/ui/TrayIcon.h"
#include "editors/ImageEditor.h"
#include "editors/ShapeEditor.h"
#include "editors/TextEditor.h"
#include "editors/library/PictureBrowser.h"
#include "effects/EffectSettings.h"
#include "effects/FramePass.h"
#include "effects/OldFilm.h"
#include "effects/ui/EffectWindow.h"
#include "layers/WatermarkLayers.h"
#include "maintenance/UpdateCheck.h"

namespace {

// The layout is in client pixels. The list starts under the 47-pixel tool bar and is 408 high, so
// the footer begins at y 455 (`kBottomTop`). The list's right edge is x 434, the hairline is at
// 435, and the video panel starts at 436.
constexpr int kToolbarHeight = 47;
constexpr QRect kListRect{0, kToolbarHeight, 435, 408};
constexpr QRect kDisplayRect{436, 47, 400, 300};
constexpr int kBottomTop = kToolbarHeight + 408;

// The player's rows under the video panel. The knobs' left edges are in
// client pixels, as the knob maths has them: seek 445..815, volume 772..812.
constexpr int kSeekRowTop = 352;
constexpr int kButtonRowTop = 378;
constexpr KnobBar::Shape kSeekShape{14, knob::kSeekFillLeft, knob::kSeekEnd + 14,
                                    knob::kSeekFillLeft};
constexpr KnobBar::Shape kVolumeShape{10, knob::kVolumeFillLeft, knob::kVolumeFull + 10,
                                      knob::kVolumeFillLeft};

// Shown in the status line until a snapshot replaces it with a link.
constexpr const char* kStartHint = "Add videos, design the watermark, then start.";
// Ends with a newline so that the folder path appended after it appears on a line of its own.
constexpr const char* kNoFileManager =
    "No file manager could be started to open the destination folder:\n";

const QColor kInk(0x33, 0x3b, 0x48);
const QColor kAccent(0x2f, 0x6f, 0xed);

// The template filter is listed first, so the file dialogs start with it selected. `SaveWatermark`
// still appends `kTemplateSuffix` when the typed name lacks it.
constexpr const char* kTemplateFilter = "Watermark Templates (*.tessaly.json);;All Files (*)";
constexpr const char* kTemplateSuffix = ".tessaly.json";

// The `#RUN_Button` rules match the object name given to the run button in `BuildClient`; renaming
// that object drops its colours.
constexpr const char* kStyleSheet = R"(
QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 3px; color: #333b48; }
QToolButton:hover:enabled { background: #e8effd; border-color: #c9d8f8; }
QToolButton:pressed { background: #d5e2fb; }
QToolButton:checked { background: #d5e2fb; border-color: #9fb8ee; }
QToolButton:disabled { color: #a8afba; }
QToolButton#RUN_Button { background: #2f6fed; color: white; font-weight: bold; border-radius: 8px;
                         padding: 6px 14px; }
QToolButton#RUN_Button:hover:enabled { background: #2a62d2; border-color: #2a62d2; }
QToolButton#RUN_Button:disabled { background: #b9c8e8; color: #eef2fa; }
QSlider::groove:horizontal { height: 4px; background: #cfd5de; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #2f6fed; border-radius: 2px; }
QSlider::sub-page:horizontal:disabled { background: #b9c3d3; }
QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px; background: white;
                             border: 1px solid #9aa6b8; }
QSlider::handle:horizontal:disabled { background: #eef0f3; border-color: #c4cad4; }
)";

// The client area's background: a white tool bar, the list column, the
// player column and a footer strip, separated by hairlines.
class ClientArea : public QWidget {
  public:
    using QWidget::QWidget;

    // This is static, so `BuildClient` can cut the list's part out of it for the list view without
    // needing a `ClientArea` instance. The hairlines and the idle panel are painted into the same
    // image.
    static QImage Background() {
        QImage image(MainWindow::kClientWidth, MainWindow::kClientHeight, QImage::Format_RGB32);
        image.fill(QColor(0xf4, 0xf6, 0xf9));
        QPainter p(&image);
        p.fillRect(QRect(0, 0, image.width(), kToolbarHeight), Qt::white);
        p.fillRect(kListRect, Qt::white);
        p.fillRect(QRect(0, kBottomTop, image.width(), image.height() - kBottomTop),
                   QColor(0xec, 0xef, 0xf4));
        p.setPen(QColor(0xdd, 0xe2, 0xea));
        // The tool bar's hairline sits on its last row, y 46, so the list below starts clean at y
        // 47.
        p.drawLine(0, kToolbarHeight - 1, image.width(), kToolbarHeight - 1);
        // The vertical hairline at x 435 separates the list from the player column, running from
        // the tool bar down to the footer.
        p.drawLine(kListRect.right() + 1, kToolbarHeight, kListRect.right() + 1, kBottomTop);
        p.drawLine(0, kBottomTop, image.width(), kBottomTop);
        DrawIdlePanel(p);
        return image;
    }

  private:
    // What lies under the hidden video panel while nothing plays: a dark
    // screen with a faint play mark.
    static void DrawIdlePanel(QPainter& p) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1e, 0x23, 0x2d));
        p.drawRect(kDisplayRect);
        const QPointF centre = QRectF(kDisplayRect).center();
        p.setBrush(QColor(0xff, 0xff, 0xff, 22));
        // A translucent circle of radius 34 holds a right-pointing triangle. Its points are 10
        // pixels left of centre at ±15 vertically, and 17 pixels right on the centre line.
        p.drawEllipse(centre, 34, 34);
        QPainterPath mark;
        mark.moveTo(centre + QPointF(-10, -15));
        mark.lineTo(centre + QPointF(17, 0));
        mark.lineTo(centre + QPointF(-10, 15));
        mark.closeSubpath();
        p.setBrush(QColor(0xff, 0xff, 0xff, 60));
        p.drawPath(mark);
        p.restore();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The image is built on the first paint and kept, so later paints only copy it.
        if (background_.isNull()) background_ = Background();
        QPainter(this).drawImage(0, 0, background_);
    }

  private:
    QImage background_;
};

// Icons are drawn in `kInk` unless a colour is given; the run button passes white to suit its blue
// background.
QToolButton* MakeButton(QWidget* parent, const char* name, MainIcon icon, const QString& tip,
                        const QRect& geometry, const QColor& color = kInk) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(MakeMainIcon(icon, color));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(geometry);
    return button;
}

// A 1-pixel rule from y 10 to 36, inside the 47-pixel tool bar.
QFrame* VerticalRule(QWidget* parent, int x) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::VLine);
    rule->setStyleSheet(QStringLiteral("color: #dde2ea;"));
    rule->setGeometry(x, 10, 1, 27);
    return rule;
}

QString WithoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

}  // namespace

// `snapshots_` receives the member `settings_`, not the moved-from parameter, and `adder_` is
// bound to the member `jobs_`.
MainWindow::MainWindow(Settings settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(std::move(settings)),
      snapshots_(settings_),
      afterDone_(std::make_unique<DesktopAfterDone>()),
      adder_(std::make_unique<AddCommands>(jobs_, this)) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Tessaly"));
    // There is no maximise button; together with the fixed size constraint set below, the window
    // keeps one size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Returns true only when Ok is pressed; Cancel or closing the box returns false. Ok is the
    // default button.
    question_ = [](QWidget* parent, const QString& text, const QString& caption) {
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    message_ = [](QWidget* parent, const QString& text, const QString& caption) {
        QMessageBox::warning(parent, caption, text);
    };
    // Returns an empty string when the user cancels; both callers test for that before using the
    // result.
    chooser_ = [](QWidget* parent, bool save) {
        const QString filter = QLatin1String(kTemplateFilter);
        return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Save Watermark"),
                                                   QString(), filter)
                    : QFileDialog::getOpenFileName(parent, QStringLiteral("Open Watermark"),
                                                   QString(), filter);
    };
    // `exec` blocks in a nested event loop until the dialog closes.
    runDialog_ = [](QDialog* dialog) { dialog->exec(); };
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // The player shows every picture with the watermark and the effects;
    // its effect context marks itself busy while the effect window's filter
    // runs, and the player's pass skips the effects meanwhile.
    playerEffects_.settings = &document_.Effects();
    playerEffects_.marksBusy = true;
    InstallOldFilmHook(playerEffects_, oldFilm_);
    // Runs for each picture the player shows. It reads `document_`'s layers at call time, so edits
    // appear on the next picture without rebuilding the hook.
    player_.SetVideoHook([this](QImage& frame, int64_t time) {
        RunFramePass(frame, time, document_.Layers(), playerEffects_, FramePassPath::Player);
    });
    // Snapshot errors appear as message boxes owned by the main window.
    snapshots_.SetMessage(
        [this](const QString& text, const QString& caption) { message_(this, text, caption); });
    // Must exist before `BuildClient`, which connects the buttons and knob bars to
    // `controls_.get()`.
    controls_ = std::make_unique<PlayerControls>(player_, jobs_, snapshots_);

    // The other windows, created once in this order and reused: the
    // watermark editors, then the output window; the Options window loads
    // its settings here, before the menu reads the after-done choice. The
    // splash is made by main(), the update window by the check.
    textEditor_ = new TextEditor(editorSession_, document_, decoder_, settings_, this);
    // The three editors share one session, document, decoder and undo history, so a layer added in
    // one editor is undone through the same history as the others.
    textEditor_->SetHistory(&history_);
    textEditor_->message = [this](QWidget* parent, const QString& text, const QString& caption) {
        message_(parent, text, caption);
    };
    imageEditor_ = new ImageEditor(editorSession_, document_, decoder_, settings_, this);
    imageEditor_->SetHistory(&history_);
    // Copies the text editor's function, so the picture editor's messages also go through
    // `message_`.
    imageEditor_->message = textEditor_->message;
    // Pictures are chosen in the library of examples and imported ones.
    imageEditor_->choosePicture = [this](QWidget* parent) {
        return ChooseWatermarkPicture(parent, LibraryFoldersFor(settings_.ProgramDir()));
    };
    shapeEditor_ = new ShapeEditor(editorSession_, document_, decoder_, this);
    shapeEditor_->SetHistory(&history_);
    shapeEditor_->message = textEditor_->message;
    // Starts the undo history from the document's layers as they are now, before any edit.
    history_.Reset(document_.Layers());
    output_ = new OutputWindow(encoder_, *afterDone_, document_, oldFilm_, settings_, this);
    info_ = new VideoInfoWindow(this);
    effect_ = new EffectWindow(decoder_, document_, playerEffects_, oldFilm_, this);
    effect_->SetMessage([this](QWidget* parent, const QString& text, const QString& caption) {
        message_(parent, text, caption);
    });
    options_ = new OptionsWindow(settings_, this);
    // The support address and home page are read from the settings once here; the About window
    // keeps those texts.
    about_ = new AboutWindow(SupportMail(), HomePage(), this);
    // The values are read when the output window calls this function, not here, so options changed
    // in between take effect for the next run.
    output_->SetRunOptionsSource([this] {
        RunOptions options;
        options.afterDone = options_->AfterDone();
        options.sound = options_->PlaySound();
        options.soundFile = options_->SoundFile();
        options.outputDir = settings_.OutputDIR();
        options.priority = options_->Priority();
        return options;
    });
    // Goes through `close()`, so `closeEvent` sets the closing flags as it would for a user close.
    connect(afterDone_.get(), &DesktopAfterDone::exitRequested, this, &QWidget::close);
    connect(afterDone_.get(), &DesktopAfterDone::openFailed, this, [this](const QString& folder) {
        message_(this, QLatin1String(kNoFileManager) + folder, QStringLiteral("Tips"));
    });

    setStyleSheet(QLatin1String(kStyleSheet));
    BuildMenus();
    BuildClient();
    // The window takes its size from the client area's fixed size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // A newly selected job shows its first picture at once.
    connect(&jobs_, &JobList::addFinished, this, [this] {
        ApplyEnabling(EnablingFor(jobs_, JobListChange::FilesAdded));
        controls_->Cue();
    });
    connect(listView_, &JobListView::rowSelected, this, [this] {
        ApplyEnabling(EnablingFor(jobs_, JobListChange::RowClicked));
        controls_->Cue();
    });
    // The list's "more" click shows the same information window as the File menu item.
    connect(listView_, &JobListView::moreClicked, this, &MainWindow::ShowFileInformation);
    // Starts with a default-constructed enabling state. This must come after `BuildMenus` and
    // `BuildClient`, because it touches their buttons and actions.
    ApplyEnabling(JobListEnabling{});
}

MainWindow::~MainWindow() {
    // The player's events would reach controls that are going away.
    player_.disconnect();
    player_.Close();
    // The run and the list view refer to the encoder and the list, which
    // are members: end them first.
    delete output_;
    // Deleting a Qt child removes it from its parent, so the later teardown of the window's
    // children does not delete it again.
    output_ = nullptr;
    delete listView_;
    listView_ = nullptr;
}

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Add Files"), this, &MainWindow::AddFiles);
    file->addAction(QStringLiteral("Add Folder"), this, &MainWindow::AddFolder);
    file->addSeparator();
    fileInfoAction_ =
        file->addAction(QStringLiteral("File Information"), this, &MainWindow::ShowFileInformation);
    startAction_ =
        file->addAction(QStringLiteral("Start Watermarking"), this, &MainWindow::StartWatermarking);
    file->addSeparator();
    file->addAction(QStringLiteral("Open Watermark..."), this, &MainWindow::OpenWatermark);
    file->addAction(QStringLiteral("Save Watermark..."), this, &MainWindow::SaveWatermark);
    file->addSeparator();
    file->addAction(QStringLiteral("Close"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    removeAction_ = edit->addAction(QStringLiteral("Remove"), this, &MainWindow::RemoveSelected);
    clearAction_ = edit->addAction(QStringLiteral("Clear"), this, &MainWindow::ClearJobs);
    edit->addSeparator();
    addTextAction_ =
        edit->addAction(QStringLiteral("Add Text"), this, [this] { OpenEditor(textEditor_); });
    addImageAction_ =
        edit->addAction(QStringLiteral("Add Image"), this, [this] { OpenEditor(imageEditor_); });
    addShapeAction_ =
        edit->addAction(QStringLiteral("Add Shape"), this, [this] { OpenEditor(shapeEditor_); });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("Option"), this, &MainWindow::ShowOptions);
    QMenu* after = tools->addMenu(QStringLiteral("After Done"));
    afterDoneGroup_ = new QActionGroup(this);
    afterDoneGroup_->setExclusive(true);
    // The loop index is both the action's data and the Options window's after-done index.
    // `checkAfterDone` relies on the group listing the actions in the order they were added.
    for (int i = 0; i < static_cast<int>(kAfterDoneCaptions.size()); ++i) {
        QAction* item = after->addAction(QLatin1String(kAfterDoneCaptions[i].menu));
        item->setCheckable(true);
        item->setData(i);
        afterDoneGroup_->addAction(item);
        // The Options window's list is the one source; it checks the item back.
        connect(item, &QAction::triggered, this, [this, i] { options_->SetAfterDone(i); });
    }
    auto checkAfterDone = [this](int index) {
        const QList<QAction*> items = afterDoneGroup_->actions();
        // An index outside the list is ignored, and the item checked before stays checked.
        if (index >= 0 && index < items.size()) items[index]->setChecked(true);
    };
    // Sets the starting check from the loaded options, then follows every change the Options
    // window reports.
    checkAfterDone(options_->AfterDone());
    connect(options_, &OptionsWindow::afterDoneChanged, this, checkAfterDone);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Help Content"), this,
                    [this] { openUrl_(QUrl::fromLocalFile(HelpFile())); });
    help->addAction(QStringLiteral("Support"), this,
                    [this] { openUrl_(QUrl(QStringLiteral("mailto:") + SupportMail())); });
    help->addAction(QStringLiteral("Product Info"), this, [this] { openUrl_(QUrl(HomePage())); });
    help->addSeparator();
    // Runs the Options window's update check in its reporting form.
    help->addAction(QStringLiteral("Check Update"), this,
                    [this] { options_->Updates().Start(UpdateCheck::Form::Reporting); });
    help->addAction(QStringLiteral("About"), this, &MainWindow::ShowAbout);
}

void MainWindow::BuildClient() {
    auto* client = new ClientArea(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    // Tool bar: the list's commands on the left, the program's on the right.
    addButton_ = MakeButton(client, "ADD_Button", MainIcon::AddFiles,
                            QStringLiteral("Add video files to the list"), {8, 6, 104, 35});
    addButton_->setText(QStringLiteral("Add Files"));
    addButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    deleteButton_ =
        MakeButton(client, "DELETE_Button", MainIcon::Remove,
                   QStringLiteral("Remove the selected video from the list"), {116, 6, 96, 35});
    deleteButton_->setText(QStringLiteral("Remove"));
    deleteButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    VerticalRule(client, 222);
    addTextButton_ = MakeButton(client, "ADD_TEXT_BUTTON", MainIcon::AddText,
                                QStringLiteral("Add a text watermark"), {232, 6, 36, 35});
    addImageButton_ = MakeButton(client, "ADD_IMAGE_BUTTON", MainIcon::AddImage,
                                 QStringLiteral("Add a picture watermark"), {272, 6, 36, 35});
    addShapeButton_ = MakeButton(client, "ADD_SIGN_BUTTON", MainIcon::AddShape,
                                 QStringLiteral("Add a shape watermark"), {312, 6, 36, 35});
    effectButton_ = MakeButton(client, "EFFECT_BUTTON", MainIcon::Effects,
                               QStringLiteral("Video effects"), {352, 6, 36, 35});

    // The program's buttons are at x 713, 753 and 793: 36 pixels wide with a 4-pixel gap, ending 7
    // pixels before the client's right edge.
    auto* latest = MakeButton(client, "VaskButton3", MainIcon::LatestVersion,
                              QStringLiteral("Get the latest version"), {713, 6, 36, 35});
    auto* folder = MakeButton(client, "VaskButton2", MainIcon::OutputFolder,
                              QStringLiteral("Open the output folder"), {753, 6, 36, 35});
    auto* optionsButton = MakeButton(client, "VaskButton1", MainIcon::Options,
                                     QStringLiteral("Options"), {793, 6, 36, 35});
    connect(addButton_, &QToolButton::clicked, this, &MainWindow::AddFiles);
    connect(deleteButton_, &QToolButton::clicked, this, &MainWindow::RemoveSelected);
    connect(optionsButton, &QToolButton::clicked, this, &MainWindow::ShowOptions);
    connect(folder, &QToolButton::clicked, this, &MainWindow::OpenOutputFolder);
    connect(latest, &QToolButton::clicked, this, [this] {
        openUrl_(
            QUrl(WithoutTrailingSlash(HomePage()) + QStringLiteral("/latest-version-pro.html")));
    });

    listView_ = new JobListView(jobs_, client);
    listView_->setGeometry(kListRect);
    // The list view gets its own 435×408 slice of the background, so its empty area matches the
    // surrounding window.
    listView_->SetBackground(ClientArea::Background().copy(kListRect));

    display_ = new VideoPanel(client);
    display_->setObjectName(QStringLiteral("Display"));
    display_->setGeometry(kDisplayRect);
    // Stays hidden until `ShowPlayerControls` shows it; meanwhile the idle panel painted into the
    // background shows through.
    display_->hide();
    connect(&player_, &Player::pictureShown, display_, &VideoPanel::SetPicture);

    BuildPlayerControls(client);

    // Footer: the run.
    runButton_ = MakeButton(client, "RUN_Button", MainIcon::Run,
                            QStringLiteral("Burn the watermark into every video of the list"),
                            {626, kBottomTop + 12, 200, 42}, Qt::white);
    runButton_->setText(QStringLiteral("Start Watermarking"));
    runButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(runButton_, &QToolButton::clicked, this, &MainWindow::StartWatermarking);
    connect(effectButton_, &QToolButton::clicked, this, &MainWindow::ShowEffects);
    connect(addTextButton_, &QToolButton::clicked, this, [this] { OpenEditor(textEditor_); });
    connect(addImageButton_, &QToolButton::clicked, this, [this] { OpenEditor(imageEditor_); });
    connect(addShapeButton_, &QToolButton::clicked, this, [this] { OpenEditor(shapeEditor_); });
    // The status line uses rich text so that `TakeSnapshot` can put a link to the folder into it.
    statusLine_ = new QLabel(QLatin1String(kStartHint), client);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setStyleSheet(QStringLiteral("color: #6b7483;"));
    statusLine_->setGeometry(14, kBottomTop + 12, 600, 42);
    statusLine_->setWordWrap(true);
    statusLine_->setTextFormat(Qt::RichText);
    // A link there is a folder to open.
    connect(statusLine_, &QLabel::linkActivated, this,
            [this](const QString& link) { openUrl_(QUrl(link)); });
}

QString MainWindow::StatusText() const {
    return statusLine_->text();
}

QString MainWindow::TakeSnapshot() {
    const QString saved = controls_->TakeSnapshot();
    if (saved.isEmpty()) return saved;
    const QString folder = QFileInfo(saved).absolutePath();
    statusLine_->setText(
        QStringLiteral("Snapshot saved as <a href=\"%1\">%2</a>")
            .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                 saved.toHtmlEscaped()));
    statusLine_->setToolTip(QStringLiteral("Click to open the folder"));
    return saved;
}

void MainWindow::BuildPlayerControls(QWidget* client) {
    seekBar_ = new KnobBar(kSeekShape, client);
    seekBar_->setObjectName(QStringLiteral("JD_WIDTH"));
    seekBar_->setToolTip(QStringLiteral("Drag to seek"));
    // Spans client x 438 to 833, just inside the 400-pixel video panel above it.
    seekBar_->setGeometry(438, kSeekRowTop, 396, 20);
    connect(seekBar_, &KnobBar::knobPressed, controls_.get(), &PlayerControls::SeekPress);
    connect(seekBar_, &KnobBar::knobMoved, controls_.get(), &PlayerControls::SeekMove);
    connect(seekBar_, &KnobBar::knobReleased, controls_.get(), &PlayerControls::SeekRelease);

    // Play and pause share one rectangle; `ShowPlayerControls` decides which is visible.
    playButton_ = MakeButton(client, "Play_Button", MainIcon::Play, QStringLiteral("Play"),
                             {442, kButtonRowTop, 34, 34});
    pauseButton_ = MakeButton(client, "Pause_Button", MainIcon::Pause, QStringLiteral("Pause"),
                              {442, kButtonRowTop, 34, 34});
    stopButton_ = MakeButton(client, "Stop_Button", MainIcon::Stop, QStringLiteral("Stop"),
                             {478, kButtonRowTop, 34, 34});
    connect(playButton_, &QToolButton::clicked, controls_.get(), &PlayerControls::Play);
    connect(pauseButton_, &QToolButton::clicked, controls_.get(), &PlayerControls::Pause);
    connect(stopButton_, &QToolButton::clicked, controls_.get(), &PlayerControls::Stop);

    snapButton_ = MakeButton(client, "snap_button", MainIcon::Snapshot,
                             QStringLiteral("Save the picture shown as a snapshot"),
                             {524, kButtonRowTop, 34, 34});
    connect(snapButton_, &QToolButton::clicked, this, &MainWindow::TakeSnapshot);
    snapMenuButton_ =
        MakeButton(client, "snot_button", MainIcon::SnapshotMenu,
                   QStringLiteral("Snapshot format and folder"), {558, kButtonRowTop, 18, 34});
    // The menu is parented to its button and shows on a single press.
    snapMenu_ = new SnapshotMenu(snapshots_, snapMenuButton_);
    snapMenu_->SetUrlOpener([this](const QUrl& url) { openUrl_(url); });
    snapMenuButton_->setMenu(snapMenu_);
    snapMenuButton_->setPopupMode(QToolButton::InstantPopup);
    // Hides the drop-down arrow so that only the snapshot-menu icon shows.
    snapMenuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));

    timeLabel_ = new QLabel(client);
    timeLabel_->setObjectName(QStringLiteral("TimeLabel"));
    timeLabel_->setAlignment(Qt::AlignCenter);
    timeLabel_->setStyleSheet(QStringLiteral("color: #333b48;"));
    timeLabel_->setGeometry(580, kButtonRowTop, 148, 34);

    // Sound and mute share one rectangle; only one of them is visible, depending on `Muted()`.
    soundButton_ = MakeButton(client, "SOUND_button", MainIcon::Sound, QStringLiteral("Mute"),
                              {732, kButtonRowTop, 34, 34});
    muteButton_ = MakeButton(client, "Mute_button", MainIcon::Mute, QStringLiteral("Sound on"),
                             {732, kButtonRowTop, 34, 34});
    connect(soundButton_, &QToolButton::clicked, controls_.get(), &PlayerControls::MuteSound);
    connect(muteButton_, &QToolButton::clicked, controls_.get(), &PlayerControls::UnmuteSound);
    volumeBar_ = new KnobBar(kVolumeShape, client);
    volumeBar_->setObjectName(QStringLiteral("AUDIO_WIDTH"));
    volumeBar_->setToolTip(QStringLiteral("Volume"));
    volumeBar_->setGeometry(767, kButtonRowTop, 64, 34);
    connect(volumeBar_, &KnobBar::knobPressed, controls_.get(), &PlayerControls::VolumePress);
    connect(volumeBar_, &KnobBar::knobMoved, controls_.get(), &PlayerControls::VolumeMove);
    connect(volumeBar_, &KnobBar::knobReleased, controls_.get(), &PlayerControls::VolumeRelease);

    connect(controls_.get(), &PlayerControls::changed, this, &MainWindow::ShowPlayerControls);
    // Sets the first state directly; after this, every `changed` signal calls it again.
    ShowPlayerControls();
}

// Reads the whole state from `controls_` each time, so the buttons, knobs, time and panel never go
// out of step with the player.
void MainWindow::ShowPlayerControls() {
    const PlayerControls& controls = *controls_;
    const PlayerButtons& buttons = controls.Buttons();
    playButton_->setVisible(buttons.playShown);
    playButton_->setEnabled(buttons.playEnabled);
    pauseButton_->setVisible(buttons.pauseShown());
    stopButton_->setEnabled(buttons.stopEnabled);
    snapButton_->setEnabled(buttons.snapshotEnabled);
    // Only acts when the visibility actually changes.
    if (buttons.panelShown != display_->isVisible()) {
        // A panel shown again starts black rather than with an old picture.
        if (!buttons.panelShown) display_->Clear();
        display_->setVisible(buttons.panelShown);
    }
    seekBar_->SetKnob(controls.SeekKnob(), controls.SeekFill());
    volumeBar_->SetKnob(controls.VolumeKnob(), controls.VolumeFill());
    timeLabel_->setText(controls.TimeText());
    soundButton_->setVisible(!controls.Muted());
    muteButton_->setVisible(controls.Muted());
    // The volume knob is hidden while muted, leaving only the unmute button in that area.
    volumeBar_->setVisible(!controls.Muted());
}

QWidget* MainWindow::Display() const {
    return display_;
}

void MainWindow::StopPlayer() {
    controls_->Stop();
}

void MainWindow::ApplyEnabling(const JobListEnabling& enabling) {
    // The last applied state is stored in `enabling_`.
    enabling_ = enabling;
    deleteButton_->setEnabled(enabling.remove);
    removeAction_->setEnabled(enabling.remove);
    fileInfoAction_->setEnabled(enabling.fileInformation);
    clearAction_->setEnabled(enabling.clear);
    runButton_->setEnabled(enabling.run);
    startAction_->setEnabled(enabling.run);
    // Every change of the list stops playback.
    controls_->ApplyListChange(enabling.play, enabling.stop, enabling.hideVideoPanel);
    effectButton_->setEnabled(enabling.effect);
    addTextButton_->setEnabled(enabling.addText);
    addTextAction_->setEnabled(enabling.addText);
    addImageButton_->setEnabled(enabling.addImage);
    addImageAction_->setEnabled(enabling.addImage);
    addShapeButton_->setEnabled(enabling.addShape);
    addShapeAction_->setEnabled(enabling.addShape);
}

void MainWindow::AddFiles() {
    adder_->AddFiles();
}

void MainWindow::AddFolder() {
    adder_->AddFolder();
}

void MainWindow::RemoveSelected() {
    // With no selected row, nothing is removed and the enabling state is left unchanged.
    if (jobs_.SelectedJob() < 0) return;
    jobs_.RemoveSelected();
    ApplyEnabling(EnablingFor(jobs_, JobListChange::Removed));
    controls_->Cue();
}

void MainWindow::ClearJobs() {
    jobs_.Clear();
    // Unlike a removal, clearing does not call `Cue`.
    ApplyEnabling(EnablingFor(jobs_, JobListChange::Cleared));
}

void MainWindow::ShowFileInformation() {
    const int selected = jobs_.SelectedJob();
    // The index is checked against `Count()` as well, so an out-of-range selection is ignored
    // instead of being passed to `At`.
    if (selected < 0 || selected >= jobs_.Count()) return;
    info_->SetSourcePath(jobs_.At(selected).SourcePath);
    ShowModal(info_);
}

void MainWindow::ShowEffects() {
    const int selected = jobs_.SelectedJob();
    if (selected < 0 || selected >= jobs_.Count()) return;
    const TList_item& job = jobs_.At(selected);
    // Centred on the screen and modal; the main window stays visible and its
    // player keeps playing (without effects while the window's filter runs).
    effect_->OpenFor(job.SourcePath, job.Duration);
}

void MainWindow::StartWatermarking() {
    // Does nothing with an empty list, or while the output window is shown.
    if (jobs_.IsEmpty() || output_->isVisible()) return;
    // A blank watermark asks first; Cancel aborts the start.
    if (document_.IsBlank() &&
        !question_(this, QLatin1String(kNoChangesQuestion), QStringLiteral("Tips")))
        return;
    StopPlayer();
    oldFilm_.RewindClip();
    encoder_.SetPriority(static_cast<EncoderPriority>(options_->Priority()));
    // The run receives copies of the jobs, so editing the list during the run does not change what
    // is encoded.
    std::vector<TList_item> jobs;
    jobs.reserve(static_cast<size_t>(jobs_.Count()));
    for (int i = 0; i < jobs_.Count(); ++i) jobs.push_back(jobs_.At(i));
    output_->OpenForRun(std::move(jobs));
}

void MainWindow::OpenEditor(EditorWindow* editor) {
    const int selected = jobs_.SelectedJob();
    // Editors do not open once closing has begun, or when no valid row is selected.
    if (closing_ || selected < 0 || selected >= jobs_.Count()) return;
    const TList_item& job = jobs_.At(selected);
    StopPlayer();
    // The main window is hidden while the modal editor runs and shown again afterwards;
    // `showEvent` centres it again. `update` repaints the panel so that it reflects the edits.
    hide();
    editor->Activate(job.SourcePath, job.Duration);
    ShowModal(editor);
    show();
    display_->update();
}

void MainWindow::ShowOptions() {
    ShowModal(options_);
}

void MainWindow::ShowAbout() {
    ShowModal(about_);
}

void MainWindow::ShowModal(QDialog* dialog) {
    // `adjustSize` runs first so that the frame has its final size before it is centred. With no
    // screen, the dialog opens where it already is.
    if (const QScreen* screen = this->screen()) {
        dialog->adjustSize();
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
    runDialog_(dialog);
}

void MainWindow::OpenOutputFolder() {
    // Opens the folder with the last output file selected if that file still exists; otherwise
    // opens the configured output folder.
    const QString last = output_->Run().LastOutputFile();
    if (!last.isEmpty() && QFileInfo::exists(last))
        afterDone_->OpenFolderSelecting(last);
    else
        afterDone_->OpenFolder(settings_.OutputDIR());
}

void MainWindow::OpenWatermark() {
    const QString path = chooser_(this, false);
    if (!path.isEmpty()) OpenWatermarkFile(path);
}

void MainWindow::OpenWatermarkFile(const QString& path) {
    QString error;
    std::vector<MissingPicture> missing;
    if (!LoadWatermarkTemplateInto(path, document_.Layers(), document_.Effects(), &error,
                                   &missing)) {
        message_(this, error, QStringLiteral("Tips"));
    } else {
        // Restarts the undo history at the loaded layers, so undo cannot return to the watermark
        // that was there before.
        history_.Reset(document_.Layers());
        document_.NotifyChanged();
        if (!missing.empty()) {
            // The layers keep the default picture and their file names, so the
            // pictures can be put back and the template saved as it was.
            QStringList lines{
                QStringLiteral("The watermark is loaded, but these pictures cannot be "
                               "read; their layers show the default picture instead:")};
            for (const MissingPicture& picture : missing) lines << MissingPictureText(picture);
            message_(this, lines.join(QLatin1Char('\n')), QStringLiteral("Tips"));
        }
    }
    // Repaints the panel whether or not the load succeeded.
    display_->update();
}

void MainWindow::OpenPaths(const QStringList& paths) {
    // Paths build up across calls; one call can hold videos, folders and templates.
    pendingPaths_ += paths;
    OpenPendingPaths();
}

void MainWindow::OpenPendingPaths() {
    // Deferred paths are retried from `showEvent` and from `event` when a modal window closes.
    if (pendingPaths_.isEmpty() || closing_ || !isVisible() || QApplication::activeModalWidget())
        return;
    // The queue is emptied before processing, so a call that arrives while a template's message
    // box is open queues only its own paths.
    const QStringList paths = std::exchange(pendingPaths_, {});
    QStringList videos;
    QStringList folders;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            // Folders are passed on with a trailing slash. For example, "/v/clips" becomes
            // "/v/clips/".
            folders << (path.endsWith(u'/') ? path : path + u'/');
        } else if (path.endsWith(QLatin1String(kTemplateSuffix), Qt::CaseInsensitive)) {
            OpenWatermarkFile(path);
        } else {
            videos << path;
        }
    }
    // The adds probe in the background and report when each batch is done.
    if (!videos.isEmpty()) adder_->StartAddingFiles(videos);
    for (const QString& folder : folders) adder_->StartAddingFolder(folder);
}

void MainWindow::SaveWatermark() {
    QString path = chooser_(this, true);
    if (path.isEmpty()) return;
    // For example, "logo" is saved as "logo.tessaly.json", while "A.Tessaly.JSON" is kept
    // unchanged.
    if (!path.endsWith(QLatin1String(kTemplateSuffix), Qt::CaseInsensitive))
        path += QLatin1String(kTemplateSuffix);
    QString error;
    if (!SaveWatermarkTemplate(path, document_.Layers(), document_.Effects(), &error))
        message_(this, error, QStringLiteral("Tips"));
}

void MainWindow::HideToTray() {
    // Without a notification area, nothing happens and the window stays as it is.
    if (!TrayIcon::Available()) return;
    output_->Tray().Show();
    hide();
}

QString MainWindow::HelpFile() const {
    // A setting stored under the key replaces the default built from the data folder.
    return settings_.ReadText(QLatin1String(kHelpFileKey),
                              settings_.DataDir() + QStringLiteral("/Help/index.html"));
}

QString MainWindow::SupportMail() const {
    return settings_.ReadText(QLatin1String(kSupportMailKey),
                              QStringLiteral("support@tessaly.example"));
}

QString MainWindow::HomePage() const {
    return settings_.ReadText(QLatin1String(kHomePageKey),
                              QStringLiteral("https://tessaly.example"));
}

bool MainWindow::event(QEvent* event) {
    // A modal window in front has closed: files handed over meanwhile wait
    // for its event loop to end.
    if (event->type() == QEvent::WindowUnblocked)
        QTimer::singleShot(0, this, &MainWindow::OpenPendingPaths);
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Every show, including the one after an editor closes, retries the queue and centres the
    // window on its screen.
    QTimer::singleShot(0, this, &MainWindow::OpenPendingPaths);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // `closing_` stops editors and pending paths from opening; the session flag is the editors'
    // signal of the same thing.
    closing_ = true;
    editorSession_.AppClosing = true;
    listView_->StopPainting();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising puts the program into the notification area where there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon::Available())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) HideToTray();
        });
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    // A wheel turn that no child widget consumes scrolls the list by its vertical delta.
    listView_->ScrollByWheel(event->angleDelta().y());
    event->accept();
}
