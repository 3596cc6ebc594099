#include "engine/posixScanFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/SystemError.h"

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
  Item.Kind = TEntryKind::Folder;
}

inline void SetFile(TFileItem& Item, uint32_t Attributes, int64_t Size, TEntryKind Kind) {
  Item.Attributes = Attributes;
  Item.IsDirectory = false;
  Item.Size = Size;
  Item.Kind = Kind;
}

// The kind of a listed entry that is no folder, from its d_type.
TEntryKind KindOfType(unsigned char Type) {
  switch (Type) {
    case DT_FIFO:
      return TEntryKind::Fifo;
    case DT_SOCK:
      return TEntryKind::Socket;
    case DT_CHR:
      return TEntryKind::CharDevice;
    case DT_BLK:
      return TEntryKind::BlockDevice;
    default:
      return TEntryKind::File;
  }
}

// The same from a stat's mode.
TEntryKind KindOfMode(mode_t Mode) {
  if (S_ISFIFO(Mode)) return TEntryKind::Fifo;
  if (S_ISSOCK(Mode)) return TEntryKind::Socket;
  if (S_ISCHR(Mode)) return TEntryKind::CharDevice;
  if (S_ISBLK(Mode)) return TEntryKind::BlockDevice;
  return TEntryKind::File;
}

constexpr int LookFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The real path of the folder Fd refers to (through /proc); false when it cannot be told.
bool FolderRealPath(int Fd, std::string& Out) {
  return Fd >= 0 && RealPathOfFd(Fd, Out);
}

}  // namespace

TPosixFolderScanner::TPosixFolderScanner() : FBuffer(new char[BufferSize]) {}

TPosixFolderScanner::~TPosixFolderScanner() = default;

void TPosixFolderScanner::BeginWalk(const std::vector<WideString>& Roots) {
  FRootRealPaths.clear();
  FRootIds.clear();
  FWalked.clear();
  FDepth = 0;
  for (const WideString& Root : Roots) {
    WideToNarrow(Root, FNarrow);
    TUniqueFd Fd(OpenAnyPath(FNarrow, LookFlags));
    std::string Real;
    if (FolderRealPath(Fd.Get(), Real)) FRootRealPaths.push_back(std::move(Real));
    struct stat Info;
    if (Fd.Valid() && ::fstat(Fd.Get(), &Info) == 0)
      FRootIds.push_back(TFileId{Info.st_dev, Info.st_ino});
  }
}

bool TPosixFolderScanner::EnterFolder(const WideString& Path, TChild& Child) {
  const bool Root = FNextIsRoot;
  FNextIsRoot = false;
  // Nearest level first: without filters, Path is the next subfolder of the level on top, or of
  // the nearest level below it that has subfolders left.
  for (std::size_t L = Root ? 0 : FDepth; L-- > 0;) {
    TLevel& Level = FLevels[L];
    if (Level.Next >= Level.Children.size()) continue;
    const std::size_t Length = Level.PrefixEnd;
    if (Path.size() <= Length || Path.compare(0, Length, FPath, 0, Length) != 0) continue;
    const std::u16string_view Name = std::u16string_view(Path).substr(Length);
    if (Name.find(PathDelimiter) != std::u16string_view::npos) continue;
    WideToNarrow(Name, FNarrow);
    for (std::size_t I = Level.Next; I < Level.Children.size(); ++I) {
      const TChild& Candidate = Level.Children[I];
      if (std::string_view(FNarrow) !=
          std::string_view(Level.Names).substr(Candidate.NameOffset, Candidate.NameLength))
        continue;
      Child = Candidate;
      Level.Next = I + 1;
      for (; FDepth > L + 1; --FDepth)
        FLevels[FDepth - 1].Fd.reset();
      return true;
    }
  }
  // A new root, or a caller that does not follow the walk: start afresh. The link guard starts
  // anew for it.
  for (; FDepth > 0; --FDepth)
    FLevels[FDepth - 1].Fd.reset();
  FWalked.clear();
  return false;
}

