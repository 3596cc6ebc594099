#include "shell/winShellActions.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "shell/PlatformShell.h"
#include "shell/ShellActions.h"
#include "shell/sysDialogs.h"
#include "shell/winDialogs.h"
#include "shell/winDragDrop.h"
#include "shell/winTestHelpers.h"

namespace {

using namespace std::string_literals;

TEST(BuildShellPathListTest, EveryPathEndsWithANulAndTheListWithAnother) {
  struct TCase {
    const char* Name;
    std::vector<WideString> Paths;
    std::optional<std::u16string> Expected;
  };
  const TCase Cases[] = {
      {"three paths",
       {u"C:\\a.txt", u"C:\\Data\\b", u"D:\\c d\\e.f"},
       u"C:\\a.txt\0C:\\Data\\b\0D:\\c d\\e.f\0\0"s},
      {"one path", {u"C:\\a"}, u"C:\\a\0\0"s},
      // Characters outside any ANSI code page reach the shell exactly, never as '?'.
      {"wide characters are kept", {u"C:\\\u4E2D\u6587.txt"}, u"C:\\\u4E2D\u6587.txt\0\0"s},
      {"no path", {}, std::nullopt},
      {"an empty path would end the list early", {u"C:\\a", u"", u"C:\\b"}, std::nullopt},
      {"a NUL would split a path in two", {u"C:\\a\0C:\\b"s}, std::nullopt},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(BuildShellPathList(Case.Paths), Case.Expected);
  }
}

// A real delete to the recycle bin. The flags keep the shell from asking (the window's delete
// asks the user; a test cannot answer).
constexpr unsigned kNoUi = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

TEST(ShellDeleteTest, DeletesExactlyTheGivenPaths) {
  TTempTree Folder;
  const WideString Chinese =
      Folder.Wide("\u4E2D.txt");                    // narrow form on a western code page: "?.txt"
  const WideString Sibling = Folder.Wide("a.txt");  // what "?.txt" would match as a wildcard
  const WideString SubFolder = Folder.Wide("sub");
  const WideString Inside = SubFolder + u"\\inner.txt";
  ASSERT_TRUE(WriteWideFile(Chinese));
  ASSERT_TRUE(WriteWideFile(Sibling));
  ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<const wchar_t*>(SubFolder.c_str()), nullptr));
  ASSERT_TRUE(WriteWideFile(Inside));

  EXPECT_TRUE(ShellDeleteToRecycleBin({Chinese, SubFolder}, kNoUi));
  EXPECT_FALSE(WidePathExists(Chinese));
  EXPECT_FALSE(WidePathExists(SubFolder));
  EXPECT_TRUE(WidePathExists(Sibling)) << "only the exact path may go";

  if (TWineTrash::RunningUnderWine()) {
    // Wine moves the items into the Unix user's trash; take them back out, and check that both
    // went there rather than being deleted for good.
    std::vector<std::string> Trashed =
        TWineTrash::TakeItemsFrom(Folder.Root().filename().wstring());
    std::sort(Trashed.begin(), Trashed.end());
    EXPECT_EQ(Trashed, (std::vector<std::string>{"%E4%B8%AD.txt", "sub"}));
  }
}

TEST(ShellDeleteTest, FailuresAreReported) {
  TTempTree Folder;
  const WideString Kept = Folder.Wide("kept.txt");
  ASSERT_TRUE(WriteWideFile(Kept));
  EXPECT_FALSE(ShellDeleteToRecycleBin({Folder.Wide("missing.txt")}, kNoUi));
  // A list that cannot be built never reaches the shell.
  EXPECT_FALSE(ShellDeleteToRecycleBin({}, kNoUi));
  EXPECT_FALSE(ShellDeleteToRecycleBin({Kept, u""}, kNoUi));
  EXPECT_FALSE(ShellDeleteToRecycleBin({Kept + u"\0x"s}, kNoUi));
  EXPECT_TRUE(WidePathExists(Kept));
}

// With no mouse button held the drag loop ends at once (a drop on nothing); both objects must be
// released by then.
TEST(ShellDragFilesTest, ReleasesBothObjectsWhenTheDragEnds) {
  InitializeDragDrop();
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE) << "OLE is initialised on this thread";
  OleUninitialize();
  const long Alive = LiveDragObjects;
  WinShellDragFiles({u"C:\\a.txt", u"C:\\b"});
  EXPECT_EQ(LiveDragObjects, Alive);
  UninitializeDragDrop();
}

TEST(ShellOpenTest, ShellCodesBecomeResults) {
  const struct {
    std::intptr_t Code;
    TOpenResult Result;
  } Cases[] = {
      {33, TOpenResult::Opened},
      {42, TOpenResult::Opened},
      {SE_ERR_NOASSOC, TOpenResult::NoProgram},
      {SE_ERR_ASSOCINCOMPLETE, TOpenResult::NoProgram},
      {SE_ERR_FNF, TOpenResult::NotFound},
      {SE_ERR_PNF, TOpenResult::NotFound},
      {SE_ERR_ACCESSDENIED, TOpenResult::Failed},
      {0, TOpenResult::Failed},
      {32, TOpenResult::Failed},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(OpenResultOfShellCode(Case.Code), Case.Result) << Case.Code;
}

// The shell's own answer for a file whose extension nothing is registered for, and for a path
// that names nothing. Nothing is started.
TEST(ShellOpenTest, ReportsWhatTheShellCannotOpen) {
  TTempTree Folder;
  const WideString Unknown = Folder.Wide("data.sfnoassoc7");
  ASSERT_TRUE(WriteWideFile(Unknown));
  EXPECT_EQ(WinShellOpen(Unknown, Folder.Wide()), TOpenResult::NoProgram);
  EXPECT_EQ(WinShellOpen(Folder.Wide("missing.sfnoassoc7"), Folder.Wide()), TOpenResult::NotFound);
}

TEST(InstallPlatformShellTest, FillsEverySlotWithTheWindowsServices) {
  const auto SavedMessage = ShowMessage;
  const auto SavedBrowse = BrowseForFolder;
  const auto SavedOpen = ShellOpen;
  const auto SavedDelete = ShellDelete;
  const auto SavedDrag = ShellDragFiles;
  InstallPlatformShell();
  EXPECT_EQ(BrowseForFolder, &WinBrowseForFolder);
  EXPECT_EQ(ShowMessage, &WinShowMessage);
  EXPECT_EQ(ShellOpen, &WinShellOpen);
  EXPECT_EQ(ShellDelete, &WinShellDelete);
  EXPECT_EQ(ShellDragFiles, &WinShellDragFiles);
  ShowMessage = SavedMessage;
  BrowseForFolder = SavedBrowse;
  ShellOpen = SavedOpen;
  ShellDelete = SavedDelete;
  ShellDragFiles = SavedDrag;
}

}  // namespace
