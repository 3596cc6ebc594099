// The platform's type provider, whichever this build has (shared-mime-info with Qt, the plain
// one without): what holds for both, in any language.
#include <gtest/gtest.h>

#include "posixTestHelpers.h"
#include "shell/sysShellUtils.h"

namespace {

TEST(SystemShellInfo, TellsFoldersFromFiles) {
  TTempTree Tree;
  Tree.Folder("folder.d");
  Tree.Link("link", "folder.d");
  Tree.File("file.d", "text\n");
  Tree.File("plain", "text\n");
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  ASSERT_NE(Info, nullptr);
  const WideString Folder = Info->GetTypeName(NarrowToWide(Tree.Path("folder.d")));
  EXPECT_FALSE(Folder.empty());
  EXPECT_EQ(Info->GetTypeName(NarrowToWide(Tree.Path("link"))), Folder);
  EXPECT_EQ(Info->GetTypeName(NarrowToWide(Tree.Path("folder.d/"))), Folder);
  EXPECT_NE(Info->GetTypeName(NarrowToWide(Tree.Path("file.d"))), Folder);
  EXPECT_NE(Info->GetTypeName(NarrowToWide(Tree.Path("plain"))), Folder);
  EXPECT_NE(Info->GetTypeName(NarrowToWide(Tree.Path("missing"))), Folder);
}

}  // namespace
