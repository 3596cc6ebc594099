/*
 * Answers the existence tests on POSIX with one StatAnyPath each, so paths longer than PATH_MAX
 * work too; wide paths are first turned back into the file system's bytes by WideToNarrow.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>

#include "platform/posixPath.h"

bool DirectoryExistsNarrow(const NarrowString& Path) {
  struct stat Info;
  return !Path.empty() && StatAnyPath(Path, Info) && S_ISDIR(Info.st_mode);
}

bool FileExistsWide(const WideString& Path) {
  struct stat Info;
  // Anything that is not a folder counts as a file here, pipes and devices included; EntryKindWide
  // tells them apart.
  return !Path.empty() && StatAnyPath(WideToNarrow(Path), Info) && !S_ISDIR(Info.st_mode);
}

bool FolderExistsWide(const WideString& Path) {
  struct stat Info;
  return !Path.empty() && StatAnyPath(WideToNarrow(Path), Info) && S_ISDIR(Info.st_mode);
}

TEntryKind EntryKindWide(const WideString& Path) {
  struct stat Info;
  if (Path.empty() || !StatAnyPath(WideToNarrow(Path), Info)) return TEntryKind::Missing;
  if (S_ISDIR(Info.st_mode)) return TEntryKind::Folder;
  if (S_ISFIFO(Info.st_mode)) return TEntryKind::Fifo;
  if (S_ISSOCK(Info.st_mode)) return TEntryKind::Socket;
  if (S_ISCHR(Info.st_mode)) return TEntryKind::CharDevice;
  if (S_ISBLK(Info.st_mode)) return TEntryKind::BlockDevice;
  // Regular files and any mode not listed above end here; stat follows links, so a link itself
  // never shows up.
  return TEntryKind::File;
}
