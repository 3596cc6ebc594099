// Windows-only cases of the lister and the search: the find data copied as listed, hidden
// entries, folders whose names lie outside the ANSI code page, names that end in a dot or a blank,
// paths past MAX_PATH, and directory links and junctions with the walk's loop guards.
//
// Links are made in three ways, each a parameter of the link tests: CreateSymbolicLinkW (Windows
// with the privilege or developer mode), a junction through FSCTL_SET_REPARSE_POINT, and, under
// wine, a Unix symbolic link made by /bin/ln, which wine lists as a reparse point. A way that makes
// no working link here skips its tests with the reason.
#include <windows.h>

#include <winioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/SearchThread.h"
#include "engine/TempTree.h"
#include "engine/winScanFolder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const wchar_t* W(const WideString& Text) {
  return reinterpret_cast<const wchar_t*>(Text.c_str());
}

WideString Long(const fs::path& Path) {
  return ConcatWide({u"\\\\?\\", Path.u16string()});
}

bool UnderWine() {
  static const bool Wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return Wine;
}

// Under wine: the Unix path of a Windows path (wine's own conversion); empty when not told.
std::string UnixPath(const fs::path& Path) {
  using TConvert = char*(CDECL*)(const wchar_t*);
  const auto Convert = reinterpret_cast<TConvert>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!Convert) return {};
  char* Text = Convert(Path.c_str());
  if (!Text) return {};
  std::string Result(Text);
  ::HeapFree(::GetProcessHeap(), 0, Text);
  return Result;
}

// Waits until Done answers true, for a step whose end cannot be waited on otherwise (wine starts
// a Unix program without a process handle); false when it never does.
bool WaitUntil(const std::function<bool()>& Done) {
  for (int Round = 0; Round < 6000; ++Round) {
    if (Done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return Done();
}

// Under wine: starts a Unix program (whose arguments hold no double quote) and waits until Done.
bool RunUnix(const std::vector<std::string>& Arguments, const std::function<bool()>& Done) {
  std::string Line;
  for (const std::string& Argument : Arguments)
    Line.append(Line.empty() ? "" : " ").append("\"").append(Argument).append("\"");
  std::wstring Command(Line.begin(), Line.end());  // Unix paths of our trees are ASCII
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!::CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &Startup, &Process))
    return false;
  if (Process.hThread) ::CloseHandle(Process.hThread);
  if (Process.hProcess) ::CloseHandle(Process.hProcess);
  return WaitUntil(Done);
}

bool Exists(const fs::path& Path) {
  return ::GetFileAttributesW(W(Long(Path))) != INVALID_FILE_ATTRIBUTES;
}

