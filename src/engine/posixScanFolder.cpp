#include "engine/posixScanFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Layout of one record of getdents64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name.
constexpr std::size_t InodeOffset = 0;
constexpr std::size_t RecLenOffset = 16;
constexpr std::size_t TypeOffset = 18;
constexpr std::size_t NameOffset = 19;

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

#ifdef O_PATH
constexpr int LookFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int LookFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The real path of the folder Fd refers to (through /proc); false when it cannot be told.
bool FolderRealPath(int Fd, std::string& Out) {
  return Fd >= 0 && RealPathOfFd(Fd, Out);
}

std::string ErrorText(int Error) {
  return std::error_code(Error, std::generic_category()).message();
}

}  // namespace

TPosixFolderScanner::TPosixFolderScanner() : FBuffer(new char[BufferSize]) {}

TPosixFolderScanner::~TPosixFolderScanner() = default;

void TPosixFolderScanner::BeginWalk(const std::vector<WideString>& Roots) {
  FRootRealPaths.clear();
  FLinkTargets.clear();
  FDepth = 0;
  for (const WideString& Root : Roots) {
    WideToNarrow(Root, FNarrow);
    TUniqueFd Fd(OpenAnyPath(FNarrow, LookFlags));
    std::string Real;
    if (FolderRealPath(Fd.Get(), Real)) FRootRealPaths.push_back(std::move(Real));
  }
}

bool TPosixFolderScanner::EnterFolder(const WideString& Path, TChild& Child, int& ParentFd) {
  while (FDepth > 0) {
    TLevel& Top = FLevels[FDepth - 1];
    if (Top.Next < Top.Children.size()) break;
    Top.Fd.reset();
    --FDepth;
  }
  if (FDepth > 0) {
    TLevel& Top = FLevels[FDepth - 1];
    Child = Top.Children[Top.Next++];
    const std::size_t Length = Top.Prefix.size();
    if (Path.size() > Length && Path.compare(0, Length, Top.Prefix) == 0) {
      WideToNarrow(std::u16string_view(Path).substr(Length), FNarrow);
      if (std::string_view(FNarrow) ==
          std::string_view(Top.Names).substr(Child.NameOffset, Child.NameLength)) {
        ParentFd = Top.Fd ? Top.Fd->Get() : -1;
        return true;
      }
    }
    // Not the walk's next subfolder: whoever calls does not follow the walk; start afresh.
    for (; FDepth > 0; --FDepth)
      FLevels[FDepth - 1].Fd.reset();
  }
  // A new root: the link guard starts anew for it.
  FLinkTargets.clear();
  return false;
}

TPosixFolderScanner::TLevel& TPosixFolderScanner::PushLevel(const WideString& Path) {
  if (FDepth == FLevels.size()) FLevels.emplace_back();
  TLevel& Level = FLevels[FDepth++];
  FolderPrefix(Path, Level.Prefix);
  Level.Fd.reset();
  Level.Inode = 0;
  Level.Device = 0;
  Level.DeviceKnown = false;
  Level.Valid = false;
  Level.Children.clear();
  Level.Names.clear();
  Level.Next = 0;
  Level.Requested = 0;
  // The window of open levels slides down with the walk; a level that leaves it keeps its
  // device for the loop guard.
  if (FDepth > MaxOpenLevels) {
    TLevel& Old = FLevels[FDepth - 1 - MaxOpenLevels];
    dev_t Ignored;
    if (Old.Fd) {
      LevelDevice(Old, Ignored);
      Old.Fd.reset();
    }
  }
  return Level;
}

void TPosixFolderScanner::TRawListing::Reset() {
  Fd.Reset();
  Parent.reset();
  Opened = false;
  SeenDot = false;
  DotInode = 0;
  Names.clear();
  Subfolders.clear();
  Error.clear();
}

void TPosixFolderScanner::ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) {
  Count = 0;
  FError.clear();
  FCurrentFd = -1;
  try {
    TChild Child{};
    int ParentFd = -1;
    const bool IsChild = EnterFolder(Path, Child, ParentFd);
    TLevel& Level = PushLevel(Path);
    ListHere(Path, IsChild ? &Child : nullptr, ParentFd, Level, Items, Count);
  } catch (...) {
    // Out of memory for the listing's own state: what was listed stays.
  }
}

