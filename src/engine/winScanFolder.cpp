#include "engine/winScanFolder.h"

#include <cwchar>
#include <string>
#include <string_view>

#include "platform/winScoped.h"

namespace {

constexpr std::size_t MaxNameLength = 260;
constexpr char LoopError[] = "File system loop detected";

// Opens the folder (or a link's target: links are followed) at a "\\?\" path to read its
// identity and final path.
HANDLE OpenFolder(const WideString& Path) {
  return ::CreateFileW(WinText(Path), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

void SetName(const WIN32_FIND_DATAW& Data, TFileItem& Item) {
  const std::size_t Length = ::wcsnlen(Data.cFileName, MaxNameLength);
  Item.Name.assign(reinterpret_cast<const char16_t*>(Data.cFileName), Length);
}

bool IsDotOrDotDot(const wchar_t* Name) {
  return Name[0] == L'.' && (Name[1] == L'\0' || (Name[1] == L'.' && Name[2] == L'\0'));
}

// A directory the walk treats as a link: a reparse point that stands for another folder. The
// listing gives the tag in dwReserved0; a tag of 0 (not told: wine's Unix links) counts as a
// link.
bool IsLinkFolder(const WIN32_FIND_DATAW& Data) {
  if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return false;
  return Data.dwReserved0 == 0 || IsReparseTagNameSurrogate(Data.dwReserved0);
}

bool StartsWith(const WideString& Text, std::u16string_view Start) {
  return Text.size() >= Start.size() && std::u16string_view(Text).substr(0, Start.size()) == Start;
}

// The extended call, which a system before Windows 7 or some redirectors refuse.
HANDLE FindFirst(const WideString& Pattern, WIN32_FIND_DATAW& Data) {
  HANDLE First = ::FindFirstFileExW(WinText(Pattern), FindExInfoBasic, &Data, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (First != INVALID_HANDLE_VALUE) return First;
  const DWORD Error = ::GetLastError();
  if (Error != ERROR_INVALID_PARAMETER && Error != ERROR_NOT_SUPPORTED &&
      Error != ERROR_INVALID_FUNCTION && Error != ERROR_INVALID_LEVEL)
    return First;
  return ::FindFirstFileW(WinText(Pattern), &Data);
}

// The final path of the object Handle refers to, "\\?\C:\..." or "\\?\UNC\...".
bool FinalPath(HANDLE Handle, WideString& Out) {
  DWORD Flags = FILE_NAME_NORMALIZED;
  if (Out.size() < MAX_PATH) Out.resize(MAX_PATH);
  for (int Attempt = 0; Attempt < 4; ++Attempt) {
    const DWORD Length =
        ::GetFinalPathNameByHandleW(Handle, reinterpret_cast<wchar_t*>(Out.data()),
                                    static_cast<DWORD>(Out.size()), Flags | VOLUME_NAME_DOS);
    if (Length == 0) {
      // Some file systems cannot normalize: the name as opened still names the same folder.
      if (Flags != FILE_NAME_NORMALIZED) return false;
      Flags = FILE_NAME_OPENED;
      continue;
    }
    if (Length < Out.size()) {
      Out.resize(Length);
      return true;
    }
    Out.resize(Length);  // too small: Length counts the terminating null
  }
  return false;
}

// True when Path is Root or lies below it, comparing whole components without regard to case.
bool PathWithin(const WideString& Path, const WideString& Root) {
  const std::size_t Length = Root.size();
  if (Length == 0 || Path.size() < Length) return false;
  if (::CompareStringOrdinal(WinText(Path), static_cast<int>(Length), WinText(Root),
                             static_cast<int>(Length), TRUE) != CSTR_EQUAL)
    return false;
  return Path.size() == Length || Root.back() == u'\\' || Path[Length] == u'\\';
}

// The system's message for Code, one line without the final period.
NarrowString SystemMessage(DWORD Code) {
  NarrowString Message;
  char* Text = nullptr;
  const DWORD Length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<char*>(&Text), 0, nullptr);
  if (Length > 0 && Text) {
    Message.assign(Text, Length);
    while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r' ||
                                Message.back() == ' ' || Message.back() == '.'))
      Message.pop_back();
  }
  if (Text) ::LocalFree(Text);
  if (Message.empty()) Message = "Error " + std::to_string(Code);
  return Message;
}

// Lists the folder whose "\\?\" path is Long (which ends with a separator: Long is left as
// it came) into Items from index 0, setting Count, and calls OnFolder(Data, Item, Index) for
// each subfolder after its record Items[Index] is filled (an exception drops the entry). Error: why
// the folder was not listed whole; left as it was otherwise.
template <class TOnFolder>
void ListLong(WideString& Long, TFileItemList& Items, int32_t& Count, NarrowString& Error,
              TOnFolder&& OnFolder) {
  Count = 0;
  Long.push_back(u'*');
  WIN32_FIND_DATAW Data;
  TFindHandle Find(FindFirst(Long, Data));
  const DWORD FirstError = Find.Valid() ? 0 : ::GetLastError();
  Long.pop_back();
  if (!Find.Valid()) {
    // No entry at all (a drive's empty root) is an empty folder; anything else tells why.
    if (FirstError != ERROR_FILE_NOT_FOUND) Error = SystemMessage(FirstError);
    return;
  }
  int32_t I = 0;
  do {
    if (IsDotOrDotDot(Data.cFileName)) continue;
    try {
      if (static_cast<std::size_t>(I) == Items.size()) Items.emplace_back();
      TFileItem& Item = Items[static_cast<std::size_t>(I)];
      FillFileItem(Data, Item);
      // The folder is recorded last, so that the subfolders match the folders among the records.
      if (Item.IsDirectory) OnFolder(Data, Item, I);
      ++I;
    } catch (...) {
      // This entry alone is dropped.
    }
  } while (::FindNextFileW(Find.Get(), &Data));
  const DWORD Error2 = ::GetLastError();
  if (Error2 != ERROR_NO_MORE_FILES) Error = SystemMessage(Error2);  // what was listed stays
  Count = I;
}

// Ends a "\\?\" folder path with one separator.
void EndWithSeparator(WideString& Long) {
  if (Long.empty() || Long.back() != u'\\') Long.push_back(u'\\');
}

// A listing read ahead: the path it lists and what it found of its subfolders.
class TWinListing final : public TListingState {
 public:
  // The folder's "\\?\" path as the walk forms it (ending with a separator), when Prepared; a
  // folder not prepared is listed by its text, and LongPath tells what that text named.
  WideString LongPath;
  bool Prepared = false;
  bool Listed = false;  // ReadAhead has run since the last preparation
  NarrowString Error;
  // The subfolders among the records, in their order.
  struct TSub {
    int32_t Item;  // its record
    bool IsLink;
  };
  std::vector<TSub> Subs;
};

TWinListing& StateOf(TListing& Listing) {
  if (!Listing.State) Listing.State = std::make_unique<TWinListing>();
  return static_cast<TWinListing&>(*Listing.State);
}

}  // namespace

