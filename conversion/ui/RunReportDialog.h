#pragma once
// The end of a run told in full: the headline ("Watermarking process has
// finished!" when all went well, else what did not) over a list of every
// job with its result and details.

#include <QDialog>

#include "conversion/RunReport.h"

class QLabel;
class QTreeWidget;

class RunReportDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RunReportDialog(const RunReport& report, QWidget* parent = nullptr);

    QLabel* Headline() const { return headline_; }
    // One row a job: file name, result, details.
    QTreeWidget* List() const { return list_; }

  private:
    QLabel* headline_;
    QTreeWidget* list_;
};