void TPosixFolderScanner::ListHere(const WideString& Path, const TChild* Child, int ParentFd,
                                   TLevel& Level, TFileItemList& Items, int32_t& Count) {
  if (Child && Child->Kind == TChildKind::Skip) return;  // a link not to be entered
  // A plain subfolder is opened without following a link that may have taken its place; a root
  // and a link that is to be entered are followed.
  const int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                    (Child && Child->Kind == TChildKind::Plain ? O_NOFOLLOW : 0);
  int Fd;
  if (Child && ParentFd >= 0) {
    // FNarrow holds the subfolder's name (EnterFolder).
    Fd = ::openat(ParentFd, FNarrow.c_str(), Flags);
  } else {
    WideToNarrow(Path, FNarrow);
    Fd = OpenAnyPath(FNarrow, Flags);
  }
  if (Fd < 0) {
    FError = ErrorText(errno);  // missing, denied, too long or not a folder: no entries
    return;
  }
  FRaw.Reset();
  FRaw.Fd.Reset(Fd);
  FRaw.Opened = true;
  ReadRaw(FRaw, Items, Count, FBuffer.get());
  Apply(Level, FRaw, Count);
}

void TPosixFolderScanner::ReadAhead(const WideString& Path, TListing& Listing) {
  Listing.Count = 0;
  try {
    // One buffer per listing thread, kept for the thread's life.
    thread_local std::unique_ptr<char[]> Buffer(new char[BufferSize]);
    if (!Listing.State) Listing.State = std::make_unique<TRawListing>();
    auto& Raw = static_cast<TRawListing&>(*Listing.State);
    // What PrepareReadAhead noted: the parent's descriptor, the name and how to open it.
    const std::shared_ptr<TUniqueFd> Parent = std::move(Raw.Parent);
    const bool Prepared = Raw.Prepared;
    const TChildKind Kind = Raw.Kind;
    Raw.Prepared = false;
    std::string Name;
    Name.swap(Raw.Name);
    Raw.Reset();
    if (Prepared && Kind == TChildKind::Skip) return;  // never entered: nothing to read
    const int Flags =
        O_RDONLY | O_DIRECTORY | (Prepared && Kind == TChildKind::Plain ? O_NOFOLLOW : 0);
    if (Parent) {
      Raw.Fd.Reset(::openat(Parent->Get(), Name.c_str(), Flags | O_CLOEXEC));
    } else {
      NarrowString Narrow;
      WideToNarrow(Path, Narrow);
      Raw.Fd.Reset(OpenAnyPath(Narrow, Flags));
    }
    if (!Raw.Fd.Valid()) {
      Raw.Error = ErrorText(errno);
      return;
    }
    Raw.Opened = true;
    ReadRaw(Raw, Listing.Items, Listing.Count, Buffer.get());
  } catch (...) {
    // Out of memory: the walker lists the folder itself (TakeListing finds no state).
    Listing.State.reset();
  }
}

void TPosixFolderScanner::PrepareReadAhead(const WideString& Path, TListing& Listing) {
  try {
    if (!Listing.State) Listing.State = std::make_unique<TRawListing>();
    auto& Raw = static_cast<TRawListing&>(*Listing.State);
    Raw.Prepared = false;
    Raw.Parent.reset();
    // The folder's parent is on the walk's stack: the walker requests the subfolders of the
    // folder it is on and of its ancestors, each level's in listing order.
    for (std::size_t L = FDepth; L-- > 0;) {
      TLevel& Level = FLevels[L];
      const std::size_t Length = Level.Prefix.size();
      if (Path.size() <= Length || Path.compare(0, Length, Level.Prefix) != 0) continue;
      if (std::u16string_view(Path).substr(Length).find(PathDelimiter) != std::u16string_view::npos)
        continue;
      // Requests come in listing order but skip the subfolders the walker lists itself; one
      // withdrawn by the walker may come again, behind the last one requested.
      WideToNarrow(std::u16string_view(Path).substr(Length), Raw.Name);
      const auto Find = [&](std::size_t From, std::size_t To) {
        for (; From < To; ++From) {
          const TChild& Candidate = Level.Children[From];
          if (std::string_view(Raw.Name) ==
              std::string_view(Level.Names).substr(Candidate.NameOffset, Candidate.NameLength))
            break;
        }
        return From;
      };
      const std::size_t Last = Level.Children.size();
      const std::size_t From = std::min(std::max(Level.Requested, Level.Next), Last);
      std::size_t I = Find(From, Last);
      if (I == Last) {
        I = Find(Level.Next, From);
        if (I == From) return;
      }
      const TChild& Child = Level.Children[I];
      Level.Requested = std::max(Level.Requested, I + 1);
      Raw.Kind = Child.Kind;
      Raw.Parent = Level.Fd;
      Raw.Prepared = true;
      return;
    }
  } catch (...) {
    // Read by its whole path, then.
  }
}

