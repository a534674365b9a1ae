#include <gtest/gtest.h>

#include <QApplication>

#include "app/MainWindow.h"

TEST(MainWindow, TitledTessalyWithAFixedClientArea) {
    int argc = 1;
    char name[] = "main_window_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tessaly");
    EXPECT_EQ(window.size(), QSize(837, 520));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    window.close();
    EXPECT_FALSE(window.isVisible());
}
