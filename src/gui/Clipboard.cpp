#include "gui/Clipboard.h"

TClipboardSetTextProc ClipboardSetText = nullptr;
