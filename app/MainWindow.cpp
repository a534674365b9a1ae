#include "app/MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tessaly"));
    setCentralWidget(new QWidget(this));
    setFixedSize(kClientWidth, kClientHeight);
}
