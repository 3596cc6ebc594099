// The program's entry on Linux: the main window on Qt. No command line of its own (Qt may take
// its standard options from argv).
#include "gui/qt/QtApplication.h"
#include "shell/PlatformShell.h"
#include "ui/MainForm.h"

int main(int argc, char** argv) {
  // The folder picker and the shell actions are in place before any window exists.
  InstallPlatformShell();
  TQtApplication App(argc, argv);
  App.SetTitle(MainFormCaption);
  // Declared after App: the form goes first, running FormDestroy (which waits for a running
  // worker) while the application object still exists.
  auto Form1 = CreateForm<TForm1>();
  return App.Run(*Form1);
}
