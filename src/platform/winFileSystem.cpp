/*
 * Answers the existence tests on Windows from a path's attributes alone: INVALID_FILE_ATTRIBUTES
 * means missing, and the directory bit tells a folder from a file.
 */
#include <windows.h>

#include "platform/FileSystem.h"

namespace {

DWORD WideAttributes(const WideString& Path) {
  // char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the cast passes the text on
  // unchanged.
  return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(Path.c_str()));
}

}  // namespace

bool DirectoryExistsNarrow(const NarrowString& Path) {
  const DWORD Attributes = ::GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExistsWide(const WideString& Path) {
  const DWORD Attributes = WideAttributes(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExistsWide(const WideString& Path) {
  const DWORD Attributes = WideAttributes(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TEntryKind EntryKindWide(const WideString& Path) {
  const DWORD Attributes = WideAttributes(Path);
  // An empty path is Missing whatever the call returned; every other entry that is not a folder is
  // reported as File.
  if (Path.empty() || Attributes == INVALID_FILE_ATTRIBUTES) return TEntryKind::Missing;
  return (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TEntryKind::Folder : TEntryKind::File;
}
