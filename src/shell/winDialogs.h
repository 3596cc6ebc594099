// The Windows folder picker: the shell's folder browser (SHBrowseForFolderW).
#pragma once

#include <string_view>

#include "shell/sysDialogs.h"

// Number of UTF-16 code units of the buffer that receives the chosen folder's path.
inline constexpr std::size_t BrowsePathBufferLength = 520;

// Shows the modal browser, titled BrowseForFolderTitle, that accepts file-system folders only.
// True with Path set when the user confirmed a folder that has a file-system path. False with
// Path unchanged when the user cancelled, or when the shell gave no path for the chosen item.
// Main thread, after OLE was initialised on it.
bool WinBrowseForFolder(WideString& Path);

// Takes the path out of the buffer that SHGetPathFromIDListW filled: the code units before the
// first NUL (possibly none). When the buffer holds no NUL it is not a path: Path stays unchanged
// and the result is false.
bool BrowseBufferToPath(std::u16string_view Buffer, WideString& Path);

// Shows Text in a modal message box with an OK button and a warning icon, owned by the thread's
// active window (the whole task's when there is none), titled with that window's caption.
void WinShowMessage(const WideString& Text);

// GetSaveFileNameW owned by the active window, CSV files first in its filter, asking before an
// existing file is replaced. Paths up to 32767 code units.
bool WinSaveFileDialog(const WideString& Title, WideString& Path);
