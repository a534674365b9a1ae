// The output window tests need one application object for the whole program:
// widgets, timers and the encoder's queued events all use it.

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "output_window_test";
        static char* argv[] = {name, nullptr};
        static QApplication* const app = new QApplication(argc, argv);
        (void)app;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
