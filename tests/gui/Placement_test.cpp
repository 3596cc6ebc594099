// Where a window goes on a screen's work area (KeepOnScreen), for the backends that place windows.
#include <gtest/gtest.h>

#include "gui/Backend.h"

namespace {

TEST(KeepOnScreen, KeepsWhatFitsAndMovesTheRestJustOntoTheArea) {
  const TRect Area{0, 32, 800, 568};  // a panel above
  const struct {
    const char* Case;
    TRect Window, Placed;
  } Cases[] = {
      {"fits", {100, 100, 300, 200}, {100, 100, 300, 200}},
      {"touches the corner", {500, 400, 300, 200}, {500, 400, 300, 200}},
      {"over the right edge", {600, 100, 300, 200}, {500, 100, 300, 200}},
      {"over the bottom", {100, 500, 300, 200}, {100, 400, 300, 200}},
      {"under the panel", {100, 0, 300, 200}, {100, 32, 300, 200}},
      {"left of the area", {-50, 100, 300, 200}, {0, 100, 300, 200}},
      {"taller than the area", {100, 100, 300, 700}, {100, 32, 300, 700}},
      {"wider and taller", {300, 300, 900, 700}, {0, 32, 900, 700}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    EXPECT_EQ(KeepOnScreen(Case.Window, Area), Case.Placed);
  }
}

}  // namespace
