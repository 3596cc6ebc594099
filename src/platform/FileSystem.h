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

// What a path names, links followed. Windows knows files and folders only; POSIX systems also
// name pipes, sockets and devices, which are not files to open or read.
enum class TEntryKind { Missing, File, Folder, Fifo, Socket, CharDevice, BlockDevice };

// The kind of the entry at the exact wide path, from one stat (Windows: GetFileAttributesW).
// Missing when the path names nothing or cannot be reached.
TEntryKind EntryKindWide(const WideString& Path);
