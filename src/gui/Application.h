// The program's application object, the same for every backend: it installs the platform's
// backend (SetBackend), sets the title the desktop shows and runs a form until it closes. CMake
// links the implementation of the platform (qt/QtApplication.cpp on Linux,
// win32/Win32Application.cpp on Windows).
//
// Main thread only; one application per process, made before the first form.
#pragma once

#include <memory>
#include <string>

#include "gui/Controls.h"

class TApplication {
 public:
  // Opens the connection to the display and installs the backend. Without a display it prints
  // a one-line hint on stderr instead of failing later; forms then get inert peers (they can be
  // built and torn down) and Run returns 1.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The application's title, shown by the desktop (taskbar, window lists).
  void SetTitle(const std::string& Title);
  // Shows the form and runs the event loop until the form is closed (TForm::OnClosed). Returns
  // the exit code: 0, or 1 when there is no display.
  int Run(TForm& MainForm);
  bool HasDisplay() const;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};
