/*
 * Holds the shell action slots, which stay null until they are filled. Also turns an open result
 * into the message for the user; Opened gives empty text.
 */
#include "shell/ShellActions.h"

#include <string_view>

// Null until the program's entry installs the platform's actions (or a test its stand-ins).
TShellOpenProc ShellOpen = nullptr;
TShellShowInFolderProc ShellShowInFolder = nullptr;
TShellDeleteProc ShellDelete = nullptr;
TShellDragProc ShellDragFiles = nullptr;

WideString OpenFailureText(TOpenResult Result, const WideString& Path) {
  switch (Result) {
    case TOpenResult::Opened:
      break;
    case TOpenResult::NoProgram:
      return ConcatWide({u"No program is set up to open \"", Path, u"\"."});
    case TOpenResult::NotFound:
      return ConcatWide({u"\"", Path, u"\" cannot be found. It may have been moved or deleted."});
    case TOpenResult::Failed:
      return ConcatWide({u"\"", Path, u"\" could not be opened."});
  }
  // Also reached for a value outside the four named results.
  return WideString();
}