void FillFileItem(const WIN32_FIND_DATAW& Data, TFileItem& Item) {
  Item.Attributes = Data.dwFileAttributes;
  SetName(Data, Item);
  Item.IsDirectory = (Item.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  Item.Kind = Item.IsDirectory ? TEntryKind::Folder : TEntryKind::File;
  Item.Wanted = -1;
  Item.Size = static_cast<int64_t>((static_cast<uint64_t>(Data.nFileSizeHigh) << 32) |
                                   static_cast<uint64_t>(Data.nFileSizeLow));
}

WideString LongPathForm(const WideString& Path) {
  if (StartsWith(Path, u"\\\\?\\")) return Path;
  WideString Full(MAX_PATH, u'\0');
  for (int Attempt = 0;; ++Attempt) {
    const DWORD Length = ::GetFullPathNameW(WinText(Path), static_cast<DWORD>(Full.size()),
                                            reinterpret_cast<wchar_t*>(Full.data()), nullptr);
    if (Length == 0 || Attempt == 4) return Path;
    if (Length < Full.size()) {
      Full.resize(Length);
      break;
    }
    Full.resize(Length);  // too small: Length counts the terminating null
  }
  if (StartsWith(Full, u"\\\\.\\")) return Full;
  if (StartsWith(Full, u"\\\\"))
    return ConcatWide({u"\\\\?\\UNC\\", std::u16string_view(Full).substr(2)});
  return ConcatWide({u"\\\\?\\", Full});
}

void TWinFolderScanner::BeginWalk(const std::vector<WideString>& Roots) {
  FRootFinalPaths.clear();
  FWalked.clear();
  FDepth = 0;
  FChildren.clear();
  FNames.clear();
  try {
    for (const WideString& Root : Roots) {
      FolderPrefix(Root, FScratch);
      TFileHandle Handle(OpenFolder(LongPathForm(FScratch)));
      if (Handle.Valid() && FinalPath(Handle.Get(), FFinal)) FRootFinalPaths.push_back(FFinal);
    }
  } catch (...) {
    // Out of memory: the roots not taken count as outside; the loop guards still hold.
  }
}

bool TWinFolderScanner::EnterFolder(const WideString& Path, TChild& Child) {
  const bool Root = FNextIsRoot;
  FNextIsRoot = false;
  // Nearest level first: Path is a later subfolder of the level on top, or of the nearest level
  // below it that has subfolders left (the walker may leave some out).
  for (std::size_t L = Root ? 0 : FDepth; L-- > 0;) {
    TLevel& Level = FLevels[L];
    if (Level.Next >= Level.ChildEnd) continue;
    const std::size_t Length = Level.ShownEnd;
    if (Path.size() <= Length || Path.compare(0, Length, FShown, 0, Length) != 0) continue;
    const std::u16string_view Name = std::u16string_view(Path).substr(Length);
    if (Name.find(PathDelimiter) != std::u16string_view::npos) continue;
    for (std::size_t I = Level.Next; I < Level.ChildEnd; ++I) {
      const TChild& Candidate = FChildren[I];
      if (Name != std::u16string_view(FNames).substr(Candidate.NameOffset, Candidate.NameLength))
        continue;
      Child = Candidate;
      Level.Next = I + 1;
      if (FDepth > L + 1) {
        // The levels above are done: their subfolders and names go.
        FChildren.resize(FLevels[L + 1].ChildBegin);
        FNames.resize(FLevels[L + 1].NamesBegin);
        FDepth = L + 1;
      }
      return true;
    }
  }
  // A new root, or a caller that does not follow the walk: start afresh. The link guard starts
  // anew for it.
  FDepth = 0;
  FChildren.clear();
  FNames.clear();
  FWalked.clear();
  FRootVolumeKnown = false;
  return false;
}

TWinFolderScanner::TLevel& TWinFolderScanner::PushLevel(const WideString& Path,
                                                        const TChild* Child) {
  if (Child) {
    const TLevel& Parent = FLevels[FDepth - 1];
    FShown.resize(Parent.ShownEnd);
    FShown.append(FNames, Child->NameOffset, Child->NameLength);
    FLong.resize(Parent.LongEnd);
    FLong.append(FNames, Child->NameOffset, Child->NameLength);
  } else {
    FShown.assign(Path);
    FolderPrefix(Path, FScratch);
    FLong = LongPathForm(FScratch);
  }
  if (FDepth == FLevels.size()) FLevels.emplace_back();
  TLevel& Level = FLevels[FDepth++];
  if (FShown.empty() || FShown.back() != PathDelimiter) FShown.push_back(PathDelimiter);
  Level.ShownEnd = FShown.size();
  Level.LongNameEnd = FLong.size();
  Level.ChildBegin = Level.ChildEnd = Level.Next = FChildren.size();
  Level.NamesBegin = FNames.size();
  Level.Guarded = false;
  Level.IdState = TIdState::Unread;
  Level.Id = TFileId{0, 0};
  Level.LongEnd = FLong.size() + (FLong.empty() || FLong.back() != u'\\' ? 1 : 0);
  return Level;
}

void TWinFolderScanner::ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) {
  Count = 0;
  FError.clear();
  try {
    if (TLevel* Level = BeginFolder(Path)) ListLevel(*Level, Items, Count);
  } catch (...) {
    // Out of memory for the walk's own state: what was listed stays.
  }
}

