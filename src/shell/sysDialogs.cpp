#include "shell/sysDialogs.h"

TBrowseForFolderProc BrowseForFolder = nullptr;
