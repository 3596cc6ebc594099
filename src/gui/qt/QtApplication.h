// The Qt side of the program's start: owns the QApplication and the Qt backend, and runs the
// event loop for the main form.
#pragma once

#include <string>

#include "gui/Controls.h"

class TQtApplication {
 public:
  // Creates the QApplication and installs the Qt backend (SetBackend). First thing in main.
  TQtApplication(int& argc, char** argv);
  ~TQtApplication();
  TQtApplication(const TQtApplication&) = delete;
  TQtApplication& operator=(const TQtApplication&) = delete;

  // The application's title, shown by the desktop (taskbar, window lists).
  void SetTitle(const std::string& Title);
  // Shows the form and runs the event loop until the form is closed. Returns the exit code.
  int Run(TForm& MainForm);
};
