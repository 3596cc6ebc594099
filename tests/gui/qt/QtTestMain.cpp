// One Qt application for the whole test program, made before the first test and destroyed after
// the last, as the program's own main does it. Every Qt test program links this file.
#include <gtest/gtest.h>

#include <memory>

#include "gui/Application.h"

namespace {

TApplication* TheApplication = nullptr;

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int Argc = 1;
    static char Name[] = "qt_tests";
    static char* Argv[] = {Name, nullptr};
    FApp = std::make_unique<TApplication>(Argc, Argv);
    ASSERT_TRUE(FApp->HasDisplay()) << "the tests run on QT_QPA_PLATFORM=offscreen";
    TheApplication = FApp.get();
  }
  void TearDown() override {
    TheApplication = nullptr;
    FApp.reset();
  }

 private:
  std::unique_ptr<TApplication> FApp;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace

TApplication& TestApplication() {
  return *TheApplication;
}
