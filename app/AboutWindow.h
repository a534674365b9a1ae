#pragma once
// "About": the program's version, which the update check compares against,
// with the support address and the home page as links.

#include <QDialog>
#include <QString>

class QLabel;

class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kVersion = "2.6";

    AboutWindow(const QString& supportMail, const QString& homePage, QWidget* parent = nullptr);

    // The label `ver`.
    QString VersionLabel() const;

  private:
    QLabel* version_ = nullptr;
};
