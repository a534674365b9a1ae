#pragma once
// "About": the program's version (`kProgramVersion`, which the update check
// compares against), with the support address and the home page as links.

#include <QDialog>
#include <QString>

class QLabel;

class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    AboutWindow(const QString& supportMail, const QString& homePage, QWidget* parent = nullptr);

    // The version the window shows (label `ver`).
    QString VersionLabel() const;

  private:
    QLabel* version_ = nullptr;
};
