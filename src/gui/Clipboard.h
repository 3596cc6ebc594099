// The system clipboard, as a global function slot like the shell's actions
// (shell/ShellActions.h), so that a form's copy command is tested with a stand-in. The program's
// entry installs the clipboard of the backend it links (PlatformClipboardSetText). Main thread
// only.
#pragma once

#include "platform/Text.h"

// Puts Text on the clipboard as plain text, replacing what was there. Wide text, so that paths
// reach it exactly (on Windows the narrow code page would lose characters). Lines are separated
// by CR LF, as in a memo's text; a backend converts them to its platform's convention.
using TClipboardSetTextProc = void (*)(const WideString& Text);

extern TClipboardSetTextProc ClipboardSetText;  // null until installed: copying does nothing

// The clipboard of the linked backend: defined by gui/qt (QClipboard) and gui/win32
// (CF_UNICODETEXT). Does nothing without the backend's display (gui/Application.h).
void PlatformClipboardSetText(const WideString& Text);
