// One application for the whole test program, for the Qt and the Win32 backend alike: a native
// backend needs its application (Qt's, or the Win32 message loop's) before the first window.
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <memory>

#include "gui/Application.h"

namespace {

TApplication* TheApplication = nullptr;

class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int Argc = 1;
    static char Name[] = "gui_tests";
    static char* Argv[] = {Name, nullptr};
    FApp = std::make_unique<TApplication>(Argc, Argv);
    ASSERT_TRUE(FApp->HasDisplay())
        << "no display: the Qt tests run on QT_QPA_PLATFORM=offscreen, the Win32 tests under "
           "xvfb-run (scripts/wine-gui.sh)";
    TheApplication = FApp.get();
  }
  void TearDown() override {
    TheApplication = nullptr;
    FApp.reset();
  }

 private:
  std::unique_ptr<TApplication> FApp;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

}  // namespace

TApplication& TestApplication() {
  return *TheApplication;
}
