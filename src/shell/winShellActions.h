// The Windows shell actions behind the ShellOpen, ShellDelete and ShellDragFiles slots. Main
// thread; drag and drop needs OLE initialised on it. Paths are exact wide paths: open and delete
// use the wide API so that a character outside the ANSI code page is never replaced by '?',
// which the delete operation would take as a wildcard.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "shell/ShellActions.h"

// ShellExecuteW "open" on Path in WorkingFolder, no parameters, shown normally.
// The shell's answer as a result: no association (SE_ERR_NOASSOC, SE_ERR_ASSOCINCOMPLETE) is
// NoProgram, a missing file or folder NotFound, any other code of 32 or less Failed.
TOpenResult WinShellOpen(const WideString& Path, const WideString& WorkingFolder);

// The result for a ShellExecute return code.
TOpenResult OpenResultOfShellCode(std::intptr_t Code);

// Moves the items to the recycle bin with the shell's confirmation (SHFileOperationW, FO_DELETE,
// FOF_ALLOWUNDO). True only when the shell reports success and the user did not abort.
bool WinShellDelete(const std::vector<WideString>& Paths);

// SHOpenFolderAndSelectItems once per folder that holds items, those items selected. False when
// the shell could show none of them.
bool WinShellShowInFolder(const std::vector<WideString>& Paths);

// As WinShellDelete with further FOF_* flags (tests add FOF_NOCONFIRMATION and friends). False,
// without asking the shell, when the path list cannot be built.
bool ShellDeleteToRecycleBin(const std::vector<WideString>& Paths, unsigned ExtraFlags);

// Offers the paths as CF_HDROP through DoDragDrop with copy, move and link allowed; returns when
// the user has dropped or cancelled. The block holds the narrow forms while every path survives
// the round trip through the ANSI code page, else the exact wide paths (fWide).
void WinShellDragFiles(const std::vector<WideString>& Paths);

// True when every path converts to the ANSI code page and back unchanged.
bool PathsSurviveNarrowing(const std::vector<WideString>& Paths);

// The list that SHFileOperationW takes in pFrom: every path followed by a NUL, then one more NUL.
// None when there is no path, or when a path is empty or holds a NUL: either would end the list
// early or split a path into two, and the shell would act on other items than those asked for.
std::optional<std::u16string> BuildShellPathList(const std::vector<WideString>& Paths);