TPosixFolderScanner::TLevel& TPosixFolderScanner::PushLevel(const WideString& Path,
                                                            const TChild* Child) {
  const bool ParentViaLink = Child && FDepth > 0 && FLevels[FDepth - 1].ViaLink;
  if (FDepth == FLevels.size()) FLevels.emplace_back();
  TLevel& Level = FLevels[FDepth++];
  // A subfolder's path extends its parent's prefix, so the ancestors' prefixes stay in place.
  FolderPrefix(Path, FPath);
  Level.PrefixEnd = FPath.size();
  Level.Fd.reset();
  Level.SeenDot = false;
  Level.DotInode = 0;
  Level.IdKnown = false;
  Level.Id = TFileId{};
  Level.ViaLink = Child && (Child->Kind == TChildKind::Link || ParentViaLink);
  Level.Children.clear();
  Level.Names.clear();
  Level.Next = 0;
  Level.Requested = 0;
  // The window of open levels slides down with the walk; a level that leaves it keeps its
  // identity, for the loop guard and to check it when it is reopened.
  if (FDepth > MaxOpenLevels) {
    TLevel& Old = FLevels[FDepth - 1 - MaxOpenLevels];
    TFileId Ignored;
    if (Old.Fd) {
      LevelId(Old, Ignored);
      Old.Fd.reset();
    }
  }
  return Level;
}

int TPosixFolderScanner::ParentFd() {
  TLevel& Parent = FLevels[FDepth - 2];
  if (Parent.Fd) return Parent.Fd->Get();
  // Closed to spare descriptors: reopen it by its path, which may lead elsewhere by now, and
  // take it only when it is still the folder listed before.
  NarrowString ParentPath;
  WideToNarrow(std::u16string_view(FPath).substr(0, Parent.PrefixEnd), ParentPath);
  TUniqueFd Fd(OpenAnyPath(ParentPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Fd.Valid()) {
    FError = ErrnoText(errno);
    return -1;
  }
  struct stat Info;
  if (!Parent.IdKnown || ::fstat(Fd.Get(), &Info) != 0 ||
      !(TFileId{Info.st_dev, Info.st_ino} == Parent.Id)) {
    FError = ReplacedError;
    return -1;
  }
  Parent.Fd = std::make_shared<TUniqueFd>(std::move(Fd));
  return Parent.Fd->Get();
}

void TPosixFolderScanner::TRawListing::Reset() {
  Fd.reset();
  Parent.reset();
  RootDeviceKnown = false;
  IdKnown = false;
  Opened = false;
  ViaParent = false;
  SeenDot = false;
  DotInode = 0;
  OnProcFs = -1;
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
    const bool IsChild = EnterFolder(Path, Child);
    TLevel& Level = PushLevel(Path, IsChild ? &Child : nullptr);
    ListHere(Path, IsChild ? &Child : nullptr, Level, Items, Count);
  } catch (...) {
    // Out of memory for the listing's own state: what was listed stays.
  }
}

