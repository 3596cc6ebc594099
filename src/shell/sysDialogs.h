// The folder picker hook. The window's Add button calls BrowseForFolder; the program's entry
// installs the platform's picker before any window exists, and tests install stand-ins.
#pragma once

#include "platform/Text.h"

// True when the user confirmed a folder: Path then holds its file-system path (no NUL code
// unit). False when the user cancelled: Path unchanged.
using TBrowseForFolderProc = bool (*)(WideString& Path);

extern TBrowseForFolderProc BrowseForFolder;  // null until installed

// Title of the picker, shown above its folder tree.
inline constexpr char16_t BrowseForFolderTitle[] = u"Select Folder to search";
