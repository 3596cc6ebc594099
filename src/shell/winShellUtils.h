// The Windows provider of file-type descriptions: the shell's SHGetFileInfoA.
#pragma once

#include "shell/sysShellUtils.h"

// The shell's type description of a file or folder ("Text Document", "File folder"), or empty
// when the shell gives none (a path that no longer exists, for example). The path is passed to
// the shell in its ANSI form. Main thread (COM initialised) in the program; any thread works.
WideString WinGetFileTypeName(const WideString& Path);

class TWinShellInfo : public TSystemShellInfo {
 public:
  WideString GetTypeName(const WideString& Path) override { return WinGetFileTypeName(Path); }
};
