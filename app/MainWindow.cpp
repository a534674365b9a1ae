#include "app/MainWindow.h"

#include <QActionGroup>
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
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include "app/AboutWindow.h"
#include "app/MainWindowIcons.h"
#include "app/OptionsWindow.h"
#include "app/VideoInfoWindow.h"
#include "conversion/AfterDone.h"
#include "conversion/WatermarkTemplate.h"
#include "conversion/ui/AddDialogs.h"
#include "conversion/ui/JobListView.h"
#include "conversion/ui/OutputWindow.h"
#include "conversion/ui/TrayIcon.h"
#include "effects/EffectSettings.h"
#include "effects/OldFilm.h"
#include "layers/WatermarkLayers.h"

namespace {

// The editors, the effect window and the player are not part of this build
// yet: their controls stay off whatever the job list allows.
constexpr bool kEditorsAvailable = false;
constexpr bool kPlayerAvailable = false;

constexpr int kToolbarHeight = 47;
constexpr QRect kListRect{0, kToolbarHeight, 435, 408};
constexpr QRect kDisplayRect{436, 47, 400, 300};
constexpr int kBottomTop = kToolbarHeight + 408;

const QColor kInk(0x33, 0x3b, 0x48);
const QColor kAccent(0x2f, 0x6f, 0xed);

constexpr const char* kTemplateFilter = "Watermark Templates (*.tessaly.json);;All Files (*)";
constexpr const char* kTemplateSuffix = ".tessaly.json";

constexpr const char* kStyleSheet = R"(
QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 3px; color: #333b48; }
QToolButton:hover:enabled { background: #e8effd; border-color: #c9d8f8; }
QToolButton:pressed { background: #d5e2fb; }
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

    static QImage Background() {
        QImage image(MainWindow::kClientWidth, MainWindow::kClientHeight, QImage::Format_RGB32);
        image.fill(QColor(0xf4, 0xf6, 0xf9));
        QPainter p(&image);
        p.fillRect(QRect(0, 0, image.width(), kToolbarHeight), Qt::white);
        p.fillRect(kListRect, Qt::white);
        p.fillRect(QRect(0, kBottomTop, image.width(), image.height() - kBottomTop),
                   QColor(0xec, 0xef, 0xf4));
        p.setPen(QColor(0xdd, 0xe2, 0xea));
        p.drawLine(0, kToolbarHeight - 1, image.width(), kToolbarHeight - 1);
        p.drawLine(kListRect.right() + 1, kToolbarHeight, kListRect.right() + 1, kBottomTop);
        p.drawLine(0, kBottomTop, image.width(), kBottomTop);
        return image;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (background_.isNull()) background_ = Background();
        QPainter(this).drawImage(0, 0, background_);
    }

  private:
    QImage background_;
};

// `Display`: black until the player draws on it.
class VideoPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
};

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

MainWindow::MainWindow(Settings settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(std::move(settings)),
      afterDone_(std::make_unique<DesktopAfterDone>()),
      adder_(std::make_unique<AddCommands>(jobs_, this)) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    question_ = [](QWidget* parent, const QString& text, const QString& caption) {
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    message_ = [](QWidget* parent, const QString& text, const QString& caption) {
        QMessageBox::warning(parent, caption, text);
    };
    chooser_ = [](QWidget* parent, bool save) {
        const QString filter = QLatin1String(kTemplateFilter);
        return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Save Watermark"),
                                                   QString(), filter)
                    : QFileDialog::getOpenFileName(parent, QStringLiteral("Open Watermark"),
                                                   QString(), filter);
    };
    runDialog_ = [](QDialog* dialog) { dialog->exec(); };
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // The other windows, created once and reused; the Options window loads
    // its settings here, before the menu reads the after-done choice.
    options_ = new OptionsWindow(settings_, this);
    output_ = new OutputWindow(encoder_, *afterDone_, settings_, this);
    info_ = new VideoInfoWindow(this);
    about_ = new AboutWindow(SupportMail(), HomePage(), this);
    output_->SetRunOptionsSource([this] {
        RunOptions options;
        options.afterDone = options_->AfterDone();
        options.sound = options_->PlaySound();
        options.soundFile = options_->SoundFile();
        options.outputDir = settings_.OutputDIR();
        options.priority = options_->Priority();
        return options;
    });
    connect(afterDone_.get(), &DesktopAfterDone::exitRequested, this, &QWidget::close);

    setStyleSheet(QLatin1String(kStyleSheet));
    BuildMenus();
    BuildClient();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(&jobs_, &JobList::addFinished, this,
            [this] { ApplyEnabling(EnablingFor(jobs_, JobListChange::FilesAdded)); });
    connect(listView_, &JobListView::rowSelected, this,
            [this] { ApplyEnabling(EnablingFor(jobs_, JobListChange::RowClicked)); });
    connect(listView_, &JobListView::moreClicked, this, &MainWindow::ShowFileInformation);
    ApplyEnabling(JobListEnabling{});
}

MainWindow::~MainWindow() {
    // The run and the list view refer to the encoder and the list, which
    // are members: end them first.
    delete output_;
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
    addTextAction_ = edit->addAction(QStringLiteral("Add Text"));
    addImageAction_ = edit->addAction(QStringLiteral("Add Image"));
    addShapeAction_ = edit->addAction(QStringLiteral("Add Shape"));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("Option"), this, &MainWindow::ShowOptions);
    QMenu* after = tools->addMenu(QStringLiteral("After Done"));
    afterDoneGroup_ = new QActionGroup(this);
    afterDoneGroup_->setExclusive(true);
    const char* captions[] = {"No Actions",
                              "Exit",
                              "Open Destination Folder",
                              "Exit and Open Destination Folder",
                              "Restart Computer",
                              "Shut Down"};
    for (int i = 0; i < 6; ++i) {
        QAction* item = after->addAction(QLatin1String(captions[i]));
        item->setCheckable(true);
        item->setData(i);
        afterDoneGroup_->addAction(item);
        // The Options window's list is the one source; it checks the item back.
        connect(item, &QAction::triggered, this, [this, i] { options_->SetAfterDone(i); });
    }
    auto checkAfterDone = [this](int index) {
        const QList<QAction*> items = afterDoneGroup_->actions();
        if (index >= 0 && index < items.size()) items[index]->setChecked(true);
    };
    checkAfterDone(options_->AfterDone());
    connect(options_, &OptionsWindow::afterDoneChanged, this, checkAfterDone);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Help Content"), this,
                    [this] { openUrl_(QUrl::fromLocalFile(HelpFile())); });
    help->addAction(QStringLiteral("Support"), this,
                    [this] { openUrl_(QUrl(QStringLiteral("mailto:") + SupportMail())); });
    help->addAction(QStringLiteral("Product Info"), this, [this] { openUrl_(QUrl(HomePage())); });
    help->addSeparator();
    // The update check arrives with its own window; until then the item is off.
    help->addAction(QStringLiteral("Check Update"))->setEnabled(false);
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
    deleteButton_ = MakeButton(client, "DELETE_Button", MainIcon::Remove,
                               QStringLiteral("Remove the selected video from the list"),
                               {116, 6, 96, 35});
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
        openUrl_(QUrl(WithoutTrailingSlash(HomePage()) + QStringLiteral("/latest-version-pro.html")));
    });

    listView_ = new JobListView(jobs_, client);
    listView_->setGeometry(kListRect);
    listView_->SetBackground(ClientArea::Background().copy(kListRect));

    display_ = new VideoPanel(client);
    display_->setObjectName(QStringLiteral("Display"));
    display_->setGeometry(kDisplayRect);

    // Player controls under the video panel.
    const int row1 = kDisplayRect.bottom() + 8;
    playButton_ = MakeButton(client, "Play_Button", MainIcon::Play, QStringLiteral("Play"),
                             {444, row1, 32, 32});
    pauseButton_ = MakeButton(client, "Pause_Button", MainIcon::Pause, QStringLiteral("Pause"),
                              {444, row1, 32, 32});
    pauseButton_->hide();
    stopButton_ = MakeButton(client, "Stop_Button", MainIcon::Stop, QStringLiteral("Stop"),
                             {478, row1, 32, 32});
    seekBar_ = new QSlider(Qt::Horizontal, client);
    seekBar_->setObjectName(QStringLiteral("JD_WIDTH"));
    seekBar_->setToolTip(QStringLiteral("Position"));
    seekBar_->setGeometry(520, row1, 306, 32);
    seekBar_->setEnabled(false);

    const int row2 = row1 + 38;
    muteButton_ = MakeButton(client, "Mute_button", MainIcon::Sound,
                             QStringLiteral("Mute"), {444, row2, 32, 32});
    muteButton_->setEnabled(false);
    volume_ = new QSlider(Qt::Horizontal, client);
    volume_->setObjectName(QStringLiteral("AUDIO_WIDTH"));
    volume_->setToolTip(QStringLiteral("Volume"));
    volume_->setRange(0, 100);
    volume_->setValue(100);
    volume_->setGeometry(480, row2, 110, 32);
    volume_->setEnabled(false);
    snapButton_ = MakeButton(client, "snap_button", MainIcon::Snapshot,
                             QStringLiteral("Take a snapshot of the current frame"),
                             {772, row2, 32, 32});
    snapMenuButton_ = MakeButton(client, "snot_button", MainIcon::SnapshotMenu,
                                 QStringLiteral("Snapshot format"), {804, row2, 22, 32});
    auto* snapMenu = new QMenu(snapMenuButton_);
    auto* formats = new QActionGroup(snapMenu);
    QAction* jpeg = snapMenu->addAction(QStringLiteral("JPEG"));
    QAction* bmp = snapMenu->addAction(QStringLiteral("BMP"));
    for (QAction* format : {jpeg, bmp}) {
        format->setCheckable(true);
        formats->addAction(format);
    }
    (settings_.SnapIsJpeg() ? jpeg : bmp)->setChecked(true);
    connect(jpeg, &QAction::triggered, this, [this] { settings_.SetSnap(QStringLiteral("JPEG")); });
    connect(bmp, &QAction::triggered, this, [this] { settings_.SetSnap(QStringLiteral("BMP")); });
    snapMenuButton_->setMenu(snapMenu);
    snapMenuButton_->setPopupMode(QToolButton::InstantPopup);
    snapMenuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));

    // Footer: the run.
    runButton_ = MakeButton(client, "RUN_Button", MainIcon::Run,
                            QStringLiteral("Burn the watermark into every video of the list"),
                            {626, kBottomTop + 12, 200, 42}, Qt::white);
    runButton_->setText(QStringLiteral("Start Watermarking"));
    runButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(runButton_, &QToolButton::clicked, this, &MainWindow::StartWatermarking);
    auto* hint = new QLabel(
        QStringLiteral("Add videos, design the watermark, then start."), client);
    hint->setStyleSheet(QStringLiteral("color: #6b7483;"));
    hint->setGeometry(14, kBottomTop + 12, 420, 42);
}

