// SearchFiles.exe end to end under wine on a virtual display, driven from another process as a
// user would drive it: the window appears with its caption, a folder is chosen in the real
// folder browser, names are typed, Search fills the list and the status line says how many
// were found; closing the window ends the program. Every wait is bounded.
//
//   searchfiles_e2e_tests.exe PATH-OF-SearchFiles.exe   (a Unix path is taken as drive Z:)
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/winTestHelpers.h"

namespace {

std::wstring ProgramPath;

bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > End) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::wstring TextOf(HWND Window) {
  wchar_t Text[512] = {};
  DWORD_PTR Length = 0;
  SendMessageTimeoutW(Window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(Text), SMTO_ABORTIFHUNG,
                      2000, &Length);
  return Text;
}

std::wstring ClassOf(HWND Window) {
  wchar_t Name[64] = {};
  GetClassNameW(Window, Name, 64);
  return Name;
}

struct TChild {
  HWND Window;
  std::wstring Class, Text;
};

std::vector<TChild> ChildrenOf(HWND Parent) {
  std::vector<TChild> Children;
  EnumChildWindows(
      Parent,
      [](HWND Window, LPARAM Out) -> BOOL {
        reinterpret_cast<std::vector<TChild>*>(Out)->push_back(
            {Window, ClassOf(Window), TextOf(Window)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Children));
  return Children;
}

HWND Find(const std::vector<TChild>& Children, const wchar_t* Class, const wchar_t* Text) {
  for (const TChild& C : Children)
    if (_wcsicmp(C.Class.c_str(), Class) == 0 && (!Text || C.Text == Text)) return C.Window;
  return nullptr;
}

// A window of the process, other than the main one: the folder browser.
HWND DialogOf(DWORD Process, HWND Main) {
  struct TSearch {
    DWORD Process;
    HWND Main, Found;
  } Search{Process, Main, nullptr};
  EnumWindows(
      [](HWND Window, LPARAM Data) -> BOOL {
        auto& S = *reinterpret_cast<TSearch*>(Data);
        DWORD Owner = 0;
        GetWindowThreadProcessId(Window, &Owner);
        if (Owner == S.Process && Window != S.Main && IsWindowVisible(Window) &&
            ClassOf(Window) == L"#32770") {
          S.Found = Window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Search));
  return Search.Found;
}

// Memory in the program's address space, for messages that carry pointers.
class TRemote {
 public:
  TRemote(HANDLE Process, std::size_t Size)
      : FProcess(Process),
        FAddress(VirtualAllocEx(Process, nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
  }
  ~TRemote() {
    if (FAddress) VirtualFreeEx(FProcess, FAddress, 0, MEM_RELEASE);
  }
  void* Address() const { return FAddress; }
  bool Write(std::size_t Offset, const void* Data, std::size_t Size) {
    return WriteProcessMemory(FProcess, static_cast<char*>(FAddress) + Offset, Data, Size, nullptr);
  }
  bool Read(std::size_t Offset, void* Data, std::size_t Size) {
    return ReadProcessMemory(FProcess, static_cast<char*>(FAddress) + Offset, Data, Size, nullptr);
  }

 private:
  HANDLE FProcess;
  void* FAddress;
};

std::wstring CellOf(HANDLE Process, HWND List, int Row, int Column) {
  TRemote Remote(Process, sizeof(LVITEMW) + 512 * sizeof(wchar_t));
  LVITEMW Item{};
  Item.iSubItem = Column;
  Item.cchTextMax = 512;
  Item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(Remote.Address()) + sizeof Item);
  const wchar_t Empty = 0;
  Remote.Write(0, &Item, sizeof Item);
  Remote.Write(sizeof Item, &Empty, sizeof Empty);
  DWORD_PTR Result = 0;
  SendMessageTimeoutW(List, LVM_GETITEMTEXTW, static_cast<WPARAM>(Row),
                      reinterpret_cast<LPARAM>(Remote.Address()), SMTO_ABORTIFHUNG, 2000, &Result);
  wchar_t Text[512] = {};
  Remote.Read(sizeof Item, Text, sizeof Text - sizeof(wchar_t));
  return Text;
}

// The text of the folder tree's selected item.
std::wstring SelectedTreeText(HANDLE Process, HWND Tree) {
  DWORD_PTR Item = 0;
  SendMessageTimeoutW(Tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 2000, &Item);
  if (!Item) return L"";
  TRemote Remote(Process, sizeof(TVITEMW) + 512 * sizeof(wchar_t));
  TVITEMW Query{};
  Query.mask = TVIF_TEXT;
  Query.hItem = reinterpret_cast<HTREEITEM>(Item);
  Query.cchTextMax = 512;
  Query.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(Remote.Address()) + sizeof Query);
  Remote.Write(0, &Query, sizeof Query);
  DWORD_PTR Result = 0;
  SendMessageTimeoutW(Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(Remote.Address()),
                      SMTO_ABORTIFHUNG, 2000, &Result);
  wchar_t Text[512] = {};
  Remote.Read(sizeof Query, Text, sizeof Text - sizeof(wchar_t));
  return Text;
}

class TProgram {
 public:
  bool Start() {
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    std::wstring CommandLine = L"\"" + ProgramPath + L"\"";
    return CreateProcessW(ProgramPath.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0,
                          nullptr, nullptr, &Startup, &FInfo);
  }
  ~TProgram() {
    if (!FInfo.hProcess) return;
    if (WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(FInfo.hProcess, 9);
    CloseHandle(FInfo.hThread);
    CloseHandle(FInfo.hProcess);
  }
  HANDLE Process() const { return FInfo.hProcess; }
  DWORD Id() const { return FInfo.dwProcessId; }

 private:
  PROCESS_INFORMATION FInfo{};
};

TEST(SearchFilesExe, SearchesAFolderChosenInTheBrowserAndShowsTheHits) {
  ASSERT_FALSE(ProgramPath.empty()) << "give the path of SearchFiles.exe";
  // The fixture: three hits in two levels, and entries that do not match.
  const std::filesystem::path Root =
      std::filesystem::temp_directory_path() / ("sf-e2e-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(Root);
  for (const char* File : {"docs/readme.txt", "docs/deeper/README.TXT", "src/license",
                           "src/readme.md", "license.txt"}) {
    const std::filesystem::path Path = Root / File;
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path) << File;
  }

  TProgram Program;
  ASSERT_TRUE(Program.Start()) << GetLastError();
  HWND Main = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        Main = FindWindowW(L"CorvantisForm", L"Corvantis Multi-file Search");
        return Main && IsWindowVisible(Main);
      },
      30000))
      << "the window with its caption did not appear";

  const std::vector<TChild> Children = ChildrenOf(Main);
  HWND Memo = Find(Children, L"Edit", nullptr);
  HWND Add = Find(Children, L"Button", L"Add");
  HWND Search = Find(Children, L"Button", L"Search");
  HWND Folders = Find(Children, L"ListBox", nullptr);
  HWND List = Find(Children, L"SysListView32", nullptr);
  HWND Status = Find(Children, L"Static", L"Search Results");
  ASSERT_TRUE(Memo && Add && Search && Folders && List && Status);
  EXPECT_TRUE(Find(Children, L"msctls_progress32", nullptr));
  for (const wchar_t* Caption : {L"Remove", L"Clear", L"Cancel"})
    EXPECT_TRUE(Find(Children, L"Button", Caption)) << Caption;

  // Add: the real folder browser, given the fixture's folder, confirmed with OK.
  PostMessageW(Add, BM_CLICK, 0, 0);
  HWND Browser = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (Browser = DialogOf(Program.Id(), Main)) != nullptr; }, 15000))
      << "the folder browser did not open";
  const std::wstring Folder = Root.wstring();
  TRemote Path(Program.Process(), (Folder.size() + 1) * sizeof(wchar_t));
  ASSERT_TRUE(Path.Write(0, Folder.c_str(), (Folder.size() + 1) * sizeof(wchar_t)));
  // The browser fills its folder tree after it shows: select the folder until the tree's
  // selected item is it.
  HWND Tree = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] { return (Tree = Find(ChildrenOf(Browser), L"SysTreeView32", nullptr)) != nullptr; },
      10000));
  const std::wstring Leaf = Root.filename().wstring();
  EXPECT_TRUE(WaitFor(
      [&] {
        DWORD_PTR Result = 0;
        SendMessageTimeoutW(Browser, BFFM_SETSELECTIONW, TRUE,
                            reinterpret_cast<LPARAM>(Path.Address()), SMTO_ABORTIFHUNG, 5000,
                            &Result);
        return SelectedTreeText(Program.Process(), Tree) == Leaf;
      },
      15000))
      << "the browser did not select the folder";
  PostMessageW(Browser, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return SendMessageW(Folders, LB_GETCOUNT, 0, 0) == 1; }, 15000))
      << "the chosen folder did not reach the folder list";
  wchar_t Chosen[MAX_PATH] = {};
  SendMessageW(Folders, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(Chosen));
  EXPECT_EQ(std::wstring(Chosen), Folder) << "the folder chosen in the browser";

  // The names, typed into "Files to Find".
  const std::wstring Names = L"readme.txt, license";
  for (const wchar_t Ch : Names)
    PostMessageW(Memo, WM_CHAR, Ch, 1);
  ASSERT_TRUE(WaitFor([&] { return TextOf(Memo) == Names; }, 10000)) << "typing";

  PostMessageW(Search, BM_CLICK, 0, 0);
  const bool Complete =
      WaitFor([&] { return TextOf(Status) == L"Search complete. 3 file(s) found"; }, 30000);
  const std::wstring Shown = TextOf(Status);
  ASSERT_TRUE(Complete) << "status: " << std::string(Shown.begin(), Shown.end()) << ", folders "
                        << SendMessageW(Folders, LB_GETCOUNT, 0, 0) << ", rows "
                        << SendMessageW(List, LVM_GETITEMCOUNT, 0, 0);
  ASSERT_EQ(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0), 3);
  // Sorted by name, ascending, in byte order: capitals first.
  EXPECT_EQ(CellOf(Program.Process(), List, 0, 0), L"README.TXT");
  EXPECT_EQ(CellOf(Program.Process(), List, 1, 0), L"license");
  EXPECT_EQ(CellOf(Program.Process(), List, 2, 0), L"readme.txt");
  EXPECT_EQ(CellOf(Program.Process(), List, 0, 1), (Root / "docs" / "deeper").wstring());
  EXPECT_EQ(CellOf(Program.Process(), List, 1, 2), L"11");  // "src/license"

  // Delete: the selected hit goes to the recycle bin after the shell's question, and its row
  // leaves the list. (scripts/wine-gui.sh gives the program a fresh HOME: its trash.)
  {
    TRemote State(Program.Process(), sizeof(LVITEMW));
    LVITEMW Item{};
    Item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    Item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ASSERT_TRUE(State.Write(0, &Item, sizeof Item));
    DWORD_PTR Done = 0;
    SendMessageTimeoutW(List, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(State.Address()),
                        SMTO_ABORTIFHUNG, 2000, &Done);  // readme.txt
  }
  PostMessageW(List, WM_KEYDOWN, VK_DELETE, 1);
  PostMessageW(List, WM_KEYUP, VK_DELETE, 0xC0000001);
  HWND Question = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (Question = DialogOf(Program.Id(), Main)) != nullptr; }, 15000))
      << "the shell did not ask";
  PostMessageW(Question, WM_COMMAND, IDYES, 0);
  const std::filesystem::path Deleted = Root / "docs" / "readme.txt";
  EXPECT_TRUE(WaitFor([&] { return SendMessageW(List, LVM_GETITEMCOUNT, 0, 0) == 2; }, 15000))
      << "the row of the deleted file stays";
  EXPECT_FALSE(std::filesystem::exists(Deleted));
  // In the trash, not deleted for good.
  EXPECT_EQ(TWineTrash::TakeItemsFrom(L"docs"), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(CellOf(Program.Process(), List, 0, 0), L"README.TXT");
  EXPECT_EQ(CellOf(Program.Process(), List, 1, 0), L"license");

  // Closing the window ends the program.
  PostMessageW(Main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(Program.Process(), 15000), WAIT_OBJECT_0);
  DWORD Exit = 99;
  GetExitCodeProcess(Program.Process(), &Exit);
  EXPECT_EQ(Exit, 0u);
  std::filesystem::remove_all(Root);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) {
    std::string Path = argv[1];
    // A Unix path (as ctest gives it) is the same file on wine's drive Z:.
    if (!Path.empty() && Path[0] == '/') Path = "Z:" + Path;
    for (char& Ch : Path)
      if (Ch == '/') Ch = '\\';
    ProgramPath.assign(Path.begin(), Path.end());
  }
  return RUN_ALL_TESTS();
}
