/*
 * Builds a fixed-size "About" dialog with the program name, a one-line description, the version
 * string from `kProgramVersion` in a label named `ver`, and two clickable links for the support
 * address and the home page. The version label is kept in `version_`, so `VersionLabel` reads back
 * exactly the text shown.
 */
#include "app/AboutWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/WindowLook.h"
#include "settings/ProgramVersion.h"

namespace {

// The link target and the visible text are both HTML-escaped before they go into the anchor, so an
// `&`, `<` or `"` in an address shows as written and cannot break the markup.
QLabel* LinkLabel(const QString& href, const QString& text, QWidget* parent) {
    auto* label = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), text.toHtmlEscaped()),
        parent);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);  // mailto: starts a new e-mail, http(s) the browser
    return label;
}

}  // namespace

AboutWindow::AboutWindow(const QString& supportMail, const QString& homePage, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    window_look::ApplyDialogMargins(layout);

    auto* title = new QLabel(QStringLiteral("Tessaly"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(
        new QLabel(QStringLiteral("Burns a watermark into every frame of your videos."), this));

    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version: "), this));
    version_ = new QLabel(QLatin1String(kProgramVersion), this);
    version_->setObjectName(QStringLiteral("ver"));
    versionRow->addWidget(version_);
    versionRow->addStretch(1);
    layout->addLayout(versionRow);

    layout->addWidget(LinkLabel(QStringLiteral("mailto:") + supportMail, supportMail, this));
    layout->addWidget(LinkLabel(homePage, homePage, this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog is at least 340 pixels wide and as tall as its contents need. For example, a hint
    // of 280×200 becomes 340×200. A fixed size means the dialog cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

QString AboutWindow::VersionLabel() const {
    return version_->text();
}