void MainWindow::ApplyEnabling(const JobListEnabling& enabling) {
    enabling_ = enabling;
    deleteButton_->setEnabled(enabling.remove);
    removeAction_->setEnabled(enabling.remove);
    fileInfoAction_->setEnabled(enabling.fileInformation);
    clearAction_->setEnabled(enabling.clear);
    runButton_->setEnabled(enabling.run);
    startAction_->setEnabled(enabling.run);
    playButton_->setEnabled(kPlayerAvailable && enabling.play);
    stopButton_->setEnabled(kPlayerAvailable && enabling.stop);
    snapButton_->setEnabled(false);
    pauseButton_->hide();
    playButton_->show();
    effectButton_->setEnabled(kEditorsAvailable && enabling.effect);
    addTextButton_->setEnabled(kEditorsAvailable && enabling.addText);
    addTextAction_->setEnabled(kEditorsAvailable && enabling.addText);
    addImageButton_->setEnabled(kEditorsAvailable && enabling.addImage);
    addImageAction_->setEnabled(kEditorsAvailable && enabling.addImage);
    addShapeButton_->setEnabled(kEditorsAvailable && enabling.addShape);
    addShapeAction_->setEnabled(kEditorsAvailable && enabling.addShape);
    display_->update();
}

void MainWindow::AddFiles() {
    adder_->AddFiles();
}

