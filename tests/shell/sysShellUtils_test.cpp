// TShellUtils: the type-name cache, keyed by the extension of a file's narrow path, by the
// whole name of a file without one where the system types such files by name, and by kind for
// folders.
#include "shell/sysShellUtils.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingShellInfo.h"
#include "support/TempTree.h"

namespace {

WideString Answer(const WideString& Path) {
  return RecordedAnswer(Path);
}

// '/' in the table stands for the platform's folder separator; '\\' and ':' stay as written.
WideString P(std::u16string_view Text) {
  WideString Path(Text);
  for (char16_t& C : Path)
    if (C == u'/') C = PathDelimiter;
  return Path;
}

std::string Show(const WideString& Text) {
  return WideToNarrow(Text);
}

struct TCacheCase {
  const char* Name;
  std::vector<std::u16string_view> Paths;      // asked in this order
  std::vector<std::u16string_view> Asked;      // what the provider must see, in order
  std::vector<std::u16string_view> DecidedBy;  // per path: whose answer it gets
};

const TCacheCase CacheCases[] = {
    {"extensions differing in case share one answer",
     {u"/d/a.TXT", u"/d/b.txt", u"/e/c.Txt"},
     {u"/d/a.TXT"},
     {u"/d/a.TXT", u"/d/a.TXT", u"/d/a.TXT"}},
    {"different extensions are asked separately",
     {u"/d/a.txt", u"/d/b.doc", u"/d/c.txt"},
     {u"/d/a.txt", u"/d/b.doc"},
     {u"/d/a.txt", u"/d/b.doc", u"/d/a.txt"}},
    {"the last component's extension counts",
     {u"/d/lib.d", u"/d/x.D", u"/d/lib.d/inner"},
     {u"/d/lib.d", u"/d/lib.d/inner"},
     {u"/d/lib.d", u"/d/lib.d", u"/d/lib.d/inner"}},
    {"a trailing dot is an extension of its own",
     {u"/d/name.", u"/d/other.", u"/d/plain"},
     {u"/d/name.", u"/d/plain"},
     {u"/d/name.", u"/d/name.", u"/d/plain"}},
    {"a leading dot makes the whole name the extension",
     {u"/d/.profile", u"/e/.PROFILE", u"/d/x.profile", u"/d/profile"},
     {u"/d/.profile", u"/d/profile"},
     {u"/d/.profile", u"/d/.profile", u"/d/.profile", u"/d/profile"}},
    {"the last dot counts",
     {u"/d/a.tar.gz", u"/d/b.gz", u"/d/c.tar"},
     {u"/d/a.tar.gz", u"/d/c.tar"},
     {u"/d/a.tar.gz", u"/d/a.tar.gz", u"/d/c.tar"}},
    {"a dot in a folder name followed by a separator gives no extension",
     {u"/d/v1.2/README", u"/d/plain", u"/d/file.2"},
     {u"/d/v1.2/README", u"/d/file.2"},
     {u"/d/v1.2/README", u"/d/v1.2/README", u"/d/file.2"}},
    {"a backslash ends the extension's search",
     {u"C:\\dir.x\\file", u"/d/plain", u"C:\\dir\\f.x"},
     {u"C:\\dir.x\\file", u"C:\\dir\\f.x"},
     {u"C:\\dir.x\\file", u"C:\\dir.x\\file", u"C:\\dir\\f.x"}},
    {"a colon ends the extension's search",
     {u"a.b:stream", u"/d/plain", u"C:.cfg"},
     {u"a.b:stream", u"C:.cfg"},
     {u"a.b:stream", u"a.b:stream", u"C:.cfg"}},
    {"non-ASCII names and extensions",
     {u"/d/\u00DCber.TXT", u"/d/x.txt", u"/d/a.\u00C4b", u"/d/b.\u00E4B"},
     {u"/d/\u00DCber.TXT", u"/d/a.\u00C4b"},
     {u"/d/\u00DCber.TXT", u"/d/\u00DCber.TXT", u"/d/a.\u00C4b", u"/d/a.\u00C4b"}},
    {"the empty path has the empty key", {u"", u"/d/plain"}, {u""}, {u"", u""}},
};

// These paths name nothing, so they are keyed as files; by extension alone here, as on Windows.
TEST(TShellUtils, CachesFilesByExtension) {
  for (const TCacheCase& Case : CacheCases) {
    SCOPED_TRACE(Case.Name);
    std::vector<WideString> Asked;
    TShellUtils Utils(false);
    Utils.ShellInfo = std::make_unique<TRecordingShellInfo>(Asked);
    ASSERT_EQ(Case.Paths.size(), Case.DecidedBy.size());
    for (std::size_t I = 0; I < Case.Paths.size(); ++I) {
      const WideString Path = P(Case.Paths[I]);
      EXPECT_EQ(Utils.GetTypeName(Path), Answer(P(Case.DecidedBy[I]))) << "path " << Show(Path);
    }
    std::vector<WideString> Expected;
    for (std::u16string_view Path : Case.Asked)
      Expected.push_back(P(Path));
    EXPECT_EQ(Asked, Expected);
  }
}

// Real entries: folders are keyed apart from files whatever their names, in either order, and
// files without an extension by their whole name where the rule says so and the database has a
// pattern for it (here "Makefile" and "README"), else all alike.
TEST(TShellUtils, KeysFoldersApartAndExtensionlessFilesByRule) {
  const TTempTree Tree({"folder/", "other/", "lib.d/", "Makefile", "README", "python3", "notes.txt",
                        "x.D", "sub/makefile", "sub/NOTES.TXT", "sub/readme"});
  // Stands for the stand-in's unpatterned description in Asked and DecidedBy.
  constexpr std::string_view Unpatterned = "(no pattern)";
  struct TCase {
    const char* Name;
    bool WholeNames;
    std::vector<std::string_view> Paths;  // relative to the tree; "gone*" name nothing
    std::vector<std::string_view> Asked;
    std::vector<std::string_view> DecidedBy;
  };
  const TCase Cases[] = {
      {"folder first, then a file without extension",
       true,
       {"folder", "README", "other", "sub/readme"},
       {"folder", "README"},
       {"folder", "README", "folder", "README"}},
      {"file without extension first, then a folder",
       true,
       {"python3", "folder", "sub/readme", "other"},
       {Unpatterned, "folder", "sub/readme"},
       {Unpatterned, "folder", "sub/readme", "folder"}},
      {"folder first, extension rule",
       false,
       {"folder", "README", "other", "python3"},
       {"folder", "README"},
       {"folder", "README", "folder", "README"}},
      {"file first, extension rule",
       false,
       {"README", "folder", "python3", "other"},
       {"README", "folder"},
       {"README", "folder", "README", "folder"}},
      {"whole names tell Makefile, README and the rest apart, without regard to case",
       true,
       {"Makefile", "README", "python3", "sub/makefile", "sub/readme"},
       {"Makefile", "README", Unpatterned},
       {"Makefile", "README", Unpatterned, "Makefile", "README"}},
      {"the extension rule gives them one key",
       false,
       {"Makefile", "README", "python3"},
       {"Makefile"},
       {"Makefile", "Makefile", "Makefile"}},
      {"a dotted folder is not keyed by its extension",
       true,
       {"lib.d", "x.D", "folder"},
       {"lib.d", "x.D"},
       {"lib.d", "x.D", "lib.d"}},
      {"the same extension is asked once",
       true,
       {"notes.txt", "sub/NOTES.TXT", "gone.Txt"},
       {"notes.txt"},
       {"notes.txt", "notes.txt", "notes.txt"}},
      {"a path that names nothing is keyed as a file",
       true,
       {"gone", "folder", "sub/gone", "gone/README"},
       {Unpatterned, "folder", "gone/README"},
       {Unpatterned, "folder", Unpatterned, "gone/README"}},
  };
  const auto Recorded = [&Tree, Unpatterned](std::string_view Path) {
    return Path == Unpatterned ? UnpatternedMark : Tree.Wide(Path);
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<WideString> Asked;
    TShellUtils Utils(Case.WholeNames);
    auto Info = std::make_unique<TRecordingShellInfo>(Asked);
    Info->NamePatterns = {u"Makefile", u"README"};
    Utils.ShellInfo = std::move(Info);
    ASSERT_EQ(Case.Paths.size(), Case.DecidedBy.size());
    for (std::size_t I = 0; I < Case.Paths.size(); ++I) {
      EXPECT_EQ(Utils.GetTypeName(Tree.Wide(Case.Paths[I])), Answer(Recorded(Case.DecidedBy[I])))
          << "path " << Case.Paths[I];
    }
    std::vector<WideString> Expected;
    for (std::string_view Path : Case.Asked)
      Expected.push_back(Recorded(Path));
    EXPECT_EQ(Asked, Expected);
  }
}

// Files without an extension under the whole-names rule: a name the database has a pattern for
// is a key of its own, whatever its case; all other names share one key, whose description is
// the provider's for such names, asked once and never with a path (so it does not depend on which
// file came first). These paths name nothing, so they are keyed as files.
TEST(TShellUtils, SharesOneKeyAmongNamesWithoutPattern) {
  struct TCase {
    const char* Name;
    std::vector<std::u16string_view> Paths;      // asked in this order
    std::vector<std::u16string_view> Asked;      // what the provider must see, in order
    std::vector<std::u16string_view> DecidedBy;  // per path: whose answer it gets
  };
  const std::u16string_view Mark = UnpatternedMark;
  const TCase Cases[] = {
      {"names without a pattern share one answer",
       {u"/d/python3", u"/e/bash", u"/d/LICENSE2", u"/f/Makefile2"},
       {Mark},
       {Mark, Mark, Mark, Mark}},
      {"a name with a pattern is asked with its path, once in any case",
       {u"/d/Makefile", u"/e/MAKEFILE", u"/f/makefile"},
       {u"/d/Makefile"},
       {u"/d/Makefile", u"/d/Makefile", u"/d/Makefile"}},
      {"names with and without patterns in turn",
       {u"/d/plain", u"/d/README", u"/e/other", u"/e/readme", u"/d/core", u"/d/Core"},
       {Mark, u"/d/README", u"/d/core"},
       {Mark, u"/d/README", Mark, u"/d/README", u"/d/core", u"/d/core"}},
      {"an extension goes before the whole name",
       {u"/d/README.md", u"/d/notes.md", u"/d/README"},
       {u"/d/README.md", u"/d/README"},
       {u"/d/README.md", u"/d/README.md", u"/d/README"}},
      {"an extension-less name after a dotted folder",
       {u"/d/v1.2/python3", u"/d/v1.2/readme", u"/d/x"},
       {Mark, u"/d/v1.2/readme"},
       {Mark, u"/d/v1.2/readme", Mark}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<WideString> Asked;
    TShellUtils Utils(true);
    auto Info = std::make_unique<TRecordingShellInfo>(Asked);
    Info->NamePatterns = {u"Makefile", u"README", u"core"};
    Utils.ShellInfo = std::move(Info);
    ASSERT_EQ(Case.Paths.size(), Case.DecidedBy.size());
    for (std::size_t I = 0; I < Case.Paths.size(); ++I) {
      const WideString Path = P(Case.Paths[I]);
      const WideString DecidedBy =
          Case.DecidedBy[I] == Mark ? UnpatternedMark : P(Case.DecidedBy[I]);
      EXPECT_EQ(Utils.GetTypeName(Path), Answer(DecidedBy)) << "path " << Show(Path);
    }
    std::vector<WideString> Expected;
    for (std::u16string_view Path : Case.Asked)
      Expected.push_back(Path == Mark ? UnpatternedMark : P(Path));
    EXPECT_EQ(Asked, Expected);
  }
}

// Many distinct names without a pattern, among a few with one: one provider call per key. The
// extension rule (Windows) gives them all the key of the first, as before.
TEST(TShellUtils, AsksOncePerKeyOverManyNamesWithoutExtension) {
  for (bool WholeNames : {true, false}) {
    SCOPED_TRACE(WholeNames ? "whole names" : "extension rule");
    std::vector<WideString> Asked;
    TShellUtils Utils(WholeNames);
    auto Info = std::make_unique<TRecordingShellInfo>(Asked);
    Info->NamePatterns = {u"Makefile", u"README"};
    Utils.ShellInfo = std::move(Info);
    constexpr int Count = 10000;
    const WideString Makefile = P(u"/d/Makefile");
    const WideString Readme = P(u"/e/readme");
    for (int I = 0; I < Count; ++I) {
      const std::string Number = std::to_string(I);
      const WideString Path = P(u"/d/name") + WideString(Number.begin(), Number.end());
      const WideString Type = Utils.GetTypeName(Path);
      if (WholeNames) {
        ASSERT_EQ(Type, Answer(UnpatternedMark)) << Show(Path);
      } else {
        ASSERT_EQ(Type, Answer(P(u"/d/name0"))) << Show(Path);
      }
      if (I % 1000 == 0) {
        Utils.GetTypeName(Makefile);
        Utils.GetTypeName(Readme);
      }
    }
    const std::vector<WideString> Expected =
        WholeNames ? std::vector<WideString>{UnpatternedMark, Makefile, Readme}
                   : std::vector<WideString>{P(u"/d/name0")};
    EXPECT_EQ(Asked, Expected);
  }
}

TEST(TShellUtils, AsksOncePerExtensionOverManyLookups) {
  std::vector<WideString> Asked;
  TShellUtils Utils;
  Utils.ShellInfo = std::make_unique<TRecordingShellInfo>(Asked);
  for (int I = 0; I < 1000; ++I) {
    const std::string Number = std::to_string(I);
    Utils.GetTypeName(P(u"/d/f") + WideString(Number.begin(), Number.end()) +
                      (I % 2 == 0 ? u".txt" : u".TXT"));
  }
  EXPECT_EQ(Asked.size(), 1u);
}

// The extension is found in the narrow form: a character that the narrow conversion turns into a
// dot (Windows' best-fit mapping of a full-width full stop) counts as one; where it stays a
// character of its own (UTF-8), it does not.
TEST(TShellUtils, JudgesTheNarrowForm) {
  const bool BecomesDot = WideToNarrow(u"\uFF0E") == ".";
  std::vector<WideString> Asked;
  TShellUtils Utils;
  Utils.ShellInfo = std::make_unique<TRecordingShellInfo>(Asked);
  Utils.GetTypeName(P(u"/d/a.txt"));
  Utils.GetTypeName(P(u"/d/b\uFF0Etxt"));
  EXPECT_EQ(Asked.size(), BecomesDot ? 1u : 2u);
}

TEST(TShellUtils, WithoutProviderGivesEmptyAndKeepsIt) {
  std::vector<WideString> Asked;
  TShellUtils Utils;
  EXPECT_EQ(Utils.GetTypeName(P(u"/d/a.txt")), u"");
  EXPECT_EQ(Utils.GetTypeName(P(u"/d/name")), u"");

  // A provider set later answers only for keys not looked up yet.
  Utils.ShellInfo = std::make_unique<TRecordingShellInfo>(Asked);
  EXPECT_EQ(Utils.GetTypeName(P(u"/d/b.TXT")), u"");
  EXPECT_EQ(Utils.GetTypeName(P(u"/e/NAME")), u"");
  EXPECT_EQ(Utils.GetTypeName(P(u"/d/c.doc")), Answer(P(u"/d/c.doc")));
  EXPECT_EQ(Asked, std::vector<WideString>{P(u"/d/c.doc")});
}

TEST(TShellUtils, EmptyAnswerIsCachedToo) {
  class TEmptyShellInfo : public TSystemShellInfo {
   public:
    explicit TEmptyShellInfo(int& Calls) : FCalls(Calls) {}
    WideString GetTypeName(const WideString&) override {
      ++FCalls;
      return WideString();
    }

   private:
    int& FCalls;
  };
  int Calls = 0;
  TShellUtils Utils;
  Utils.ShellInfo = std::make_unique<TEmptyShellInfo>(Calls);
  EXPECT_EQ(Utils.GetTypeName(P(u"/gone/a.xyz")), u"");
  EXPECT_EQ(Utils.GetTypeName(P(u"/here/b.xyz")), u"");
  EXPECT_EQ(Calls, 1);
}

TEST(TShellUtils, DestructionFreesTheProvider) {
  std::vector<WideString> Asked;
  bool Destroyed = false;
  {
    TShellUtils Utils;
    Utils.ShellInfo = std::make_unique<TRecordingShellInfo>(Asked, &Destroyed);
    Utils.GetTypeName(P(u"/d/a.txt"));
    EXPECT_FALSE(Destroyed);
  }
  EXPECT_TRUE(Destroyed);
}

}  // namespace
