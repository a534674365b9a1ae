/*
 * Builds the Video Info dialog from two tables, one row per read-only field and one entry per
 * titled section, and refills the fields from a fresh probe of the source file each time the
 * program shows the dialog. The constructor creates fields_ in kRows order. showEvent calls
 * Refresh, which clears the fields and then either calls Fill or gets the dialog rejected.
 * SetSourcePath must be called before the showing that is meant to display that file.
 */
#include "app/VideoInfoWindow.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/WindowLook.h"
#include "conversion/VideoInfo.h"

namespace {

// One field of the window; its place in kRows is also its index in fields_ and in the value list
// built by Fill.
struct FieldRow {
    const char* name;     // object name of the field
    const char* caption;  // its label
};

// A run of consecutive kRows entries under one heading: File takes rows 0 to 4, Video 5 to 7 and
// Audio 8 to 11, twelve in all, matching fields_.
struct Section {
    const char* title;
    int first;  // index of its first row in kRows
    int count;
};

// Two rows share the caption Codec: and two share Bit rate:; only the section heading above them
// tells them apart.
constexpr FieldRow kRows[] = {
    {"Edit1", "Name:"},       {"Edit2", "Duration:"},   {"Edit3", "Bit rate:"},
    {"edit5", "Size:"},       {"edit6", "Created:"},    {"edit7", "Codec:"},
    {"edit8", "Frame size:"}, {"edit9", "Frame rate:"}, {"edit10", "Codec:"},
    {"edit11", "Bit rate:"},  {"edit12", "Sampling:"},  {"edit13", "Channels:"},
};

constexpr Section kSections[] = {{"File", 0, 5}, {"Video", 5, 3}, {"Audio", 8, 4}};

QLineEdit* MakeField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    // Selectable by a click, but Tab and the first focus go to OK.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setFixedWidth(VideoInfoWindow::kFieldWidth);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Qt::black);
    field->setPalette(palette);
    return field;
}

}  // namespace

VideoInfoWindow::VideoInfoWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Video Info"));
    setObjectName(QStringLiteral("TINFO_form"));
    setModal(true);
    setFixedSize(kWidth, kHeight);

    auto* root = new QVBoxLayout(this);
    window_look::ApplyDialogMargins(root);
    root->setSpacing(6);
    for (const Section& section : kSections) {
        root->addWidget(window_look::SectionHeading(QString::fromLatin1(section.title), this));
        auto* grid = new QGridLayout();
        grid->setContentsMargins(window_look::kSectionIndent, 0, 0, 0);
        grid->setVerticalSpacing(4);
        grid->setColumnStretch(0, 1);
        for (int i = 0; i < section.count; ++i) {
            // row indexes kRows and fields_ together; for example the Video section's second row
            // has i 1 and row 6, the field edit8.
            const int row = section.first + i;
            auto* label = new QLabel(QString::fromLatin1(kRows[row].caption), this);
            fields_[static_cast<size_t>(row)] = MakeField(kRows[row].name, this);
            label->setBuddy(fields_[static_cast<size_t>(row)]);
            grid->addWidget(label, i, 0);
            grid->addWidget(fields_[static_cast<size_t>(row)], i, 1);
        }
        root->addLayout(grid);
    }
    root->addStretch(1);

    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok_BUTTON"));
    ok->setDefault(true);
    // A lone button still gets at least the shared minimum width.
    window_look::MatchButtonWidths({ok});
    buttons->addStretch(1);
    buttons->addWidget(ok);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void VideoInfoWindow::SetSourcePath(const QString& path) {
    sourcePath_ = path;
}

void VideoInfoWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show raised by the window system, such as a restore after minimizing, keeps the fields as
    // they are; only a show by the program probes the file again.
    if (event->spontaneous()) return;
    // Closed from the event loop rather than here, so that a modal exec()
    // already waiting on the window sees the close and returns.
    if (!Refresh()) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

bool VideoInfoWindow::Refresh() {
    for (QLineEdit* field : fields_) field->clear();
    const std::optional<VideoInfo> info = ReadVideoInfo(sourcePath_);
    // The fields were already cleared, so nothing of a previous file is visible before the dialog
    // closes.
    if (!info) return false;
    Fill(*info);
    return true;
}

void VideoInfoWindow::Fill(const VideoInfo& info) {
    // Must list the VideoInfo members in kRows order, because the twelve entries pair with fields_
    // by index alone.
    const QString* values[] = {&info.Edit1,  &info.Edit2,  &info.Edit3,  &info.edit5,
                               &info.edit6,  &info.edit7,  &info.edit8,  &info.edit9,
                               &info.edit10, &info.edit11, &info.edit12, &info.edit13};
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->setText(*values[i]);
        fields_[i]->setCursorPosition(0);  // long names show their start
    }
}
