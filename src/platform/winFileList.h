// The file list of CF_HDROP: a global block in the layout of DROPFILES, as the clipboard and
// drag and drop hand files over on Windows.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/Text.h"

// Allocator of the file-list blocks: GlobalAlloc, replaced only by tests that make allocation or
// locking fail.
using TGlobalAllocProc = HGLOBAL(WINAPI*)(UINT Flags, SIZE_T Bytes);
extern TGlobalAllocProc FileListAlloc;

// The name list of a CF_HDROP block for narrow paths: each non-empty path followed by a zero
// byte, then one more zero byte. Empty paths take no place, so they cannot end the list early.
NarrowString BuildFileNameList(const TStringList& Files);

// A new, unlocked global block (GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE) in the layout of
// DROPFILES with narrow names: pFiles = 20, the other header fields zero, then the name list.
// Null when the block cannot be allocated or locked (nothing is left allocated then).
HGLOBAL BuildFileListBlock(const TStringList& Files);

// The same block with the names in UTF-16 (fWide = 1): each non-empty path followed by a zero
// code unit, then one more. For paths that have no exact narrow form; every drop target reads
// both forms (DragQueryFile converts).
HGLOBAL BuildWideFileListBlock(const std::vector<WideString>& Files);
