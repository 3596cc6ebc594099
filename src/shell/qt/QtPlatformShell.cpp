// The Linux shell services on Qt, installed by the program's entry before any window exists.
#include "shell/PlatformShell.h"
#include "shell/ShellActions.h"
#include "shell/qt/QtShellActions.h"
#include "shell/sysDialogs.h"

void InstallPlatformShell() {
  BrowseForFolder = &QtBrowseForFolder;
  ShowMessage = &QtShowMessage;
  SaveFileDialog = &QtSaveFileDialog;
  ShellOpen = &QtShellOpen;
  ShellShowInFolder = &QtShellShowInFolder;
  ShellDelete = &QtShellDelete;
  ShellDragFiles = &QtShellDragFiles;
}
