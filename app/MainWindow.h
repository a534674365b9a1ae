#pragma once
// The main window: the job list, the preview player and the commands that
// start a conversion. Fixed client size; closing it ends the program.

#include <QMainWindow>

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 837;
    static constexpr int kClientHeight = 520;

    explicit MainWindow(QWidget* parent = nullptr);
};
