// The folder picker and message hooks. The window's Add button calls BrowseForFolder, and the
// window tells the user of a failed open through ShowMessage; the program's entry installs the
// platform's dialogs before any window exists, and tests install stand-ins.
#pragma once

#include "platform/Text.h"

// True when the user confirmed a folder: Path then holds its file-system path (no NUL code
// unit). False when the user cancelled: Path unchanged.
using TBrowseForFolderProc = bool (*)(WideString& Path);

extern TBrowseForFolderProc BrowseForFolder;  // null until installed

// Title of the picker, shown above its folder tree.
inline constexpr char16_t BrowseForFolderTitle[] = u"Select Folder to search";

// Tells the user Text in a modal message with an OK button, over the active window, and returns
// once it is closed. The window's only message besides its captions and status texts.
using TShowMessageProc = void (*)(const WideString& Text);

extern TShowMessageProc ShowMessage;  // null until installed

// Asks the user where to save a file, in a modal dialog titled Title that suggests the name in
// Path and asks before an existing file is replaced. True when the user confirmed: Path then
// holds the chosen full path. False when the user cancelled: Path unchanged.
using TSaveFileDialogProc = bool (*)(const WideString& Title, WideString& Path);

extern TSaveFileDialogProc SaveFileDialog;  // null until installed
