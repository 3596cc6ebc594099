// Installing the platform's shell services, chosen in one place per platform.
#pragma once

// Stores the platform's dialogs and shell actions into the BrowseForFolder, ShowMessage,
// SaveFileDialog, ShellOpen, ShellShowInFolder, ShellDelete and ShellDragFiles slots. Called by the
// program's entry before any window exists.
void InstallPlatformShell();

// Per-thread set-up that drag and drop needs on the window's thread (Windows: OleInitialize /
// OleUninitialize; nothing elsewhere). Results are ignored, as a failure changes nothing visible.
void InitializeDragDrop();
void UninitializeDragDrop();
