#include "platform/FileSystem.h"

#include <sys/stat.h>

#include "platform/posixPath.h"

bool DirectoryExistsNarrow(const NarrowString& Path) {
  struct stat Info;
  return !Path.empty() && StatAnyPath(Path, Info) && S_ISDIR(Info.st_mode);
}

bool FileExistsWide(const WideString& Path) {
  struct stat Info;
  return !Path.empty() && StatAnyPath(WideToNarrow(Path), Info) && !S_ISDIR(Info.st_mode);
}

bool FolderExistsWide(const WideString& Path) {
  struct stat Info;
  return !Path.empty() && StatAnyPath(WideToNarrow(Path), Info) && S_ISDIR(Info.st_mode);
}