void MainWindow::AddFolder() {
    adder_->AddFolder();
}

void MainWindow::RemoveSelected() {
    if (jobs_.SelectedJob() < 0) return;
    jobs_.RemoveSelected();
    ApplyEnabling(EnablingFor(jobs_, JobListChange::Removed));
}

void MainWindow::ClearJobs() {
    jobs_.Clear();
    ApplyEnabling(EnablingFor(jobs_, JobListChange::Cleared));
}

void MainWindow::ShowFileInformation() {
    const int selected = jobs_.SelectedJob();
    if (selected < 0 || selected >= jobs_.Count()) return;
    info_->SetSourcePath(jobs_.At(selected).SourcePath);
    ShowModal(info_);
}

void MainWindow::StartWatermarking() {
    if (jobs_.IsEmpty() || output_->isVisible()) return;
    if (GlobalWatermarkLayers().IsEmpty() && GlobalEffectSettings() == EffectSettings{} &&
        !question_(this, QLatin1String(kNoChangesQuestion), QStringLiteral("Tips")))
        return;
    GlobalOldFilm().RewindClip();
    encoder_.SetPriority(static_cast<EncoderPriority>(options_->Priority()));
    std::vector<TList_item> jobs;
    jobs.reserve(static_cast<size_t>(jobs_.Count()));
    for (int i = 0; i < jobs_.Count(); ++i) jobs.push_back(jobs_.At(i));
    output_->OpenForRun(std::move(jobs));
}

