/*
 * Tests the Windows file-type lookup. WinGetFileTypeName must return a name that is non-empty,
 * free of NUL, repeatable, and different for a text file and a folder, and empty for paths that do
 * not exist. The system provider and the TShellUtils cache must agree with the direct call. Each
 * test makes its files inside its own TTempTree.
 */
#include "shell/winShellUtils.h"

#include <gtest/gtest.h>

#include "shell/winTestHelpers.h"

namespace {

// The texts are wine's or Windows's own and may change between versions: the tests hold them to
// being present and stable rather than to their exact wording.
TEST(WinGetFileTypeNameTest, DescribesFilesAndFolders) {
  TTempTree Folder;
  const WideString Text = Folder.Wide("notes.txt");
  const WideString SubFolder = Folder.Wide("sub");
  ASSERT_TRUE(WriteWideFile(Text));
  ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<const wchar_t*>(SubFolder.c_str()), nullptr));

  const WideString TextType = WinGetFileTypeName(Text);
  const WideString FolderType = WinGetFileTypeName(SubFolder);
  EXPECT_FALSE(TextType.empty());
  EXPECT_FALSE(FolderType.empty());
  // Different names show the lookup tells folders from files rather than returning one fixed text.
  EXPECT_NE(TextType, FolderType);
  EXPECT_EQ(TextType.find(u'\0'), WideString::npos) << "the name ends at its first zero byte";

  EXPECT_EQ(WinGetFileTypeName(Text), TextType) << "the same path gives the same answer";
  EXPECT_EQ(WinGetFileTypeName(SubFolder), FolderType);
}

TEST(WinGetFileTypeNameTest, APathTheShellCannotAnswerGivesNoName) {
  TTempTree Folder;
  EXPECT_EQ(WinGetFileTypeName(Folder.Wide("missing.txt")), u"");
  // A missing parent folder, not only a missing file, must also give an empty name.
  EXPECT_EQ(WinGetFileTypeName(Folder.Wide("missing\\deeper.zzz")), u"");
}

TEST(WinGetFileTypeNameTest, TheProviderIsTheShellLookup) {
  TTempTree Folder;
  const WideString Text = Folder.Wide("a.txt");
  ASSERT_TRUE(WriteWideFile(Text));
  const std::unique_ptr<TSystemShellInfo> Provider = CreateSystemShellInfo();
  // The factory must hand back the Windows implementation, not some other provider.
  ASSERT_NE(dynamic_cast<TWinShellInfo*>(Provider.get()), nullptr);
  EXPECT_EQ(Provider->GetTypeName(Text), WinGetFileTypeName(Text));
}

TEST(WinGetFileTypeNameTest, CacheWithTheWindowsProvider) {
  TTempTree Folder;
  const WideString Lower = Folder.Wide("a.txt");
  const WideString Upper = Folder.Wide("B.TXT");
  ASSERT_TRUE(WriteWideFile(Lower));
  ASSERT_TRUE(WriteWideFile(Upper));
  TShellUtils Cache;
  Cache.ShellInfo = CreateSystemShellInfo();
  const WideString Type = Cache.GetTypeName(Lower);
  EXPECT_EQ(Type, WinGetFileTypeName(Lower));
  // Only the case of the extension differs, and the cached answer must still match.
  EXPECT_EQ(Cache.GetTypeName(Upper), Type);
}

}  // namespace
