// Windows-only cases of the lister: the find data copied as listed, hidden entries, and folders
// whose names lie outside the ANSI code page (the listing pattern is formed on the wide path).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <thread>

#include "engine/SearchThread.h"
#include "engine/TempTree.h"
#include "engine/winScanFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(WinLister, FillFileItemCopiesTheFindData) {
  WIN32_FIND_DATAW Data{};
  Data.dwFileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  Data.nFileSizeHigh = 1;
  Data.nFileSizeLow = 0x80000003u;
  std::wcscpy(Data.cFileName, L"Big.BIN");
  TFileItem Item;
  Item.FullPath = u"kept";
  FillFileItem(Data, Item);
  EXPECT_EQ(Item.Name, u"Big.BIN");
  EXPECT_EQ(Item.Attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(Item.IsDirectory);
  EXPECT_EQ(Item.Size, 0x180000003LL);
  EXPECT_EQ(Item.FullPath, u"kept");  // the walker's to set

  Data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  Data.nFileSizeHigh = 0;
  Data.nFileSizeLow = 0;
  for (wchar_t& C : Data.cFileName)
    C = L'n';  // no terminating null: 260 characters at most
  FillFileItem(Data, Item);
  EXPECT_EQ(Item.Name.size(), 260u);
  EXPECT_TRUE(Item.IsDirectory);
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

TEST(WinSearch, FoldersOutsideTheCodePageAreWalked) {
  TempTree Tree({"\xCE\xB1\xCE\xB2/hit.txt", "\xE6\x96\x87/"});  // αβ\hit.txt and 文
  TSearchThread Search;
  ASSERT_TRUE(Search.Start({"hit.txt"}, {Tree.Narrow()}));
  while (Search.IsRunning())
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(Search.FoundCount(), 1);
  EXPECT_EQ(Search.GetFound(0)->FullPath, Tree.Wide("\xCE\xB1\xCE\xB2/hit.txt"));
  EXPECT_EQ(Search.GetFound(0)->Folder(), Tree.Wide("\xCE\xB1\xCE\xB2"));
}

}  // namespace
