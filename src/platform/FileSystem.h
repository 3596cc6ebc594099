// Existence tests on paths, behind one facade for every target. Thread-safe.
#pragma once

#include "platform/Text.h"

// True when the narrow path names an existing folder, links followed (Windows:
// GetFileAttributesA succeeds and carries FILE_ATTRIBUTE_DIRECTORY). Used for the roots of a
// search, which arrive as narrow text and are taken unchanged.
bool DirectoryExistsNarrow(const NarrowString& Path);

// Exact-path tests on wide paths, links followed: an existing file (anything that is not a
// folder), or an existing folder. Windows uses the wide API so that no character is lost.
bool FileExistsWide(const WideString& Path);
bool FolderExistsWide(const WideString& Path);
