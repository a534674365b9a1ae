#include "text_test_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { EnsureGuiApplication(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "text_layer_test";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: the font database lives in it.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)app;
}