void MainWindow::ShowOptions() {
    ShowModal(options_);
}

void MainWindow::ShowAbout() {
    ShowModal(about_);
}

void MainWindow::ShowModal(QDialog* dialog) {
    if (const QScreen* screen = this->screen()) {
        dialog->adjustSize();
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
    runDialog_(dialog);
}

void MainWindow::OpenOutputFolder() {
    const QString last = output_->Run().LastOutputFile();
    if (!last.isEmpty() && QFileInfo::exists(last))
        afterDone_->OpenFolderSelecting(last);
    else
        afterDone_->OpenFolder(settings_.OutputDIR());
}

void MainWindow::OpenWatermark() {
    const QString path = chooser_(this, false);
    if (path.isEmpty()) return;
    QString error;
    if (!LoadWatermarkTemplateInto(path, GlobalWatermarkLayers(), GlobalEffectSettings(), &error))
        message_(this, error, QStringLiteral("Tips"));
    display_->update();
}

void MainWindow::SaveWatermark() {
    QString path = chooser_(this, true);
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(kTemplateSuffix), Qt::CaseInsensitive))
        path += QLatin1String(kTemplateSuffix);
    QString error;
    if (!SaveWatermarkTemplate(path, GlobalWatermarkLayers(), GlobalEffectSettings(), &error))
        message_(this, error, QStringLiteral("Tips"));
}

void MainWindow::HideToTray() {
    if (!TrayIcon::Available()) return;
    output_->Tray().Show();
    hide();
}

QString MainWindow::HelpFile() const {
    return settings_.ReadText(QLatin1String(kHelpFileKey),
                              settings_.ProgramDir() + QStringLiteral("/Help/index.html"));
}

QString MainWindow::SupportMail() const {
    return settings_.ReadText(QLatin1String(kSupportMailKey),
                              QStringLiteral("support@tessaly.example"));
}

QString MainWindow::HomePage() const {
    return settings_.ReadText(QLatin1String(kHomePageKey),
                              QStringLiteral("https://tessaly.example"));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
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
    listView_->ScrollByWheel(event->angleDelta().y());
    event->accept();
}
