// The system clipboard, as global function slots like the shell's actions
// (shell/ShellActions.h), so that a form's copy commands are tested with stand-ins. The program's
// entry installs the clipboard of the backend it links (PlatformClipboardSetText,
// PlatformClipboardSetFiles). Main thread only.
#pragma once

#include <vector>

#include "platform/Text.h"

// Puts Text on the clipboard as plain text, replacing what was there. Wide text, so that paths
// reach it exactly (on Windows the narrow code page would lose characters). Lines are separated
// by CR LF, as in a memo's text; a backend converts them to its platform's convention.
using TClipboardSetTextProc = void (*)(const WideString& Text);

// Puts the files or folders at Paths (exact full paths) on the clipboard as a file manager takes
// them on paste, as a copy (never a cut: pasting must not move them away), and together with
// them their paths as text, one per line (PathLines), for programs that take text only.
// Replaces what was there.
using TClipboardSetFilesProc = void (*)(const std::vector<WideString>& Paths);

extern TClipboardSetTextProc ClipboardSetText;    // null until installed: copying does nothing
extern TClipboardSetFilesProc ClipboardSetFiles;  // null until installed

// The paths as lines of text, separated by CR LF, no line break after the last.
WideString PathLines(const std::vector<WideString>& Paths);

// The clipboard of the linked backend: defined by gui/qt (QClipboard: text/uri-list,
// x-special/gnome-copied-files and text) and gui/win32 (CF_UNICODETEXT; for files CF_HDROP with
// a "Preferred DropEffect" of copy). Does nothing without the backend's display
// (gui/Application.h).
void PlatformClipboardSetText(const WideString& Text);
void PlatformClipboardSetFiles(const std::vector<WideString>& Paths);
