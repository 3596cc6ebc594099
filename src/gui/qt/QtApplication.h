// The Qt side of the program's start: owns the QApplication and the Qt backend, and runs the
// event loop for the main form.
#pragma once

#include <memory>
#include <string>

#include "gui/Controls.h"

class TQtApplication {
 public:
  // Creates the QApplication and installs the Qt backend (SetBackend). First thing in main.
  // Without a display (QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY all unset) it prints a
  // one-line hint instead of letting Qt abort; forms then get inert peers and Run returns 1.
  TQtApplication(int& argc, char** argv);
  ~TQtApplication();
  TQtApplication(const TQtApplication&) = delete;
  TQtApplication& operator=(const TQtApplication&) = delete;

  // The application's title, shown by the desktop (taskbar, window lists).
  void SetTitle(const std::string& Title);
  // Shows the form and runs the event loop until the form is closed. Returns the exit code:
  // 0, or 1 when there is no display.
  int Run(TForm& MainForm);
  bool HasDisplay() const;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};