void TPosixFolderScanner::ListHere(const WideString& Path, const TChild* Child, TLevel& Level,
                                   TFileItemList& Items, int32_t& Count) {
  if (Child && Child->Kind == TChildKind::Skip) return;  // a link never entered
  // A plain subfolder is opened without following a link that may have taken its place; a root
  // and a link are followed.
  const int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                    (Child && Child->Kind == TChildKind::Plain ? O_NOFOLLOW : 0);
  int Fd;
  if (Child) {
    const int Parent = ParentFd();
    if (Parent < 0) return;
    // FNarrow holds the subfolder's name (EnterFolder).
    Fd = ::openat(Parent, FNarrow.c_str(), Flags);
  } else {
    WideToNarrow(Path, FNarrow);
    Fd = OpenAnyPath(FNarrow, Flags);
  }
  if (Fd < 0) {
    FError = ErrnoText(errno);  // missing, denied, too long or not a folder: no entries
    return;
  }
  FRaw.Reset();
  FRaw.Fd = std::make_shared<TUniqueFd>(Fd);
  if (FOneFileSystem && Child) {
    // A mount point is not read: it is left empty, and silently.
    if (OnOtherDevice(Fd, FRaw.Id, FRaw.IdKnown)) {
      FRaw.Reset();
      return;
    }
  }
  FRaw.Opened = true;
  FRaw.ViaParent = Child != nullptr;
  ReadRaw(FRaw, Items, Count, FBuffer.get());
  if (!Admit(Level, Child, FRaw)) Count = 0;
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
    const bool RootDeviceKnown = Raw.RootDeviceKnown;
    const dev_t RootDevice = Raw.RootDevice;
    Raw.Prepared = false;
    std::string Name;
    Name.swap(Raw.Name);
    Raw.Reset();
    if (Prepared && Kind == TChildKind::Skip) return;  // never entered: nothing to read
    // A subfolder whose parent was closed is left to the walker, which checks the parent again.
    if (Prepared && !Parent) return;
    const int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                      (Prepared && Kind == TChildKind::Plain ? O_NOFOLLOW : 0);
    if (Prepared) {
      Raw.ViaParent = true;
      Raw.Fd = std::make_shared<TUniqueFd>(::openat(Parent->Get(), Name.c_str(), Flags));
    } else {
      NarrowString Narrow;
      WideToNarrow(Path, Narrow);
      Raw.Fd = std::make_shared<TUniqueFd>(OpenAnyPath(Narrow, Flags));
    }
    if (!Raw.Fd->Valid()) {
      Raw.Error = ErrnoText(errno);
      return;
    }
    Raw.Opened = true;
    if (FOneFileSystem) {
      // The root's device goes down to the subfolders read ahead below it (PrepareSubfolder); a
      // folder on another one is left unread, and the walker leaves it empty (Admit).
      struct stat Info;
      if (::fstat(Raw.Fd->Get(), &Info) == 0) {
        Raw.Id = TFileId{Info.st_dev, Info.st_ino};
        Raw.IdKnown = true;
        if (!Prepared) {
          Raw.RootDeviceKnown = true;
          Raw.RootDevice = Info.st_dev;
        } else if (RootDeviceKnown) {
          Raw.RootDeviceKnown = true;
          Raw.RootDevice = RootDevice;
          if (Info.st_dev != RootDevice) return;
        }
      }
    }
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
      const std::size_t Length = Level.PrefixEnd;
      if (Path.size() <= Length || Path.compare(0, Length, FPath, 0, Length) != 0) continue;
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
      Raw.RootDeviceKnown = FOneFileSystem && FRootDeviceKnown;
      Raw.RootDevice = FRootDevice;
      Raw.Prepared = true;
      return;
    }
  } catch (...) {
    // Read by its whole path, then.
  }
}

bool TPosixFolderScanner::TakeListing(const WideString& Path, TListing& Listing,
                                      TFileItemList& Items, int32_t& Count) {
  Count = 0;
  FError.clear();
  FCurrentFd = -1;
  try {
    TChild Child{};
    const bool IsChild = EnterFolder(Path, Child);
    TLevel& Level = PushLevel(Path, IsChild ? &Child : nullptr);
    auto* Raw = static_cast<TRawListing*>(Listing.State.get());
    if (IsChild && Child.Kind == TChildKind::Skip) {
      if (Raw) Raw->Reset();
      return false;
    }
    // A subfolder must have been opened relative to its parent, as ListFolder opens it; else
    // (a parent closed, no state) it is listed here.
    if (!Raw || (IsChild && !Raw->ViaParent)) {
      if (Raw) Raw->Reset();
      ListHere(Path, IsChild ? &Child : nullptr, Level, Items, Count);
      return false;
    }
    if (!Raw->Opened) {
      FError = Raw->Error;
      return false;
    }
    Items.swap(Listing.Items);
    Count = Listing.Count;
    Listing.Count = 0;
    if (!Admit(Level, IsChild ? &Child : nullptr, *Raw)) {
      Count = 0;
      return false;
    }
    return true;
  } catch (...) {
    // Out of memory for the walk's own state: what was listed stays.
    return false;
  }
}

void TPosixFolderScanner::CompleteAhead(TListing& Listing, TFileItem& Item) {
  if (Item.Size != TFileItem::SizeUnknown || Item.IsDirectory) return;
  const auto* Raw = static_cast<const TRawListing*>(Listing.State.get());
  if (!Raw || !Raw->Opened || !Raw->Fd) return;
  try {
    NarrowString Name;
    WideToNarrow(Item.Name, Name);
    struct stat Info;
    Item.Size = ::fstatat(Raw->Fd->Get(), Name.c_str(), &Info, 0) == 0
                    ? static_cast<int64_t>(Info.st_size)
                    : 0;  // gone since the listing
  } catch (...) {
    // Left to CompleteItem.
  }
}

