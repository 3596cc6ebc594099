// Drag and drop on Linux needs no per-thread set-up: Qt's QDrag works on the GUI thread as it is.
#include "shell/PlatformShell.h"

void InitializeDragDrop() {}
void UninitializeDragDrop() {}