void TPosixFolderScanner::TakeListing(const WideString& Path, TListing& Listing,
                                      TFileItemList& Items, int32_t& Count) {
  Count = 0;
  FError.clear();
  FCurrentFd = -1;
  try {
    TChild Child{};
    int ParentFd = -1;
    const bool IsChild = EnterFolder(Path, Child, ParentFd);
    TLevel& Level = PushLevel(Path);
    auto* Raw = static_cast<TRawListing*>(Listing.State.get());
    if (IsChild && Child.Kind == TChildKind::Skip) {
      if (Raw) Raw->Reset();
      return;
    }
    // Read by its path, the listing followed whatever stands there now: a plain subfolder must
    // still be the folder its parent listed.
    if (!Raw || (Raw->Opened && IsChild && Child.Kind == TChildKind::Plain &&
                 (!Raw->SeenDot || Raw->DotInode != Child.Inode))) {
      if (Raw) Raw->Reset();
      ListHere(Path, IsChild ? &Child : nullptr, ParentFd, Level, Items, Count);
      return;
    }
    if (!Raw->Opened) {
      FError = Raw->Error;
      return;
    }
    Items.swap(Listing.Items);
    Count = Listing.Count;
    Listing.Count = 0;
    Apply(Level, *Raw, Count);
  } catch (...) {
    // Out of memory for the walk's own state: what was listed stays.
  }
}

void TPosixFolderScanner::ReadRaw(TRawListing& Raw, TFileItemList& Items, int32_t& Count,
                                  char* Buffer) const {
  const int Fd = Raw.Fd.Get();
  int32_t I = 0;
  for (;;) {
    const long Read = ::syscall(SYS_getdents64, Fd, Buffer, BufferSize);
    if (Read < 0) Raw.Error = ErrorText(errno);  // an error midway: keep what was listed
    if (Read <= 0) break;
    for (long Pos = 0; Pos < Read;) {
      const char* Record = Buffer + Pos;
      unsigned short RecLen;
      std::memcpy(&RecLen, Record + RecLenOffset, sizeof RecLen);
      Pos += RecLen;
      const char* Name = Record + NameOffset;
      uint64_t Inode;
      std::memcpy(&Inode, Record + InodeOffset, sizeof Inode);
      if (Name[0] == '.') {
        if (Name[1] == '\0') {
          Raw.DotInode = static_cast<ino_t>(Inode);
          Raw.SeenDot = true;
          continue;
        }
        if (Name[1] == '.' && Name[2] == '\0') continue;
      }
      const unsigned char Type = static_cast<unsigned char>(Record[TypeOffset]);
      try {
        if (static_cast<std::size_t>(I) == Items.size()) Items.emplace_back();
        TFileItem& Item = Items[static_cast<std::size_t>(I)];
        const std::size_t NameLength = std::strlen(Name);
        NarrowToWide(std::string_view(Name, NameLength), Item.Name);
        TSubfolder Sub{
            0,        static_cast<uint32_t>(NameLength), static_cast<ino_t>(Inode), false, false,
            TFileId{}};
        if (Type == DT_DIR) {
          SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT);
        } else if (Type == DT_LNK || Type == DT_UNKNOWN) {
          struct stat Target;
          bool IsLink = false;
          if (!FillFromStat(Fd, Name, Type == DT_LNK, Item, Target, IsLink)) continue;
          if (Item.IsDirectory && IsLink) {
            Sub.IsLink = true;
            Sub.Target = TFileId{Target.st_dev, Target.st_ino};
            Sub.Inside = TargetInsideRoots(Fd, Name);
          }
        } else {
          SetFile(Item, 0, TFileItem::SizeUnknown);  // read for hits only
        }
        if (Item.IsDirectory) {
          // Nothing throws once the subfolder is pushed, so the subfolders match the folders
          // among the records.
          Sub.NameOffset = static_cast<uint32_t>(Raw.Names.size());
          Raw.Names.append(Name, NameLength);
          Raw.Subfolders.push_back(Sub);
        }
        ++I;
      } catch (...) {
        // This entry alone is dropped.
      }
    }
  }
  Count = I;
}

