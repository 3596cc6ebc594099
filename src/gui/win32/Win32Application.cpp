// The application object on Windows: COM for the main thread, the Win32 backend and the
// message loop.
#include <windows.h>

#include <objbase.h>

#include <cstdio>

#include "gui/Application.h"
#include "gui/win32/Win32Backend.h"

struct TApplication::TState {
  explicit TState(bool HasDisplay) : Display(HasDisplay), Backend(!HasDisplay) {}
  bool Display;
  TWin32Backend Backend;
  std::string Title;
  bool ComReady = false;
};

TApplication::TApplication(int& argc, char** argv) {
  const bool Display = Win32DisplayAvailable();
  FState = std::make_unique<TState>(Display);
  FState->ComReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!Display)
    std::fprintf(stderr,
                 "%s: no display found: a window needs one (under wine: run it with `xvfb-run` "
                 "or set DISPLAY)\n",
                 argc > 0 && argv[0] ? argv[0] : "SearchFiles");
  // Installed in both cases: without a display the backend's peers do nothing, so the program
  // can still build its form and tear it down before Run reports the failure.
  SetBackend(&FState->Backend);
}

TApplication::~TApplication() {
  if (CurrentBackend() == &FState->Backend) SetBackend(nullptr);
  if (FState->ComReady) CoUninitialize();
}

bool TApplication::HasDisplay() const {
  return FState->Display;
}

// Windows shows the main window's caption on the taskbar; the title is kept for the program's
// own use.
void TApplication::SetTitle(const std::string& Title) {
  FState->Title = Title;
}

int TApplication::Run(TForm& MainForm) {
  if (!FState->Display) return 1;
  if (!Win32HandleOf(MainForm) || MainForm.Closed()) return 0;
  MainForm.OnClosed = [] { PostQuitMessage(0); };
  MainForm.Show();
  // A form closed while it was being shown has posted the quit already.
  MSG Msg;
  int Result = 0;
  while (true) {
    const BOOL Got = GetMessageW(&Msg, nullptr, 0, 0);
    if (Got == 0) break;
    if (Got < 0) {
      Result = 1;
      break;
    }
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  MainForm.OnClosed = nullptr;
  return Result;
}
