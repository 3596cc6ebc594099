#include "shell/ShellActions.h"

// Null until the program's entry installs the platform's actions (or a test its stand-ins).
TShellOpenProc ShellOpen = nullptr;
TShellDeleteProc ShellDelete = nullptr;
TShellDragProc ShellDragFiles = nullptr;
