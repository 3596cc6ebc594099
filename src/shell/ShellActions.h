// Shell actions on hits, as global function slots so that the window's handlers can be tested
// with stand-ins that record calls or act on a fixture tree. The program's entry installs the
// platform's implementations. Main thread only. Paths are exact wide paths.
#pragma once

#include <vector>

#include "platform/Text.h"

// How an open request ended.
enum class TOpenResult {
  Opened,     // handed to the program set up for it (which may still fail on its own)
  NoProgram,  // no program is set up to open the item
  NotFound,   // the item is not there any more
  Failed,     // the system could not open it for another reason
};

// Opens Path with its associated program, Folder as the working folder. Never through a shell
// command line. Shows nothing itself: the caller tells the user about a failure.
using TShellOpenProc = TOpenResult (*)(const WideString& Path, const WideString& Folder);

// The message for the user when opening Path ended with Result; empty for Opened.
//   NoProgram: No program is set up to open "PATH".
//   NotFound:  "PATH" cannot be found. It may have been moved or deleted.
//   Failed:    "PATH" could not be opened.
WideString OpenFailureText(TOpenResult Result, const WideString& Path);

// Moves the items to the trash (recycle bin) after asking the user, as the desktop would; never
// deletes permanently. True when the operation was carried out (confirmed, and not aborted);
// items that could not be trashed are named to the user by the implementation. The caller then
// removes the rows whose items are really gone.
using TShellDeleteProc = bool (*)(const std::vector<WideString>& Paths);

// Offers the paths as a file list to drag out (copy, move or link) and returns when the user has
// dropped or cancelled.
using TShellDragProc = void (*)(const std::vector<WideString>& Paths);

// Shows the folders that hold the items in the desktop's file manager, with the items selected.
// False when the file manager could not be asked (the caller tells the user).
using TShellShowInFolderProc = bool (*)(const std::vector<WideString>& Paths);

extern TShellOpenProc ShellOpen;
extern TShellShowInFolderProc ShellShowInFolder;
extern TShellDeleteProc ShellDelete;
extern TShellDragProc ShellDragFiles;
