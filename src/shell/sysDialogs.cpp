/*
 * The hook slots, each null until a platform installs its dialogs.
 */
#include "shell/sysDialogs.h"

TBrowseForFolderProc BrowseForFolder = nullptr;
TShowMessageProc ShowMessage = nullptr;
TSaveFileDialogProc SaveFileDialog = nullptr;