void TPosixFolderScanner::Apply(TLevel& Level, TRawListing& Raw, int32_t& Count) {
  if (!Raw.Error.empty()) FError = Raw.Error;
  Level.Fd = std::make_shared<TUniqueFd>(std::move(Raw.Fd));
  FCurrentFd = Level.Fd->Get();
  if (Raw.SeenDot) {
    Level.Inode = Raw.DotInode;
    Level.Valid = true;
  } else {
    dev_t Ignored;
    Level.Valid = LevelDevice(Level, Ignored);
  }
  // The folder is one of its own ancestors (a bind mount, or a plain folder inside a linked
  // one): walking it would repeat the walk above it without end.
  if (Level.Valid) {
    for (std::size_t L = 0; L + 1 < FDepth; ++L) {
      TLevel& Other = FLevels[L];
      if (!Other.Valid || Other.Inode != Level.Inode) continue;
      dev_t Mine, Theirs;
      if (LevelDevice(Level, Mine) && LevelDevice(Other, Theirs) && Mine == Theirs) {
        Count = 0;
        return;
      }
    }
  }
  Level.Names.swap(Raw.Names);
  Level.Children.reserve(Raw.Subfolders.size());
  for (const TSubfolder& Sub : Raw.Subfolders) {
    TChildKind Kind = TChildKind::Plain;
    // A link whose target a root reaches anyway, that leads back to this folder or an
    // ancestor, or whose target was entered already is listed but not entered.
    if (Sub.IsLink)
      Kind = Sub.Inside || IsLevel(Sub.Target, FDepth) || !FLinkTargets.insert(Sub.Target).second
                 ? TChildKind::Skip
                 : TChildKind::Link;
    Level.Children.push_back(TChild{Sub.NameOffset, Sub.NameLength, Kind, Sub.Inode});
  }
}

bool TPosixFolderScanner::FillFromStat(int Folder, const char* Name, bool KnownLink,
                                       TFileItem& Item, struct stat& Info, bool& IsLink) {
  IsLink = KnownLink;
  if (!KnownLink) {
    if (::fstatat(Folder, Name, &Info, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone
    if (!S_ISLNK(Info.st_mode)) {
      if (S_ISDIR(Info.st_mode))
        SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT);
      else
        SetFile(Item, 0, static_cast<int64_t>(Info.st_size));
      return true;
    }
    IsLink = true;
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
  return true;
}

bool TPosixFolderScanner::TargetInsideRoots(int Folder, const char* Name) const {
  if (FRootRealPaths.empty()) return false;
  TUniqueFd Target(::openat(Folder, Name, LookFlags));
  std::string Real;
  // A target whose real path cannot be told is taken as outside: the loop guards still hold.
  if (!FolderRealPath(Target.Get(), Real)) return false;
  for (const std::string& Root : FRootRealPaths) {
    if (Real.size() < Root.size() || Real.compare(0, Root.size(), Root) != 0) continue;
    if (Real.size() == Root.size() || Root.back() == '/' || Real[Root.size()] == '/') return true;
  }
  return false;
}

bool TPosixFolderScanner::IsLevel(const TFileId& Id, std::size_t Depth) {
  for (std::size_t L = 0; L < Depth; ++L) {
    TLevel& Level = FLevels[L];
    if (!Level.Valid || Level.Inode != Id.Inode) continue;
    dev_t Device;
    if (LevelDevice(Level, Device) && Device == Id.Device) return true;
  }
  return false;
}

bool TPosixFolderScanner::LevelDevice(TLevel& Level, dev_t& Device) {
  if (!Level.DeviceKnown) {
    struct stat Own;
    if (!Level.Fd || ::fstat(Level.Fd->Get(), &Own) != 0) return false;
    // The "." entry and the descriptor name one folder; should a file system list another
    // inode there, the descriptor's word counts.
    Level.Inode = Own.st_ino;
    Level.Device = Own.st_dev;
    Level.DeviceKnown = true;
  }
  Device = Level.Device;
  return true;
}

void TPosixFolderScanner::CompleteItem(TFileItem& Item) {
  if (Item.Size != TFileItem::SizeUnknown) return;
  if (Item.IsDirectory) {
    Item.Size = 0;
    return;
  }
  struct stat Info;
  WideToNarrow(Item.Name, FNarrow);
  if (FCurrentFd >= 0 && ::fstatat(FCurrentFd, FNarrow.c_str(), &Info, 0) == 0)
    Item.Size = static_cast<int64_t>(Info.st_size);
  else
    Item.Size = 0;  // gone since the listing
}

std::unique_ptr<TFolderScanner> CreateFolderScanner() {
  return std::make_unique<TPosixFolderScanner>();
}
