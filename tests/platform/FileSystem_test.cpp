/*
 * Checks the narrow and wide existence tests and the entry-kind query against a temporary tree,
 * where each entry ending in '/' is a folder and every other entry is a file. Each case names its
 * entry by a path relative to the tree. The same expectation is checked through every form of the
 * query.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include "support/TempTree.h"

namespace {

TEST(FileSystem, ExistenceTests) {
  TTempTree Tree({"dir/", "file.txt"});
  struct Case {
    const char* Relative;
    bool Folder;
    bool File;
  };
  // The empty relative path names the tree's own root, so it counts as a folder. "dir/missing" is
  // absent even though its parent exists.
  const Case Cases[] = {
      {"", true, false},         {"dir", true, false},          {"file.txt", false, true},
      {"missing", false, false}, {"dir/missing", false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Relative);
    EXPECT_EQ(DirectoryExistsNarrow(Tree.Narrow(C.Relative)), C.Folder);
    EXPECT_EQ(FolderExistsWide(Tree.Wide(C.Relative)), C.Folder);
    EXPECT_EQ(FileExistsWide(Tree.Wide(C.Relative)), C.File);
  }
  // A bare empty path, not joined to the tree, is neither a folder nor a file.
  EXPECT_FALSE(DirectoryExistsNarrow(""));
  EXPECT_FALSE(FolderExistsWide(u""));
  EXPECT_FALSE(FileExistsWide(u""));
}

TEST(FileSystem, EntryKinds) {
  // "dotted.d" shows that a dot does not make an entry a file, and "plain" shows that a file needs
  // no extension.
  TTempTree Tree({"dir/", "dotted.d/", "file.txt", "plain"});
  const struct {
    const char* Relative;
    TEntryKind Kind;
  } Cases[] = {
      {"dir", TEntryKind::Folder},      {"dotted.d", TEntryKind::Folder},
      {"file.txt", TEntryKind::File},   {"plain", TEntryKind::File},
      {"missing", TEntryKind::Missing}, {"file.txt/inner", TEntryKind::Missing},
  };
  // "file.txt/inner" is Missing: a path through a file finds nothing, and the query does not fail.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Relative);
    EXPECT_EQ(EntryKindWide(Tree.Wide(Case.Relative)), Case.Kind);
  }
  EXPECT_EQ(EntryKindWide(u""), TEntryKind::Missing);
}

TEST(FileSystem, WideTestsTakeNamesOutsideTheNarrowCodePage) {
  TTempTree Tree({"\xCE\xB1\xCE\xB2/", "\xE6\x96\x87.txt"});  // αβ/ and 文.txt
  EXPECT_TRUE(FolderExistsWide(Tree.Wide("\xCE\xB1\xCE\xB2")));
  EXPECT_TRUE(FileExistsWide(Tree.Wide("\xE6\x96\x87.txt")));
  // A name one character short of a real file is not found, so the whole name must match.
  EXPECT_FALSE(FileExistsWide(Tree.Wide("\xE6\x96\x87.tx")));
}

}  // namespace
