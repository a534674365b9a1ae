// The widget tests need one application object for the whole program.

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "job_list_view_test";
        static char* argv[] = {name, nullptr};
        static QApplication* const app = new QApplication(argc, argv);
        (void)app;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
