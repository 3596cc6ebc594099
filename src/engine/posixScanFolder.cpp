#include "engine/posixScanFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Layout of one record of getdents64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name.
constexpr std::size_t RecLenOffset = 16;
constexpr std::size_t TypeOffset = 18;
constexpr std::size_t NameOffset = 19;

inline bool IsDotOrDotDot(const char* Name) {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

inline void SetFolder(TFileItem& Item, uint32_t Attributes) {
  Item.Attributes = Attributes;
  Item.IsDirectory = true;
  Item.Size = 0;
}

inline void SetFile(TFileItem& Item, uint32_t Attributes, int64_t Size) {
  Item.Attributes = Attributes;
  Item.IsDirectory = false;
  Item.Size = Size;
}

}  // namespace

TPosixFolderScanner::TPosixFolderScanner() : FBuffer(new char[BufferSize]) {}

TPosixFolderScanner::~TPosixFolderScanner() = default;

bool TPosixFolderScanner::EnterFolder() {
  while (!FPendingFolders.empty() && FPendingFolders.back() == 0) {
    FPendingFolders.pop_back();
    FLevelIds.pop_back();
  }
  if (FPendingFolders.empty()) return true;
  --FPendingFolders.back();
  return false;
}

void TPosixFolderScanner::ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) {
  Count = 0;
  FFolder.Reset();
  FListedId = TFileId{};
  try {
    if (EnterFolder()) {
      FLinkTargets.clear();
      FGuardedPaths.clear();
    }
    // A link to a target already entered through a link: listed as a folder, walked as empty.
    if (FGuardedPaths.empty() || FGuardedPaths.erase(Path) == 0) ReadEntries(Path, Items, Count);
  } catch (...) {
    // Out of memory for the listing's own state: what was listed stays.
  }
  int32_t Folders = 0;
  for (int32_t I = 0; I < Count; ++I)
    Folders += Items[I].IsDirectory ? 1 : 0;
  try {
    FLevelIds.push_back(FListedId);
    FPendingFolders.push_back(Folders);
  } catch (...) {
    if (FLevelIds.size() > FPendingFolders.size()) FLevelIds.pop_back();
  }
}

void TPosixFolderScanner::ReadEntries(const WideString& Path, TFileItemList& Items,
                                      int32_t& Count) {
  WideToNarrow(Path, FNarrow);
  TUniqueFd Folder(OpenAnyPath(FNarrow, O_RDONLY | O_DIRECTORY));
  if (!Folder.Valid()) return;  // missing, denied or not a folder: no entries
  struct stat Own;
  if (::fstat(Folder.Get(), &Own) == 0) {
    FListedId = TFileId{Own.st_dev, Own.st_ino};
    // The folder is one of its own ancestors (a bind mount, or a plain folder inside a linked
    // one): walking it would repeat the walk above it without end.
    if (std::find(FLevelIds.begin(), FLevelIds.end(), FListedId) != FLevelIds.end()) return;
  }

  char* const Buffer = FBuffer.get();
  int32_t I = 0;
  for (;;) {
    const long Read = ::syscall(SYS_getdents64, Folder.Get(), Buffer, BufferSize);
    if (Read <= 0) break;  // the end, or an error midway: keep what was listed
    for (long Pos = 0; Pos < Read;) {
      const char* Record = Buffer + Pos;
      unsigned short RecLen;
      std::memcpy(&RecLen, Record + RecLenOffset, sizeof RecLen);
      Pos += RecLen;
      const char* Name = Record + NameOffset;
      if (IsDotOrDotDot(Name)) continue;
      const unsigned char Type = static_cast<unsigned char>(Record[TypeOffset]);
      try {
        if (static_cast<std::size_t>(I) == Items.size()) Items.emplace_back();
        TFileItem& Item = Items[static_cast<std::size_t>(I)];
        NarrowToWide(std::string_view(Name, std::strlen(Name)), Item.Name);
        if (Type == DT_DIR) {
          SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT);
        } else if (Type == DT_LNK || Type == DT_UNKNOWN) {
          if (!FillFromStat(Folder.Get(), Name, Type == DT_LNK, Path, Item)) continue;
        } else {
          SetFile(Item, 0, TFileItem::SizeUnknown);  // read for hits only
        }
        ++I;
      } catch (...) {
        // This entry alone is dropped.
      }
    }
  }
  Count = I;
  FFolder = std::move(Folder);
}

bool TPosixFolderScanner::FillFromStat(int Folder, const char* Name, bool KnownLink,
                                       const WideString& Path, TFileItem& Item) {
  struct stat Info;
  if (!KnownLink) {
    if (::fstatat(Folder, Name, &Info, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone
    if (!S_ISLNK(Info.st_mode)) {
      if (S_ISDIR(Info.st_mode))
        SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT);
      else
        SetFile(Item, 0, static_cast<int64_t>(Info.st_size));
      return true;
    }
  }
  if (::fstatat(Folder, Name, &Info, 0) != 0) {
    SetFile(Item, FILE_ATTRIBUTE_REPARSE_POINT_BIT, 0);  // the target is missing
    return true;
  }
  if (!S_ISDIR(Info.st_mode)) {
    SetFile(Item, FILE_ATTRIBUTE_REPARSE_POINT_BIT, static_cast<int64_t>(Info.st_size));
    return true;
  }
  SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT | FILE_ATTRIBUTE_REPARSE_POINT_BIT);
  GuardLinkedFolder(TFileId{Info.st_dev, Info.st_ino}, Path, Item.Name);
  return true;
}

void TPosixFolderScanner::GuardLinkedFolder(const TFileId& Target, const WideString& Path,
                                            const WideString& Name) {
  // A link back to the folder being listed or to one of its ancestors is a loop: never entered.
  const bool Loop = Target == FListedId ||
                    std::find(FLevelIds.begin(), FLevelIds.end(), Target) != FLevelIds.end();
  if (!Loop && FLinkTargets.insert(Target).second) return;
  // The walker will ask for the link's own path: the folder's prefix and the link's name.
  WideString LinkPath;
  FolderPrefix(Path, LinkPath);
  LinkPath.append(Name);
  FGuardedPaths.insert(std::move(LinkPath));
}

void TPosixFolderScanner::CompleteItem(TFileItem& Item) {
  if (Item.Size != TFileItem::SizeUnknown) return;
  if (Item.IsDirectory) {
    Item.Size = 0;
    return;
  }
  struct stat Info;
  WideToNarrow(Item.Name, FNarrow);
  if (FFolder.Valid() && ::fstatat(FFolder.Get(), FNarrow.c_str(), &Info, 0) == 0)
    Item.Size = static_cast<int64_t>(Info.st_size);
  else
    Item.Size = 0;  // gone since the listing
}

std::unique_ptr<TFolderScanner> CreateFolderScanner() {
  return std::make_unique<TPosixFolderScanner>();
}