TWinFolderScanner::TLevel* TWinFolderScanner::BeginFolder(const WideString& Path) {
  TChild Child{};
  const bool IsChild = EnterFolder(Path, Child);
  TLevel& Level = PushLevel(Path, IsChild ? &Child : nullptr);
  if (!IsChild) NoteRoot(Level);
  if (IsChild && !Admit(Level, Child)) return nullptr;
  return &Level;
}

bool TWinFolderScanner::Admit(TLevel& Level, const TChild& Child) {
  const TLevel& Parent = FLevels[FDepth - 2];
  if (!Child.IsLink && !Parent.Guarded) return true;  // a plain folder outside any link
  // FLong names the folder: its identity and final path come from one handle on it.
  TFileHandle Handle(OpenFolder(FLong));
  BY_HANDLE_FILE_INFORMATION Info;
  if (!Handle.Valid() || !::GetFileInformationByHandle(Handle.Get(), &Info)) {
    SetError(::GetLastError());  // a missing target, say: no entries
    return false;
  }
  Level.Id = TFileId{Info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
  Level.IdState = TIdState::Known;
  // Another volume is reached through a reparse point only (a mounted volume is one), so the
  // folders checked here are the only ones that can lie on another volume.
  if (FOneFileSystem && FRootVolumeKnown && Info.dwVolumeSerialNumber != FRootVolume) return false;
  if (IsAncestor(Level.Id, FDepth - 1)) {
    FError = LoopError;
    return false;
  }
  // A target that a root reaches is walked there; one walked already is not walked again.
  if (Child.IsLink && TargetInsideRoots(Handle.Get())) return false;
  if (!FWalked.insert(Level.Id).second) return false;
  Level.Guarded = true;
  return true;
}

void TWinFolderScanner::ListLevel(TLevel& Level, TFileItemList& Items, int32_t& Count) {
  if (Level.LongEnd > FLong.size()) FLong.push_back(u'\\');
  ListLong(FLong, Items, Count, FError,
           [&](const WIN32_FIND_DATAW& Data, const TFileItem& Item, int32_t) {
             AddChild(Item, IsLinkFolder(Data));
           });
  Level.ChildEnd = FChildren.size();
}

void TWinFolderScanner::AddChild(const TFileItem& Item, bool IsLink) {
  const std::size_t Offset = FNames.size();
  FNames.append(Item.Name);
  FChildren.push_back(
      TChild{static_cast<uint32_t>(Offset), static_cast<uint32_t>(Item.Name.size()), IsLink});
}

void TWinFolderScanner::PrepareReadAhead(const WideString& Path, TListing& Listing) {
  try {
    TWinListing& State = StateOf(Listing);
    State.Prepared = false;
    // The folder's parent is on the walk: the walker requests the subfolders of the folder it is
    // on and of its ancestors. The parent's "\\?\" path plus the name, as PushLevel forms it.
    const std::size_t Slash = Path.rfind(PathDelimiter);
    if (Slash == WideString::npos) return;
    const std::size_t NameStart = Slash + 1;
    for (std::size_t L = FDepth; L-- > 0;) {
      const TLevel& Level = FLevels[L];
      if (Level.ShownEnd != NameStart || Path.compare(0, NameStart, FShown, 0, NameStart) != 0)
        continue;
      if (Level.LongEnd > FLong.size()) return;  // not listed: it has no subfolders
      State.LongPath.assign(FLong, 0, Level.LongEnd).append(Path, NameStart);
      EndWithSeparator(State.LongPath);
      State.Prepared = true;
      return;
    }
  } catch (...) {
    // Listed by its text, then.
  }
}

void TWinFolderScanner::ReadAhead(const WideString& Path, TListing& Listing) {
  Listing.Count = 0;
  try {
    TWinListing& State = StateOf(Listing);
    State.Error.clear();
    State.Subs.clear();
    if (!State.Prepared) {
      WideString Prefix;
      FolderPrefix(Path, Prefix);
      State.LongPath = LongPathForm(Prefix);
      EndWithSeparator(State.LongPath);
    }
    State.Prepared = false;
    State.Listed = true;
    ListLong(State.LongPath, Listing.Items, Listing.Count, State.Error,
             [&](const WIN32_FIND_DATAW& Data, const TFileItem&, int32_t Index) {
               State.Subs.push_back({Index, IsLinkFolder(Data)});
             });
  } catch (...) {
    // Out of memory: the walker lists the folder itself (TakeListing finds no state).
    Listing.State.reset();
    Listing.Count = 0;
  }
}

bool TWinFolderScanner::PrepareSubfolder(const TListing& Parent, std::size_t SubIndex,
                                         const WideString& Path, TListing& Child) {
  (void)Path;
  try {
    const auto* Listed = static_cast<const TWinListing*>(Parent.State.get());
    if (!Listed || !Listed->Listed || SubIndex >= Listed->Subs.size()) return false;
    // A link is judged by the walk when it reaches it, never before.
    const TWinListing::TSub& Sub = Listed->Subs[SubIndex];
    if (Sub.IsLink) return false;
    TWinListing& State = StateOf(Child);
    State.LongPath.assign(Listed->LongPath)
        .append(Parent.Items[static_cast<std::size_t>(Sub.Item)].Name);
    EndWithSeparator(State.LongPath);
    State.Prepared = true;
    return true;
  } catch (...) {
    return false;
  }
}

bool TWinFolderScanner::TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                                    int32_t& Count) {
  Count = 0;
  FError.clear();
  try {
    TLevel* Entered = BeginFolder(Path);
    if (!Entered) return false;
    TLevel& Level = *Entered;
    auto* State = static_cast<TWinListing*>(Listing.State.get());
    // The records serve only when listed from the very path the walk forms of the folder (a
    // folder listed by its text may have been another: "dup." names "dup" there).
    if (Level.LongEnd > FLong.size()) FLong.push_back(u'\\');
    const bool Same = State && State->Listed && State->LongPath.size() == Level.LongEnd &&
                      std::u16string_view(FLong).substr(0, Level.LongEnd) == State->LongPath;
    if (!Same) {
      ListLevel(Level, Items, Count);
      return false;
    }
    State->Listed = false;
    Items.swap(Listing.Items);
    Count = Listing.Count;
    Listing.Count = 0;
    FError = State->Error;
    for (const TWinListing::TSub& Sub : State->Subs)
      AddChild(Items[static_cast<std::size_t>(Sub.Item)], Sub.IsLink);
    Level.ChildEnd = FChildren.size();
    return true;
  } catch (...) {
    // Out of memory for the walk's own state: what was listed stays.
    return false;
  }
}

