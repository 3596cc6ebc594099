/*
 * Fills the shell slots with the Windows implementations and brackets drag and drop with OLE
 * initialisation on the calling thread, which DoDragDrop needs.
 */
#include "shell/PlatformShell.h"

#include <windows.h>

#include <ole2.h>

#include "shell/ShellActions.h"
#include "shell/sysDialogs.h"
#include "shell/winDialogs.h"
#include "shell/winShellActions.h"

void InstallPlatformShell() {
  BrowseForFolder = &WinBrowseForFolder;
  ShowMessage = &WinShowMessage;
  SaveFileDialog = &WinSaveFileDialog;
  ShellOpen = &WinShellOpen;
  ShellShowInFolder = &WinShellShowInFolder;
  ShellDelete = &WinShellDelete;
  ShellDragFiles = &WinShellDragFiles;
}

void InitializeDragDrop() {
  OleInitialize(nullptr);
}

void UninitializeDragDrop() {
  OleUninitialize();
}