// Removes a tree without ever following a link in it (std::filesystem::remove_all follows wine's
// Unix links, and cannot reach "dup." or paths past MAX_PATH).
void RemoveTree(const fs::path& Root) {
  if (!Exists(Root)) return;
  if (UnderWine()) {
    const std::string Unix = UnixPath(Root);
    if (Unix.find("sf-tree-") != std::string::npos)
      RunUnix({"/bin/rm", "-rf", Unix}, [&] { return !Exists(Root); });
    return;
  }
  WIN32_FIND_DATAW Data;
  const WideString Folder = Long(Root);
  HANDLE Find = ::FindFirstFileW(W(ConcatWide({Folder, u"\\*"})), &Data);
  if (Find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring Name = Data.cFileName;
      if (Name == L"." || Name == L"..") continue;
      const fs::path Entry = Root / Name;
      const WideString Path = Long(Entry);
      ::SetFileAttributesW(W(Path), FILE_ATTRIBUTE_NORMAL);
      if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        ::DeleteFileW(W(Path));
      else if ((Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        ::RemoveDirectoryW(W(Path));  // the link itself
      else
        RemoveTree(Entry);
    } while (::FindNextFileW(Find, &Data));
    ::FindClose(Find);
  }
  ::RemoveDirectoryW(W(Folder));
}

// Makes a folder, or a file holding Content, by its exact name.
void MakeFolder(const fs::path& Path) {
  ASSERT_TRUE(::CreateDirectoryW(W(Long(Path)), nullptr)) << Path << " " << ::GetLastError();
}
void MakeFile(const fs::path& Path, const std::string& Content) {
  HANDLE File = ::CreateFileW(W(Long(Path)), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(File, INVALID_HANDLE_VALUE) << Path << " " << ::GetLastError();
  DWORD Written = 0;
  ::WriteFile(File, Content.data(), static_cast<DWORD>(Content.size()), &Written, nullptr);
  ::CloseHandle(File);
}

// ---------------------------------------------------------------------------------------------
// Directory links

enum class TLinkKind { Symbolic, Junction, Unix };

const char* KindName(TLinkKind Kind) {
  switch (Kind) {
    case TLinkKind::Symbolic:
      return "SymbolicLink";
    case TLinkKind::Junction:
      return "Junction";
    default:
      return "UnixLink";
  }
}

void PrintTo(TLinkKind Kind, std::ostream* Out) {
  *Out << KindName(Kind);
}

bool SameFolder(const fs::path& A, const fs::path& B) {
  BY_HANDLE_FILE_INFORMATION Info[2];
  const fs::path* Paths[2] = {&A, &B};
  for (int I = 0; I < 2; ++I) {
    HANDLE Handle = ::CreateFileW(W(Long(*Paths[I])), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return false;
    const BOOL Read = ::GetFileInformationByHandle(Handle, &Info[I]);
    ::CloseHandle(Handle);
    if (!Read) return false;
  }
  return Info[0].dwVolumeSerialNumber == Info[1].dwVolumeSerialNumber &&
         Info[0].nFileIndexHigh == Info[1].nFileIndexHigh &&
         Info[0].nFileIndexLow == Info[1].nFileIndexLow;
}

// True when Link is listed as a folder link and leads to Target.
bool IsWorkingLink(const fs::path& Link, const fs::path& Target) {
  const DWORD Attributes = ::GetFileAttributesW(W(Long(Link)));
  const DWORD Wanted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & Wanted) == Wanted &&
         SameFolder(Link, Target);
}

// The mount-point layout of a reparse buffer: tag, lengths, then the substitute name ("\??\"
// form) and the print name, each NUL-terminated.
struct TMountPointBuffer {
  DWORD ReparseTag;
  WORD ReparseDataLength;
  WORD Reserved;
  WORD SubstituteNameOffset;
  WORD SubstituteNameLength;
  WORD PrintNameOffset;
  WORD PrintNameLength;
  wchar_t PathBuffer[2048];
};

bool MakeJunction(const fs::path& Link, const fs::path& Target, DWORD& Error) {
  if (!::CreateDirectoryW(W(Long(Link)), nullptr)) {
    Error = ::GetLastError();
    return false;
  }
  const std::wstring Substitute = L"\\??\\" + Target.wstring();
  const std::wstring Print = Target.wstring();
  TMountPointBuffer Buffer{};
  const std::size_t Bytes = (Substitute.size() + Print.size() + 2) * sizeof(wchar_t);
  bool Made = false;
  if (Bytes <= sizeof Buffer.PathBuffer) {
    Buffer.ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
    Buffer.SubstituteNameLength = static_cast<WORD>(Substitute.size() * sizeof(wchar_t));
    Buffer.PrintNameOffset = static_cast<WORD>(Buffer.SubstituteNameLength + sizeof(wchar_t));
    Buffer.PrintNameLength = static_cast<WORD>(Print.size() * sizeof(wchar_t));
    std::memcpy(Buffer.PathBuffer, Substitute.c_str(), (Substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(Buffer.PathBuffer + Substitute.size() + 1, Print.c_str(),
                (Print.size() + 1) * sizeof(wchar_t));
    Buffer.ReparseDataLength = static_cast<WORD>(4 * sizeof(WORD) + Bytes);
    HANDLE Handle =
        ::CreateFileW(W(Long(Link)), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (Handle != INVALID_HANDLE_VALUE) {
      DWORD Returned = 0;
      Made = ::DeviceIoControl(Handle, FSCTL_SET_REPARSE_POINT, &Buffer,
                               static_cast<DWORD>(8 + Buffer.ReparseDataLength), nullptr, 0,
                               &Returned, nullptr);
      Error = Made ? 0 : ::GetLastError();
      ::CloseHandle(Handle);
    } else {
      Error = ::GetLastError();
    }
  }
  if (!Made) ::RemoveDirectoryW(W(Long(Link)));
  return Made;
}

// Makes Link, a folder link of Kind to the folder Target (absolute); false with a reason when
// no working link came of it (whatever the attempt made is removed again).
bool MakeLink(TLinkKind Kind, const fs::path& Link, const fs::path& Target, std::string& Why) {
  DWORD Error = 0;
  switch (Kind) {
    case TLinkKind::Symbolic:
      if (!::CreateSymbolicLinkW(
              W(Long(Link)), Target.c_str(),
              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        Why = "CreateSymbolicLinkW failed with error " + std::to_string(::GetLastError());
        return false;
      }
      if (IsWorkingLink(Link, Target)) return true;
      Why = "CreateSymbolicLinkW answered success but no link is there";
      ::RemoveDirectoryW(W(Long(Link)));
      return false;
    case TLinkKind::Junction:
      if (MakeJunction(Link, Target, Error) && IsWorkingLink(Link, Target)) return true;
      Why = "FSCTL_SET_REPARSE_POINT made no junction (error " + std::to_string(Error) + ")";
      return false;
    default: {
      const std::string UnixTarget = UnixPath(Target);
      const std::string UnixParent = UnixPath(Link.parent_path());
      if (UnixTarget.empty() || UnixParent.empty()) {
        Why = "Unix links are made under wine only";
        return false;
      }
      const std::string UnixLink = UnixParent + "/" + Link.filename().string();
      if (RunUnix({"/bin/ln", "-s", UnixTarget, UnixLink}, [&] { return Exists(Link); }) &&
          IsWorkingLink(Link, Target))
        return true;
      Why = "/bin/ln -s made no link that wine shows as a folder link";
      return false;
    }
  }
}

// Whether links of Kind can be made here, tried once in a scratch tree: empty, or why not.
const std::string& LinkKindUnavailable(TLinkKind Kind) {
  static std::string Why[3];
  static bool Tried[3] = {};
  const int I = static_cast<int>(Kind);
  if (!Tried[I]) {
    Tried[I] = true;
    TempTree Scratch({"target/"});
    if (!MakeLink(Kind, Scratch.Path("link"), Scratch.Path("target"), Why[I]) && Why[I].empty())
      Why[I] = "no link was made";
    RemoveTree(Scratch.Root());
  }
  return Why[I];
}

// The trees of one case: T (a root), O (outside every root) and S (another root, when named).
// Paths in a case are written "T:a/b"; "T:" is T itself. Removed without following links, before
// TempTree's own removal, which would follow them.
struct TTrees {
  TempTree T, O, S;
  ~TTrees() {
    for (const TempTree* Tree : {&T, &O, &S})
      RemoveTree(Tree->Root());
  }
  TempTree& Tree(std::string_view Spec) { return Spec[0] == 'O' ? O : Spec[0] == 'S' ? S : T; }
  const TempTree& Tree(std::string_view Spec) const {
    return Spec[0] == 'O' ? O : Spec[0] == 'S' ? S : T;
  }
  fs::path Path(std::string_view Spec) const { return Tree(Spec).Path(Spec.substr(2)); }
  WideString Wide(std::string_view Spec) const { return Tree(Spec).Wide(Spec.substr(2)); }
  NarrowString Narrow(std::string_view Spec) const { return Tree(Spec).Narrow(Spec.substr(2)); }
};

std::vector<std::string_view> Split(std::string_view Text, char Separator) {
  std::vector<std::string_view> Parts;
  for (std::size_t Start = 0;;) {
    const std::size_t End = Text.find(Separator, Start);
    Parts.push_back(Text.substr(Start, End - Start));
    if (End == std::string_view::npos) return Parts;
    Start = End + 1;
  }
}

struct TLinkCase {
  const char* Title;
  std::vector<const char*> Files;                          // each holds its own path
  std::vector<std::pair<const char*, const char*>> Links;  // link, target
  std::vector<const char*> Roots;
  // Every hit, once per line; "A|B": either A or B (which of two links to one target is walked
  // first depends on the listing order).
  std::vector<const char*> Hits;
  std::vector<const char*> Loops;  // the folders reported with "File system loop detected"
};

const TLinkCase LinkCases[] = {
    {"a link to .. is a loop",
     {"T:hit", "T:a/b/hit"},
     {{"T:a/b/up", "T:a"}},
     {"T:"},
     {"T:hit", "T:a/b/hit", "T:a/b/up"},
     {"T:a/b/up"}},
    {"a link to the folder itself is a loop",
     {"T:a/hit"},
     {{"T:a/self", "T:a"}},
     {"T:"},
     {"T:a/hit", "T:a/self"},
     {"T:a/self"}},
    {"a link to the root is a loop",
     {"T:hit", "T:a/hit"},
     {{"T:a/top", "T:"}},
     {"T:"},
     {"T:hit", "T:a/hit", "T:a/top"},
     {"T:a/top"}},
    {"links into a root are not walked, silently",
     {"T:hit", "T:b/hit", "S:s/hit"},
     {{"T:a/sibling", "T:b"}, {"T:a/second", "S:s"}},
     {"T:", "S:"},
     {"T:hit", "T:b/hit", "T:a/sibling", "T:a/second", "S:s/hit"},
     {}},
    {"a link out of the roots is walked",
     {"O:o/hit", "O:o/deeper/hit"},
     {{"T:a/out", "O:o"}},
     {"T:"},
     {"T:a/out", "T:a/out/hit", "T:a/out/deeper/hit"},
     {}},
    {"two links to one target outside walk it once",
     {"O:o/hit"},
     {{"T:l1", "O:o"}, {"T:sub/l2", "O:o"}},
     {"T:"},
     {"T:l1", "T:sub/l2", "T:l1/hit|T:sub/l2/hit"},
     {}},
    {"links to overlapping targets walk the inner one once",
     {"O:o/p/hit", "O:o/hit2"},
     {{"T:l1", "O:o"}, {"T:l2", "O:o/p"}},
     {"T:"},
     {"T:l1", "T:l2", "T:l1/hit2", "T:l1/p/hit|T:l2/hit"},
     {}},
    {"the guard starts anew for each mention of a root",
     {"O:o/hit"},
     {{"T:l1", "O:o"}, {"T:sub/l2", "O:o"}},
     {"T:", "T:"},
     {"T:l1", "T:sub/l2", "T:l1/hit|T:sub/l2/hit", "T:l1", "T:sub/l2", "T:l1/hit|T:sub/l2/hit"},
     {}},
    {"a loop between two folders outside ends",
     {"O:a/hit", "O:b/hit"},
     {{"O:a/toB", "O:b"}, {"O:b/toA", "O:a"}, {"T:out", "O:a"}},
     {"T:"},
     {"T:out", "T:out/hit", "T:out/toB", "T:out/toB/hit", "T:out/toB/toA"},
     {"T:out/toB/toA"}},
    {"a root reached again below a link is a loop",
     {"T:root/hit"},
     {{"T:root/x", "T:"}},
     {"T:root"},
     {"T:root/hit", "T:root/x"},
     {"T:root/x/root"}},
    {"a root that is a link keeps its text, and its target counts as the root",
     {"T:a/hit", "T:a/sub/hit"},
     {{"T:ra", "T:a"}, {"T:a/again", "T:a/sub"}},
     {"T:ra"},
     {"T:ra/hit", "T:ra/sub/hit", "T:ra/again"},
     {}},
};

struct TWalkResult {
  std::vector<WideString> Hits;  // in the order found
  std::vector<std::pair<NarrowString, NarrowString>> Errors;
};

// A search with Threads listing threads (0: the default), to its end; with OneFileSystem, on the
// roots' volumes only.
TWalkResult Walk(const TStringList& Names, const TStringList& Roots, int Threads,
                 bool OneFileSystem = false) {
  TSearchThread Search;
  Search.KeepListErrors(true);
  Search.SetListingThreads(Threads);
  TWalkFilter Filter;
  Filter.OneFileSystem = OneFileSystem;
  Search.SetWalkFilter(std::move(Filter));
  TWalkResult Result;
  if (!Search.Start(Names, Roots)) {
    ADD_FAILURE() << "the search did not start";
    return Result;
  }
  while (Search.IsRunning())
    std::this_thread::sleep_for(1ms);
  for (int32_t I = 0; I < Search.FoundCount(); ++I)
    Result.Hits.push_back(Search.GetFound(I)->FullPath);
  for (int32_t I = 0; I < Search.ListErrorCount(); ++I) {
    WideString Path;
    NarrowString Reason;
    EXPECT_TRUE(Search.GetListError(I, Path, Reason));
    Result.Errors.emplace_back(WideToNarrow(Path), Reason);
  }
  return Result;
}

class WinLinks : public ::testing::TestWithParam<TLinkKind> {};

TEST_P(WinLinks, EveryEntryOnceAndEveryLoopEnds) {
  const std::string& Unavailable = LinkKindUnavailable(GetParam());
  if (!Unavailable.empty()) GTEST_SKIP() << KindName(GetParam()) << ": " << Unavailable;
  for (const TLinkCase& Case : LinkCases) {
    SCOPED_TRACE(Case.Title);
    TTrees Trees;
    std::set<NarrowString> Names;
    for (const char* File : Case.Files) {
      Trees.Tree(File).Add(std::string_view(File).substr(2));
      Names.insert(Trees.Path(File).filename().string());
    }
    for (const auto& [Link, Target] : Case.Links) {
      fs::create_directories(Trees.Path(Link).parent_path());
      fs::create_directories(Trees.Path(Target));
      std::string Why;
      ASSERT_TRUE(MakeLink(GetParam(), Trees.Path(Link), Trees.Path(Target), Why))
          << Link << ": " << Why;
      Names.insert(Trees.Path(Link).filename().string());
    }
    TStringList Roots;
    for (const char* Root : Case.Roots)
      Roots.push_back(Trees.Narrow(Root));

    // The walk with listing threads is the walk of one thread: the same hits in the same order,
    // the same errors. Every tree lies on one volume, which one file system keeps to.
    const TWalkResult One = Walk(TStringList(Names.begin(), Names.end()), Roots, 1);
    for (const int Threads : {0, 4}) {
      const TWalkResult Many = Walk(TStringList(Names.begin(), Names.end()), Roots, Threads);
      EXPECT_EQ(Many.Hits, One.Hits) << Threads << " threads";
      EXPECT_EQ(Many.Errors, One.Errors) << Threads << " threads";
    }
    const TWalkResult OneVolume = Walk(TStringList(Names.begin(), Names.end()), Roots, 4, true);
    EXPECT_EQ(OneVolume.Hits, One.Hits) << "one file system";

    std::multiset<WideString> Found(One.Hits.begin(), One.Hits.end());
    for (const char* Hit : Case.Hits) {
      bool Matched = false;
      for (std::string_view Choice : Split(Hit, '|')) {
        auto It = Found.find(Trees.Wide(Choice));
        if (It == Found.end()) continue;
        Found.erase(It);
        Matched = true;
        break;
      }
      EXPECT_TRUE(Matched) << "not found: " << Hit;
    }
    for (const WideString& Extra : Found)
      ADD_FAILURE() << "found as well: " << WideToNarrow(Extra);

    std::multiset<std::pair<NarrowString, NarrowString>> Errors(One.Errors.begin(),
                                                                One.Errors.end()),
        Expected;
    for (const char* Loop : Case.Loops)
      Expected.emplace(Trees.Narrow(Loop), "File system loop detected");
    EXPECT_EQ(Errors, Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WinLinks,
                         ::testing::Values(TLinkKind::Symbolic, TLinkKind::Junction,
                                           TLinkKind::Unix),
                         [](const ::testing::TestParamInfo<TLinkKind>& Info) {
                           return std::string(KindName(Info.param));
                         });

// ---------------------------------------------------------------------------------------------
// The listing

TEST(WinLister, FillFileItemCopiesTheFindData) {
  WIN32_FIND_DATAW Data{};
  Data.dwFileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  Data.nFileSizeHigh = 1;
  Data.nFileSizeLow = 0x80000003u;
  std::wcscpy(Data.cFileName, L"Big.BIN");
  TFileItem Item;
  FillFileItem(Data, Item);
  EXPECT_EQ(Item.Name, u"Big.BIN");
  EXPECT_EQ(Item.Attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(Item.IsDirectory);
  EXPECT_EQ(Item.Kind, TEntryKind::File);
  EXPECT_EQ(Item.Size, 0x180000003LL);

  Data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  Data.nFileSizeHigh = 0;
  Data.nFileSizeLow = 0;
  for (wchar_t& C : Data.cFileName)
    C = L'n';  // no terminating null: 260 characters at most
  FillFileItem(Data, Item);
  EXPECT_EQ(Item.Name.size(), 260u);
  EXPECT_TRUE(Item.IsDirectory);
  EXPECT_EQ(Item.Kind, TEntryKind::Folder);
  EXPECT_EQ(Item.Size, 0);
}

TEST(WinLister, HiddenEntriesAreListedWithTheirAttributes) {
  TempTree Tree({"secret.txt"});
  ASSERT_TRUE(::SetFileAttributesW(Tree.Path("secret.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  TWinFolderScanner Lister;
  TFileItemList Items;
  int32_t Count = 0;
  Lister.ListFolder(Tree.Wide(), Items, Count);
  ASSERT_EQ(Count, 1);
  EXPECT_EQ(Items[0].Name, u"secret.txt");
  EXPECT_NE(Items[0].Attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WinLister, AFolderThatCannotBeListedTellsWhy) {
  TempTree Tree({"file.txt", "dir/a.txt", "empty/"});
  struct Case {
    const char* Relative;
    int32_t Count;
    bool Error;
  };
  const Case Cases[] = {
      {"dir", 1, false}, {"empty", 0, false}, {"missing", 0, true}, {"file.txt", 0, true}};
  TWinFolderScanner Lister;
  TFileItemList Items;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Relative);
    int32_t Count = -1;
    Lister.ListFolder(Tree.Wide(C.Relative), Items, Count);
    EXPECT_EQ(Count, C.Count);
    EXPECT_EQ(Lister.ListError().empty(), !C.Error) << Lister.ListError();
  }
}

TEST(WinLister, LongPathForm) {
  const struct {
    const char16_t* Path;
    const char16_t* Long;
  } Cases[] = {
      {u"C:\\a\\b", u"\\\\?\\C:\\a\\b"},
      {u"C:/a/b/", u"\\\\?\\C:\\a\\b\\"},
      {u"C:\\a\\..\\b\\.\\c", u"\\\\?\\C:\\b\\c"},
      {u"C:\\", u"\\\\?\\C:\\"},
      {u"\\\\server\\share\\dir\\", u"\\\\?\\UNC\\server\\share\\dir\\"},
      {u"\\\\?\\C:\\kept.\\as is ", u"\\\\?\\C:\\kept.\\as is "},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(LongPathForm(C.Path), C.Long) << WideToNarrow(C.Path);
}

// Listing ahead, as the walker drives it: a root read by its text, a subfolder prepared from its
// parent on the walk, one prepared from the listing that found it, and one read by its text. The
// records are taken only when they were listed from the path the walk forms: "dup." read by its
// text names "dup", so the lister lists "dup." itself. Each file holds its folder's name, so its
// size tells which folder was listed.
TEST(WinLister, ReadAheadTakesOnlyTheFolderTheWalkNames) {
  TempTree Tree;
  struct TRemove {
    const TempTree& Tree;
    ~TRemove() { RemoveTree(Tree.Root()); }
  } Remove{Tree};
  for (const char* Folder : {"dup.", "dup", "dup./inner", "x "}) {
    MakeFolder(Tree.Path(Folder));
    MakeFile(Tree.Path(std::string(Folder) + "/f"), Folder);
  }
  const auto SizeOf = [](const TFileItemList& Items, int32_t Count, std::u16string_view Name) {
    for (int32_t I = 0; I < Count; ++I)
      if (Items[static_cast<std::size_t>(I)].Name == Name)
        return Items[static_cast<std::size_t>(I)].Size;
    return int64_t{-1};
  };
  TWinFolderScanner Lister;
  ASSERT_TRUE(Lister.CanReadAhead());
  const WideString Root = Tree.Wide();
  Lister.BeginWalk({Root});
  TFileItemList Items;
  int32_t Count = 0;

  TListing RootListing;
  Lister.ReadAhead(Root, RootListing);
  ASSERT_TRUE(Lister.TakeListing(Root, RootListing, Items, Count));
  ASSERT_EQ(Count, 3);  // "dup.", "dup", "x " in the listing's order

  // The walk goes on in the listing's order: "dup." read by its text, the others prepared from
  // their parent on the walk.
  std::vector<WideString> Order;
  for (int32_t I = 0; I < Count; ++I)
    Order.push_back(Items[static_cast<std::size_t>(I)].Name);
  for (const WideString& Name : Order) {
    SCOPED_TRACE(WideToNarrow(Name));
    const WideString Path = ConcatWide({Root, u"\\", Name});
    TListing Listing;
    const bool ByText = Name == u"dup.";
    if (!ByText) Lister.PrepareReadAhead(Path, Listing);
    Lister.ReadAhead(Path, Listing);
    EXPECT_EQ(Lister.TakeListing(Path, Listing, Items, Count), !ByText);
    EXPECT_EQ(SizeOf(Items, Count, u"f"), static_cast<int64_t>(WideToNarrow(Name).size()));
  }

  // A listing thread prepares the subfolders it finds from its own listing: "dup." and, below
  // it, "inner" are read as themselves.
  TListing Parent, Child, Grandchild;
  Lister.ReadAhead(Root, Parent);
  std::size_t Sub = 0;
  for (int32_t I = 0; I < Parent.Count && Parent.Items[static_cast<std::size_t>(I)].Name != u"dup.";
       ++I)
    Sub += Parent.Items[static_cast<std::size_t>(I)].IsDirectory ? 1 : 0;
  const WideString Dup = ConcatWide({Root, u"\\dup."});
  ASSERT_TRUE(Lister.PrepareSubfolder(Parent, Sub, Dup, Child));
  Lister.ReadAhead(Dup, Child);
  EXPECT_EQ(SizeOf(Child.Items, Child.Count, u"f"), 4);
  ASSERT_TRUE(Lister.PrepareSubfolder(Child, 0, ConcatWide({Dup, u"\\inner"}), Grandchild));
  Lister.ReadAhead(ConcatWide({Dup, u"\\inner"}), Grandchild);
  EXPECT_EQ(SizeOf(Grandchild.Items, Grandchild.Count, u"f"), 10);
}

// ---------------------------------------------------------------------------------------------
// The search

std::vector<TFileFound> SearchTree(const TStringList& Names, const TStringList& Folders,
                                   int Threads = 1) {
  TSearchThread Search;
  Search.SetListingThreads(Threads);
  EXPECT_TRUE(Search.Start(Names, Folders));
  while (Search.IsRunning())
    std::this_thread::sleep_for(1ms);
  std::vector<TFileFound> Result;
  for (int32_t I = 0; I < Search.FoundCount(); ++I)
    Result.push_back(*Search.GetFound(I));
  return Result;
}

std::vector<std::pair<WideString, int64_t>> PathsAndSizes(const std::vector<TFileFound>& Found) {
  std::vector<std::pair<WideString, int64_t>> Result;
  for (const TFileFound& Hit : Found)
    Result.emplace_back(Hit.FullPath, Hit.Size);
  return Result;
}

// Listing threads read a tree of a few hundred folders ahead of the walk: folders named outside
// the code page, "dup." beside "dup", a link out of the root (walked) and one back into it (not
// walked); the hits, their sizes and their order are those of the one-thread walk.
TEST(WinSearch, ListingThreadsKeepTheWalkOrder) {
  TempTree Tree, Outside;
  struct TRemove {
    const TempTree& Tree;
    ~TRemove() { RemoveTree(Tree.Root()); }
  } Remove{Tree}, RemoveOutside{Outside};
  const char* const Level[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC", "dup.", "dup", "\xCE\xA9mega", "x ", "plain"};
  std::vector<std::string> Folders;
  for (const char* A : Level) {
    Folders.push_back(A);
    for (const char* B : Level) {
      Folders.push_back(std::string(A) + "/" + B);
      for (const char* C : Level)
        Folders.push_back(std::string(A) + "/" + B + "/" + C);
    }
  }
  for (const std::string& Folder : Folders) {
    MakeFolder(Tree.Path(Folder));
    MakeFile(Tree.Path(Folder + "/hit"), Folder);
    MakeFile(Tree.Path(Folder + "/second.txt"), Folder + "!");
  }
  MakeFile(Outside.Path("hit"), "outside");
  // Links of the first kind that works here (a junction on Windows, a Unix link under wine).
  bool Linked = false;
  for (const TLinkKind Kind : {TLinkKind::Junction, TLinkKind::Symbolic, TLinkKind::Unix}) {
    if (!LinkKindUnavailable(Kind).empty()) continue;
    std::string Why;
    ASSERT_TRUE(MakeLink(Kind, Tree.Path("plain/out"), Outside.Root(), Why)) << Why;
    ASSERT_TRUE(MakeLink(Kind, Tree.Path("plain/back"), Tree.Path("dup"), Why)) << Why;
    Linked = true;
    break;
  }
  if (!Linked) std::cout << "no kind of link works here: the tree has none\n";

  const TStringList Names = {"hit", "second.txt"};
  const auto One = PathsAndSizes(SearchTree(Names, {Tree.Narrow()}, 1));
  ASSERT_EQ(One.size(), 2 * Folders.size() + (Linked ? 1 : 0));
  for (const int Threads : {0, 2, 8})
    EXPECT_EQ(PathsAndSizes(SearchTree(Names, {Tree.Narrow()}, Threads)), One)
        << Threads << " threads";
}

TEST(WinSearch, FoldersOutsideTheCodePageAreWalked) {
  TempTree Tree({"\xCE\xB1\xCE\xB2/hit.txt", "\xE6\x96\x87/"});  // αβ\hit.txt and 文
  auto Found = SearchTree({"hit.txt"}, {Tree.Narrow()});
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].FullPath, Tree.Wide("\xCE\xB1\xCE\xB2/hit.txt"));
  EXPECT_EQ(Found[0].Folder(), Tree.Wide("\xCE\xB1\xCE\xB2"));
}

// "dup." and "x " are other folders than "dup" and "x", which a path without the "\\?\" prefix
// would name; each file holds its own path, so each hit's size tells which file was listed.
TEST(WinSearch, NamesEndingInADotOrABlankAndPathsPastMaxPathAreTheirOwn) {
  TempTree Tree;
  struct TRemove {
    const TempTree& Tree;
    ~TRemove() { RemoveTree(Tree.Root()); }
  } Remove{Tree};
  std::vector<std::string> Folders = {"dup.", "dup", "x ", "x"};
  std::string Deep;
  for (int I = 0; I < 6; ++I)
    Folders.push_back(
        Deep.append(Deep.empty() ? "" : "/").append(std::string(50, static_cast<char>('a' + I))));
  std::multiset<std::pair<WideString, int64_t>> Expected;
  for (const std::string& Folder : Folders) {
    MakeFolder(Tree.Path(Folder));
    const std::string File = Folder + "/hit";
    MakeFile(Tree.Path(File), File);
    Expected.emplace(Tree.Wide(File), static_cast<int64_t>(File.size()));
  }
  auto Found = SearchTree({"hit"}, {Tree.Narrow()});
  std::multiset<std::pair<WideString, int64_t>> Hits;
  for (const TFileFound& Hit : Found) {
    Hits.emplace(Hit.FullPath, Hit.Size);
    EXPECT_EQ(ConcatWide({Hit.Folder(), u"\\hit"}), Hit.FullPath);
  }
  EXPECT_EQ(Hits, Expected);
  EXPECT_GT(Tree.Wide(Deep + "/hit").size(), static_cast<std::size_t>(MAX_PATH));
}

}  // namespace
