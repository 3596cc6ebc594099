// The program's entry: the main window on the platform's backend (Qt on Linux, Win32 on
// Windows; CMake links the one). No command line of its own (Qt may take its standard options
// from argv).
#include "gui/Application.h"
#include "gui/Clipboard.h"
#include "shell/PlatformShell.h"
#include "ui/MainForm.h"

int main(int argc, char** argv) {
  // The folder picker, the shell actions and the clipboard are in place before any window
  // exists.
  InstallPlatformShell();
  ClipboardSetText = &PlatformClipboardSetText;
  ClipboardSetFiles = &PlatformClipboardSetFiles;
  TApplication App(argc, argv);
  App.SetTitle(MainFormCaption);
  // Declared after App: the form goes first, running FormDestroy (which waits for a running
  // worker) while the application object still exists.
  auto Form1 = CreateForm<TForm1>();
  return App.Run(*Form1);
}
