/*
 * Builds the end-of-run window from a RunReport: a sign and the report's headline above a
 * three-column list with one row per job, and an OK button that accepts. Row texts come from
 * RunReport's ResultText and DetailText, so the dialog only lays them out and colours them.
 */
#include "conversion/ui/RunReportDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Colour of the Result column: failed jobs get one colour, jobs converted without a short output
// another, and every other case the third, including a conversion flagged short.
QColor ResultColour(const JobOutcome& job) {
    if (job.result == JobResult::Failed) return QColor(0xb0, 0x1c, 0x1c);
    if (job.result == JobResult::Converted && !job.shortOutput) return QColor(0x1e, 0x25, 0x30);
    return QColor(0xa8, 0x5a, 0x00);  // stopped, not started, too short
}

}  // namespace

RunReportDialog::RunReportDialog(const RunReport& report, QWidget* parent)
    : QDialog(parent), headline_(new QLabel(report.Headline())), list_(new QTreeWidget) {
    setObjectName(QStringLiteral("RunReport"));
    setWindowTitle(QStringLiteral("Tips"));

    auto* sign = new QLabel;
    // The information sign appears only when the report says every job converted; any other
    // outcome shows the warning sign.
    const QStyle::StandardPixmap pixmap =
        report.AllConverted() ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning;
    sign->setPixmap(style()->standardIcon(pixmap).pixmap(32, 32));
    headline_->setObjectName(QStringLiteral("Headline"));
    headline_->setWordWrap(true);
    headline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(sign, 0, Qt::AlignTop);
    top->addWidget(headline_, 1);

    list_->setObjectName(QStringLiteral("ReportList"));
    list_->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("Result"), QStringLiteral("Details")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setWordWrap(true);
    for (const JobOutcome& job : report.Jobs()) {
        auto* row =
            new QTreeWidgetItem(list_, {QFileInfo(job.source).fileName(),
                                        RunReport::ResultText(job), RunReport::DetailText(job)});
        row->setToolTip(0, job.source);
        // The Details tooltip gives the output file's full path when there is one, else the detail
        // text again, so a cut-off detail can still be read.
        row->setToolTip(2, job.outputFile.isEmpty() ? RunReport::DetailText(job) : job.outputFile);
        row->setForeground(1, ResultColour(job));
    }
    list_->header()->setStretchLastSection(true);
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    list_->setMinimumSize(720, 200);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
}