void TWinFolderScanner::NoteRoot(TLevel& Level) {
  if (!FOneFileSystem) return;
  TFileHandle Handle(OpenFolder(FLong));
  BY_HANDLE_FILE_INFORMATION Info;
  if (!Handle.Valid() || !::GetFileInformationByHandle(Handle.Get(), &Info)) return;
  FRootVolume = Info.dwVolumeSerialNumber;
  FRootVolumeKnown = true;
  Level.Id = TFileId{Info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
  Level.IdState = TIdState::Known;
}

bool TWinFolderScanner::IsAncestor(const TFileId& Id, std::size_t Depth) {
  for (std::size_t L = 0; L < Depth; ++L) {
    TLevel& Level = FLevels[L];
    if (Level.IdState == TIdState::Unread) {
      // A plain folder outside any link: read now, by its path (a prefix of the current one).
      Level.IdState = TIdState::Unreadable;
      FScratch.assign(FLong, 0, Level.LongNameEnd);
      TFileHandle Handle(OpenFolder(FScratch));
      BY_HANDLE_FILE_INFORMATION Info;
      if (Handle.Valid() && ::GetFileInformationByHandle(Handle.Get(), &Info)) {
        Level.Id = TFileId{Info.dwVolumeSerialNumber,
                           (static_cast<uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
        Level.IdState = TIdState::Known;
      }
    }
    if (Level.IdState == TIdState::Known && Level.Id == Id) return true;
  }
  return false;
}

bool TWinFolderScanner::TargetInsideRoots(HANDLE Target) {
  if (FRootFinalPaths.empty()) return false;
  // A target whose final path cannot be told is taken as outside: the loop guards still hold.
  if (!FinalPath(Target, FFinal)) return false;
  for (const WideString& Root : FRootFinalPaths)
    if (PathWithin(FFinal, Root)) return true;
  return false;
}

void TWinFolderScanner::SetError(DWORD Code) {
  FError = SystemMessage(Code);
}

std::unique_ptr<TFolderScanner> CreateFolderScanner() {
  return std::make_unique<TWinFolderScanner>();
}