bool TPosixFolderScanner::PrepareSubfolder(const TListing& Parent, std::size_t SubIndex,
                                           const WideString& Path, TListing& Child) {
  (void)Path;
  try {
    const auto* Raw = static_cast<const TRawListing*>(Parent.State.get());
    if (!Raw || !Raw->Opened || !Raw->Fd || SubIndex >= Raw->Subfolders.size()) return false;
    const TChild& Sub = Raw->Subfolders[SubIndex];
    // A link is judged by what it leads to when the walk reaches it, never before.
    if (Sub.Kind != TChildKind::Plain) return false;
    if (!Child.State) Child.State = std::make_unique<TRawListing>();
    auto& Next = static_cast<TRawListing&>(*Child.State);
    Next.Name.assign(Raw->Names, Sub.NameOffset, Sub.NameLength);
    Next.Kind = TChildKind::Plain;
    Next.Parent = Raw->Fd;
    Next.RootDeviceKnown = Raw->RootDeviceKnown;
    Next.RootDevice = Raw->RootDevice;
    Next.Prepared = true;
    return true;
  } catch (...) {
    return false;
  }
}

void TPosixFolderScanner::ReadRaw(TRawListing& Raw, TFileItemList& Items, int32_t& Count,
                                  char* Buffer) const {
  const int Fd = Raw.Fd->Get();
  int32_t I = 0;
  for (;;) {
    const long Read = ::syscall(SYS_getdents64, Fd, Buffer, BufferSize);
    if (Read < 0) Raw.Error = ErrnoText(errno);  // an error midway: keep what was listed
    if (Read <= 0) break;
    for (long Pos = 0; Pos < Read;) {
      const char* Record = Buffer + Pos;
      unsigned short RecLen;
      std::memcpy(&RecLen, Record + RecLenOffset, sizeof RecLen);
      Pos += RecLen;
      const char* Name = Record + NameOffset;
      if (Name[0] == '.') {
        if (Name[1] == '\0') {
          uint64_t Inode;
          std::memcpy(&Inode, Record + InodeOffset, sizeof Inode);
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
        Item.Wanted = -1;
        TChildKind Kind = TChildKind::Plain;
        if (Type == DT_DIR) {
          SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT);
        } else if (Type == DT_LNK || Type == DT_UNKNOWN) {
          bool IsLink = false;
          if (!FillFromStat(Fd, Name, Type == DT_LNK, Item, IsLink)) continue;
          if (Item.IsDirectory && IsLink) {
            // A link in procfs leads into a process's folders (or the walk's own descriptors):
            // never entered. Asked once per listing, for its first link to a folder.
            if (Raw.OnProcFs < 0) {
              struct statfs Fs;
              Raw.OnProcFs = ::fstatfs(Fd, &Fs) == 0 && Fs.f_type == PROC_SUPER_MAGIC;
            }
            Kind = Raw.OnProcFs ? TChildKind::Skip : TChildKind::Link;
          }
        } else {
          SetFile(Item, 0, TFileItem::SizeUnknown, KindOfType(Type));  // size read for hits only
        }
        if (Item.IsDirectory) {
          // Nothing throws once the subfolder is pushed, so the subfolders match the folders
          // among the records.
          const TChild Sub{static_cast<uint32_t>(Raw.Names.size()),
                           static_cast<uint32_t>(NameLength), Kind};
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

bool TPosixFolderScanner::Admit(TLevel& Level, const TChild* Child, TRawListing& Raw) {
  if (!Raw.Error.empty()) FError = Raw.Error;
  Level.Fd = std::move(Raw.Fd);
  FCurrentFd = Level.Fd->Get();
  Level.SeenDot = Raw.SeenDot;
  Level.DotInode = Raw.DotInode;
  if (Raw.IdKnown) {
    Level.Id = Raw.Id;
    Level.IdKnown = true;
  }
  if (FOneFileSystem) {
    TFileId Id;
    if (!Child) {
      FRootDeviceKnown = LevelId(Level, Id);
      FRootDevice = Id.Device;
    } else if (FRootDeviceKnown && (!LevelId(Level, Id) || Id.Device != FRootDevice)) {
      return false;  // a mount point: not entered, silently
    }
  }
  // A link whose target a root reaches anyway, judged by the folder that was opened.
  if (Child && Child->Kind == TChildKind::Link && InsideRoots(Level.Fd->Get())) return false;
  if (IsOwnAncestor(Level)) {
    FError = LoopError;
    return false;
  }
  if (Level.ViaLink) {
    TFileId Id;
    if (!LevelId(Level, Id)) return false;
    // A root is walked as a root; a folder walked through another link once is enough.
    if (std::find(FRootIds.begin(), FRootIds.end(), Id) != FRootIds.end()) return false;
    if (!FWalked.insert(Id).second) return false;
  }
  AddChildren(Level, Raw);
  return true;
}

void TPosixFolderScanner::AddChildren(TLevel& Level, TRawListing& Raw) {
  Level.Names.swap(Raw.Names);
  Level.Children.swap(Raw.Subfolders);
  Raw.Subfolders.clear();
}

bool TPosixFolderScanner::FillFromStat(int Folder, const char* Name, bool KnownLink,
                                       TFileItem& Item, bool& IsLink) {
  IsLink = KnownLink;
  struct stat Info;
  if (!KnownLink) {
    if (::fstatat(Folder, Name, &Info, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone
    if (!S_ISLNK(Info.st_mode)) {
      if (S_ISDIR(Info.st_mode))
        SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT);
      else
        SetFile(Item, 0, static_cast<int64_t>(Info.st_size), KindOfMode(Info.st_mode));
      return true;
    }
    IsLink = true;
  }
  if (::fstatat(Folder, Name, &Info, 0) != 0) {
    SetFile(Item, FILE_ATTRIBUTE_REPARSE_POINT_BIT, 0, TEntryKind::Missing);  // no target
    return true;
  }
  if (!S_ISDIR(Info.st_mode)) {
    SetFile(Item, FILE_ATTRIBUTE_REPARSE_POINT_BIT, static_cast<int64_t>(Info.st_size),
            KindOfMode(Info.st_mode));
    return true;
  }
  SetFolder(Item, FILE_ATTRIBUTE_DIRECTORY_BIT | FILE_ATTRIBUTE_REPARSE_POINT_BIT);
  return true;
}

bool TPosixFolderScanner::InsideRoots(int Fd) const {
  if (FRootRealPaths.empty()) return false;
  std::string Real;
  // A target whose real path cannot be told is taken as outside: the loop guards still hold.
  if (!FolderRealPath(Fd, Real)) return false;
  for (const std::string& Root : FRootRealPaths) {
    if (Real.size() < Root.size() || Real.compare(0, Root.size(), Root) != 0) continue;
    if (Real.size() == Root.size() || Root.back() == '/' || Real[Root.size()] == '/') return true;
  }
  return false;
}

bool TPosixFolderScanner::OnOtherDevice(int Fd, TFileId& Id, bool& IdRead) const {
  if (!FRootDeviceKnown) return false;
  struct stat Info;
  IdRead = ::fstat(Fd, &Info) == 0;
  if (!IdRead) return false;  // Admit asks again, and leaves out what cannot be told
  Id = TFileId{Info.st_dev, Info.st_ino};
  return Info.st_dev != FRootDevice;
}

bool TPosixFolderScanner::IsOwnAncestor(TLevel& Level) {
  // Below a link, where the walk may come back anywhere, the identity is read and compared with
  // every ancestor's. Elsewhere only an ancestor whose inode equals the listing's "." inode is a
  // candidate, and a candidate is confirmed by identity: some file systems list one made-up
  // inode for every entry.
  TFileId Mine;
  const bool Exact = Level.ViaLink || !Level.SeenDot;
  if (Exact && !LevelId(Level, Mine)) return false;
  for (std::size_t L = 0; L + 1 < FDepth; ++L) {
    TLevel& Other = FLevels[L];
    if (!Exact && !(Other.SeenDot && Other.DotInode == Level.DotInode) &&
        !(Other.IdKnown && Other.Id.Inode == Level.DotInode))
      continue;
    TFileId Theirs;
    if (!Exact && !LevelId(Level, Mine)) return false;
    if (LevelId(Other, Theirs) && Mine == Theirs) return true;
  }
  return false;
}

bool TPosixFolderScanner::LevelId(TLevel& Level, TFileId& Id) {
  if (!Level.IdKnown) {
    struct stat Own;
    if (!Level.Fd || ::fstat(Level.Fd->Get(), &Own) != 0) return false;
    Level.Id = TFileId{Own.st_dev, Own.st_ino};
    Level.IdKnown = true;
  }
  Id = Level.Id;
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
