// The Windows folder lister: FindFirstFileW / FindNextFileW over the folder's prefix + "*.*".
//
// The pattern is formed on the wide path, so folders whose names lie outside the ANSI code page
// are listed like any other. Every entry is listed, hidden and system ones included; the
// listing carries every field, so CompleteItem has nothing to add.
#pragma once

#include <windows.h>

#include "engine/sysScanFolder.h"

class TWinFolderScanner final : public TFolderScanner {
 public:
  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override;
};

// Copies one listed entry into Item: Attributes, Name (at most 260 characters), IsDirectory
// from the directory bit, Size from its high and low halves. FullPath is left to the walker.
void FillFileItem(const WIN32_FIND_DATAW& Data, TFileItem& Item);
