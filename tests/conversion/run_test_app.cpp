// The run tests need one application object for the whole program: timers,
// queued encoder events and D-Bus all run on its event loop.

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "conversion_run_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* const app = new QGuiApplication(argc, argv);
        (void)app;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
