// The shared-mime-info provider on real files.
#include <sys/stat.h>

#include <climits>

#include <QLocale>

#include <gtest/gtest.h>

#include "posixTestHelpers.h"
#include "shell/sysShellUtils.h"

namespace {

WideString W(const std::string& Narrow) {
  return NarrowToWide(Narrow);
}

TEST(MimeShellInfo, DescribesRealFiles) {
  // The descriptions come in the default locale's language.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  Tree.File("notes.txt", "Some plain text.\n");
  Tree.File("no extension", "Plain text again, recognised by its content.\n");
  Tree.File("bytes \xFF\xFE", "Plain text under a name that is not UTF-8.\n");
  Tree.Folder("folder");
  Tree.Folder("dotted.txt");
  Tree.Link("link to folder", "folder");
  // A FIFO must be named, not opened: opening it would wait for a writer.
  ASSERT_EQ(mkfifo(Tree.Path("pipe.txt").c_str(), 0600), 0);
  struct TCase {
    std::string Path;
    std::u16string Expected;
  } Cases[] = {
      {"notes.txt", u"plain text document"},
      {"no extension", u"plain text document"},
      {"bytes \xFF\xFE", u"plain text document"},
      {"folder", u"folder"},
      {"dotted.txt", u"folder"},
      {"link to folder", u"folder"},
      {"pipe.txt", u"pipe"},
  };
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  ASSERT_NE(Info, nullptr);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    EXPECT_EQ(Info->GetTypeName(W(Tree.Path(Case.Path))), Case.Expected)
        << WideToNarrow(Info->GetTypeName(W(Tree.Path(Case.Path))));
  }
  // A path that names nothing is described by its name alone.
  EXPECT_EQ(Info->GetTypeName(W(Tree.Path("gone.txt"))), u"plain text document");
}

// Through the cache: a folder does not decide for files without an extension, which the
// database tells apart by their whole names, in either order.
TEST(MimeShellInfo, FeedsTheCache) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  const WideString Makefile = W(Tree.File("Makefile", "all:\n\ttrue\n"));
  const WideString Readme = W(Tree.File("README", "text\n"));
  const WideString Folder = W(Tree.Folder("plain folder"));
  const WideString OtherFolder = W(Tree.Folder("build"));
  for (bool FolderFirst : {true, false}) {
    SCOPED_TRACE(FolderFirst ? "folder first" : "files first");
    TShellUtils Utils;
    Utils.ShellInfo = CreateSystemShellInfo();
    if (FolderFirst) {
      EXPECT_EQ(Utils.GetTypeName(Folder), u"folder");
    }
    EXPECT_EQ(Utils.GetTypeName(Makefile), u"Makefile build file");
    EXPECT_EQ(Utils.GetTypeName(Readme), u"README document");
    EXPECT_EQ(Utils.GetTypeName(OtherFolder), u"folder");
    EXPECT_EQ(Utils.GetTypeName(W(Tree.File("sub/makefile", "x\n"))), u"Makefile build file");
    EXPECT_EQ(Utils.GetTypeName(W(Tree.File("a.TXT", "text\n"))), u"plain text document");
  }
}

// A path longer than PATH_MAX is reached in steps: its kind and its content are read through
// descriptors, not by the path.
TEST(MimeShellInfo, DescribesEntriesDeeperThanPathMax) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  TDeepChain Chain(Tree.Root(), std::string(60, 'd'), 80);
  ASSERT_GT(Chain.Bottom().size(), static_cast<std::size_t>(PATH_MAX));
  Chain.Folder("sub");
  Chain.File("notes.txt", "Some plain text.\n");
  Chain.File("no extension", "Plain text, recognised by its content.\n");
  Chain.File("image", "\x89PNG\r\n\x1a\n");
  Chain.File("Makefile", "all:\n");
  Chain.Fifo("pipe");
  struct TCase {
    std::string Entry;
    std::u16string Expected;
  } Cases[] = {
      {"sub", u"folder"},
      {"notes.txt", u"plain text document"},
      {"no extension", u"plain text document"},
      {"image", u"PNG image"},
      {"Makefile", u"Makefile build file"},
      {"pipe", u"pipe"},
  };
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Entry);
    EXPECT_EQ(WideToNarrow(Info->GetTypeName(W(Chain.Path(Case.Entry)))),
              WideToNarrow(Case.Expected));
  }
}

}  // namespace
