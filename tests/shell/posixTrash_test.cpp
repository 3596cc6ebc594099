// The freedesktop trash: where an item goes, what its .trashinfo says, and the failures that must
// leave the item in place (and come back at once).
#include "shell/posixTrash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "posixTestHelpers.h"
#include "shell/posixFileUri.h"

namespace {

// The key=value lines of a .trashinfo, after checking its group header.
std::map<std::string, std::string> ParseTrashInfo(const std::string& Text) {
  // Keeps the key=value pairs by key, so a repeated key ends with its last value; the group header
  // is checked, not returned.
  std::map<std::string, std::string> Keys;
  std::istringstream In(Text);
  std::string Line;
  // The first line must be the group header, so it is read on its own before any key.
  std::getline(In, Line);
  EXPECT_EQ(Line, "[Trash Info]");
  while (std::getline(In, Line)) {
    const auto Equals = Line.find('=');
    // A line is split at its first '=', so a value may itself hold '='; lines without one (blank
    // lines included) are skipped.
    if (Equals != std::string::npos) Keys[Line.substr(0, Equals)] = Line.substr(Equals + 1);
  }
  return Keys;
}

// Local time, parsed back to seconds; -1 when the text is not YYYY-MM-DDThh:mm:ss.
std::time_t ParseDeletionDate(const std::string& Text) {
  std::tm Parsed{};
  // The format has no zone, so the text is read as wall-clock time in whatever zone TZ names when
  // this runs.
  const char* End = strptime(Text.c_str(), "%Y-%m-%dT%H:%M:%S", &Parsed);
  // Trailing text after the seconds, or a parse that stops early, counts as a bad date rather than
  // a partial one.
  if (End == nullptr || *End != 0) return -1;
  // Lets mktime decide whether daylight saving applies instead of taking the zeroed field as "not
  // in effect".
  Parsed.tm_isdst = -1;
  return std::mktime(&Parsed);
}

// The decimal real user id, as used in the names of per-user trash folders (".Trash-<uid>",
// ".Trash/<uid>").
std::string UidText() {
  return std::to_string(getuid());
}

// Each test gets a fresh temp tree with XDG_DATA_HOME pointed into it, and a fixed time zone, so
// the home trash is the tree's data/Trash.
class TTrashTest : public ::testing::Test {
 protected:
  // FZone has already set TZ when the fixture was built; tzset makes the C library's time
  // functions pick it up before any test reads or writes a local time.
  void SetUp() override { tzset(); }
  void TearDown() override {
    // TZ is restored first and tzset is called after it, so later tests see the zone they started
    // with; the reverse order would leave the test zone in effect.
    FZone.reset();
    tzset();
  }

  // The home trash under XDG_DATA_HOME, which DataHome points at the tree's "data" folder.
  std::string Trash() const { return Tree.Narrow("data/Trash"); }

  // The item is gone from its place, in files/ under TrashedName, and its .trashinfo records
  // the original path and a deletion time between Before and now.
  void ExpectTrashed(const std::string& Original, const std::string& TrashedName,
                     std::time_t Before) {
    // Taken when checking, after TrashItem returned, so the recorded date must fall between Before
    // and this; both have whole-second resolution, like the written date.
    const std::time_t After = std::time(nullptr);
    EXPECT_FALSE(Exists(Original)) << Original;
    EXPECT_TRUE(Exists(Trash() + "/files/" + TrashedName)) << TrashedName;
    const std::string InfoPath = Trash() + "/info/" + TrashedName + ".trashinfo";
    ASSERT_TRUE(Exists(InfoPath)) << InfoPath;
    const auto Keys = ParseTrashInfo(ReadFile(InfoPath));
    ASSERT_TRUE(Keys.count("Path"));
    // The Path key must be the exact encoded form, and also decode back to the original bytes.
    EXPECT_EQ(Keys.at("Path"), PercentEncodePath(Original));
    EXPECT_EQ(PercentDecode(Keys.at("Path")), Original);
    ASSERT_TRUE(Keys.count("DeletionDate"));
    const std::time_t Deleted = ParseDeletionDate(Keys.at("DeletionDate"));
    EXPECT_GE(Deleted, Before) << Keys.at("DeletionDate");
    EXPECT_LE(Deleted, After) << Keys.at("DeletionDate");
  }

  TTempTree Tree;
  // Declared after Tree because its initializer reads Tree's path; members are built in
  // declaration order.
  TScopedEnv DataHome{"XDG_DATA_HOME", Tree.Narrow("data")};

 private:
  // A zone well away from UTC and without daylight saving, so that a date written in UTC, or
  // one an hour off, is caught.
  std::unique_ptr<TScopedEnv> FZone = std::make_unique<TScopedEnv>("TZ", "SFT-5:30");
};

TEST_F(TTrashTest, FileArrivesWithItsInfo) {
  // A name full of shell and quoting characters plus '%', so the .trashinfo must encode each of
  // them and '%' itself.
  const std::string Name = "a file; $HOME 'q' \"d\" -rf%.txt";
  const std::string Item = Tree.File("items/" + Name, "hello");
  const std::time_t Before = std::time(nullptr);
  const TTrashResult Result = TrashItem(Item);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  EXPECT_TRUE(Result.Error.empty());
  ExpectTrashed(Item, Name, Before);
  EXPECT_EQ(ReadFile(Trash() + "/files/" + Name), "hello");
  // '/' stays, everything else that is not plain is encoded.
  const std::string Info = ReadFile(Trash() + "/info/" + Name + ".trashinfo");
  // Each space becomes %20, ';' %3B, '$' %24, quotes %27 and %22, and the literal '%' %25; the
  // line must end right after the name.
  EXPECT_NE(Info.find("/items/a%20file%3B%20%24HOME%20%27q%27%20%22d%22%20-rf%25.txt\n"),
            std::string::npos)
      << Info;
}

// Every kind is trashed into the same home trash; their trashed names all differ, so none gets a
// numbered suffix.
TEST_F(TTrashTest, KindsOfItems) {
  struct TKind {
    const char* Name;
    std::function<std::string(TTempTree&)> Make;  // makes the item, gives the path to pass
    std::string Trashed;                          // its name in files/
    std::string Original;                         // the absolute path recorded
    std::function<void(const std::string& InTrash)> Check;
  };
  // Make builds the item and returns the path handed to TrashItem; Original is relative to the
  // tree and is what ExpectTrashed checks as the recorded absolute path.
  const TKind Kinds[] = {
      {"a folder with its contents",
       [](TTempTree& T) {
         T.File("items/dir/sub/deep.txt", "deep");
         T.File("items/dir/top.txt");
         T.Folder("items/dir/empty");
         return T.Narrow("items/dir");
       },
       "dir", "items/dir",
       [](const std::string& InTrash) {
         EXPECT_EQ(ReadFile(InTrash + "/sub/deep.txt"), "deep");
         EXPECT_TRUE(Exists(InTrash + "/top.txt"));
         EXPECT_TRUE(Exists(InTrash + "/empty"));
       }},
      {"a link to a file: the link, not its target",
       [](TTempTree& T) {
         T.File("items/target.txt", "target");
         return T.Link("items/link.txt", T.Narrow("items/target.txt"));
       },
       "link.txt", "items/link.txt",
       [&](const std::string& InTrash) {
         EXPECT_TRUE(IsLink(InTrash));
         EXPECT_EQ(ReadFile(Tree.Narrow("items/target.txt")), "target");
       }},
      {"a link to a folder given with a trailing slash: the link",
       [](TTempTree& T) {
         T.File("items/realdir/inside.txt");
         T.Link("items/dirlink", "realdir");
         // The trailing slash would make path resolution follow the link; the link itself is still
         // what must move.
         return T.Narrow("items/dirlink/");
       },
       "dirlink", "items/dirlink",
       [&](const std::string& InTrash) {
         EXPECT_TRUE(IsLink(InTrash));
         EXPECT_TRUE(Exists(Tree.Narrow("items/realdir/inside.txt")));
       }},
      {"a dangling link", [](TTempTree& T) { return T.Link("items/dangling", "nowhere"); },
       "dangling", "items/dangling",
       [](const std::string& InTrash) { EXPECT_TRUE(IsLink(InTrash)); }},
      {"a name that is not UTF-8",
       [](TTempTree& T) { return T.File("items/bad\xFF\xFE name", "raw"); }, "bad\xFF\xFE name",
       "items/bad\xFF\xFE name",
       [](const std::string& InTrash) { EXPECT_EQ(ReadFile(InTrash), "raw"); }},
      {"a path through a link to its folder is recorded without the link",
       [](TTempTree& T) {
         T.File("items/real/viaLink.txt");
         T.Link("items/alias", "real");
         // The parent folder is reached through the link "alias", but the recorded path must name
         // "real", the folder it resolves to.
         return T.Narrow("items/alias/viaLink.txt");
       },
       "viaLink.txt", "items/real/viaLink.txt", [](const std::string&) {}},
      {"a path with dot and double slashes",
       [](TTempTree& T) {
         T.File("items/sub/dotted.txt");
         // "." and doubled slashes must not appear in the recorded path.
         return T.Narrow() + "/items/./sub//dotted.txt";
       },
       "dotted.txt", "items/sub/dotted.txt", [](const std::string&) {}},
  };
  for (const TKind& Kind : Kinds) {
    SCOPED_TRACE(Kind.Name);
    // Make is run here, inside the loop, so each kind's items are created just before that kind is
    // trashed.
    const std::string Item = Kind.Make(Tree);
    const std::time_t Before = std::time(nullptr);
    const TTrashResult Result = TrashItem(Item);
    ASSERT_TRUE(Result.Ok) << Result.Error;
    ExpectTrashed(Tree.Narrow(Kind.Original), Kind.Trashed, Before);
    Kind.Check(Trash() + "/files/" + Kind.Trashed);
  }
}

// Three files named n.txt in different folders go to one trash: the first keeps its name, the next
// ones get ".2" and ".3" (there is never a ".1").
TEST_F(TTrashTest, SameNameGetsANewNameEachTime) {
  std::vector<std::string> Items;
  for (const char* Folder : {"x", "y", "z"})
    Items.push_back(Tree.File(std::string("items/") + Folder + "/n.txt", Folder));
  const std::time_t Before = std::time(nullptr);
  for (const std::string& Item : Items) {
    const TTrashResult Result = TrashItem(Item);
    ASSERT_TRUE(Result.Ok) << Result.Error;
  }
  ExpectTrashed(Items[0], "n.txt", Before);
  ExpectTrashed(Items[1], "n.txt.2", Before);
  ExpectTrashed(Items[2], "n.txt.3", Before);
  // Shows that "n.txt.2" holds the second item, so suffixes follow the order of trashing.
  EXPECT_EQ(ReadFile(Trash() + "/files/n.txt.2"), "y");
}

// The name n.txt is taken in files/ even though no .trashinfo claims it, so the new item must go
// to the next free name.
TEST_F(TTrashTest, LeftoverInFilesIsNeverReplaced) {
  // files/ holds an item without a .trashinfo (another program stopped half-way).
  Tree.File("data/Trash/files/n.txt", "leftover");
  Tree.Folder("data/Trash/info");
  const std::string Item = Tree.File("items/n.txt", "new");
  const std::time_t Before = std::time(nullptr);
  const TTrashResult Result = TrashItem(Item);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  ExpectTrashed(Item, "n.txt.2", Before);
  EXPECT_EQ(ReadFile(Trash() + "/files/n.txt"), "leftover");
  // No .trashinfo is made for the leftover, and it is not adopted as the new item's.
  EXPECT_FALSE(Exists(Trash() + "/info/n.txt.trashinfo"));
}

// At most 245 bytes of the name are kept, leaving room for ".trashinfo" (10 bytes) within 255;
// here bytes 245 and 246 form the two-byte character, so the cut drops it whole and keeps 244.
TEST_F(TTrashTest, LongNameIsShortenedInTheTrashOnly) {
  // 250 bytes, with a two-byte character where the cut for ".trashinfo" falls.
  const std::string Name = std::string(244, 'a') + "\xC3\xA9" + std::string(4, 'b');
  const std::string Item = Tree.File("items/" + Name);
  ASSERT_TRUE(Exists(Item));
  const TTrashResult Result = TrashItem(Item);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  EXPECT_FALSE(Exists(Item));
  // Exactly one .trashinfo is expected, and its name gives the stored name.
  const auto Infos = ListFolder(Trash() + "/info");
  ASSERT_EQ(Infos.size(), 1u);
  EXPECT_LE(Infos[0].size(), 255u);
  // The recorded path holds the full, uncut original name; only the names inside the trash are
  // shortened.
  EXPECT_EQ(PercentDecode(ParseTrashInfo(ReadFile(Trash() + "/info/" + Infos[0])).at("Path")),
            Item);
  // Removing the ".trashinfo" suffix gives the name the item has in files/.
  const std::string Stored = Infos[0].substr(0, Infos[0].size() - std::string(".trashinfo").size());
  EXPECT_TRUE(Exists(Trash() + "/files/" + Stored));
  EXPECT_EQ(Stored, std::string(244, 'a')) << "cut before the character, not inside it";
}

// Invalid UTF-8 is cut by bytes: with every byte a character of its own, 250 bytes become 245, not
// an empty name.
TEST_F(TTrashTest, NamesOfBytesThatAreNoCharactersAreCutButNeverToNothing) {
  // 250 bytes that all look like UTF-8 continuation bytes: each is a character of its own.
  const std::string Name(250, '\x80');
  const std::string Item = Tree.File("items/" + Name, "kept");
  const TTrashResult Result = TrashItem(Item);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  EXPECT_FALSE(Exists(Item));
  const auto Stored = ListFolder(Trash() + "/files");
  ASSERT_EQ(Stored.size(), 1u);
  EXPECT_EQ(Stored[0], std::string(245, '\x80'));
  EXPECT_EQ(ReadFile(Trash() + "/files/" + Stored[0]), "kept");
}

// TrashStoredName(Name, Attempt) yields the name in files/: attempt 1 is the name as is, attempt N
// above 1 adds ".N"; name plus suffix is cut to 245 bytes at a character boundary.
TEST(TrashStoredName, CutsWholeCharactersOnly) {
  const std::string Euro = "\xE2\x82\xAC";      // three bytes
  const std::string Clef = "\xF0\x9D\x84\x9E";  // four bytes
  struct TCase {
    std::string Name;
    int Attempt;
    std::string Expected;
  } Cases[] = {
      {"short.txt", 1, "short.txt"},
      {"short.txt", 2, "short.txt.2"},
      {std::string(245, 'a'), 1, std::string(245, 'a')},
      {std::string(246, 'a'), 1, std::string(245, 'a')},
      {std::string(250, 'a'), 12, std::string(242, 'a') + ".12"},
      {std::string(250, '\x80'), 1, std::string(245, '\x80')},
      {std::string(244, 'a') + Euro, 1, std::string(244, 'a')},
      {std::string(243, 'a') + Clef, 1, std::string(243, 'a')},
      {std::string(241, 'a') + Clef + "b", 1, std::string(241, 'a') + Clef},
      // A lead byte without its continuation bytes is one character of its own.
      {std::string(244, 'a') + "\xE2\x82" + "bbbb", 1, std::string(244, 'a') + "\xE2"},
      // Continuation bytes after a whole character are characters of their own.
      {Euro + std::string(250, '\x80'), 1, Euro + std::string(242, '\x80')},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(PercentEncodePath(Case.Name) + " attempt " + std::to_string(Case.Attempt));
    const std::string Stored = TrashStoredName(Case.Name, Case.Attempt);
    EXPECT_EQ(PercentEncodePath(Stored), PercentEncodePath(Case.Expected));
    // Checks the limit directly: a stored name plus ".trashinfo" never exceeds 255 bytes.
    EXPECT_LE(Stored.size() + std::string(".trashinfo").size(), 255u);
  }
}

// Any path inside the trash, the trash itself, or a folder holding the trash is refused with an
// error that mentions "trash folder", and the trash's contents stay unchanged.
TEST_F(TTrashTest, TheTrashAndWhatItHoldsAreRefused) {
  // A trash with one item in it.
  const std::string First = Tree.File("items/first.txt", "first");
  ASSERT_TRUE(TrashItem(First).Ok);
  const std::string Info = Trash() + "/info/first.txt.trashinfo";
  const std::string InfoText = ReadFile(Info);
  // A nested folder in files/, so a path deeper than the trash's top level is refused too.
  Tree.Folder("data/Trash/files/sub");
  const std::string Cases[] = {
      Trash(),
      Trash() + "/info",
      Trash() + "/files",
      Trash() + "/files/first.txt",
      Info,
      Trash() + "/files/sub",
      Trash() + "/../Trash/./info/",
      Tree.Narrow("data"),  // holds the trash
  };
  // After each refusal the same trash must still hold exactly the first item and its .trashinfo.
  for (const std::string& Path : Cases) {
    SCOPED_TRACE(Path);
    const TTrashResult Result = TrashItem(Path);
    EXPECT_FALSE(Result.Ok);
    EXPECT_NE(Result.Error.find("trash folder"), std::string::npos) << Result.Error;
    EXPECT_TRUE(Exists(Path));
    EXPECT_EQ(ReadFile(Info), InfoText);
    EXPECT_EQ(ListFolder(Trash() + "/info"), std::vector<std::string>{"first.txt.trashinfo"});
    EXPECT_EQ(ListFolder(Trash() + "/files"), (std::vector<std::string>{"first.txt", "sub"}));
  }
  // Reached through a link to the trash's folder: the same folder, refused as well.
  const std::string Link = Tree.Link("items/trashlink", Trash());
  // Resolving through the link reaches the trash's info/ folder, which must be refused like the
  // direct path.
  EXPECT_FALSE(TrashItem(Link + "/info").Ok);
  EXPECT_TRUE(Exists(Trash() + "/info"));
  // The link itself is no part of the trash.
  EXPECT_TRUE(TrashItem(Link).Ok);
}

// RenameWithoutReplacing(FromDir, Name, ToDir, Name) works on directory descriptors; when the
// target name is taken, whatever its type, it fails with EEXIST and leaves both entries as they
// were.
TEST(RenameWithoutReplacing, MovesOrKeepsBoth) {
  struct TCase {
    const char* Name;
    // Both hooks create entries under the tree; the "to" folder itself is made by the loop.
    std::function<void(TTempTree&)> MakeSource;  // makes "from/item"
    std::function<void(TTempTree&)> MakeTarget;  // makes "to/item", or nothing
    bool Moves;
  };
  const auto File = [](TTempTree& T) { T.File("from/item", "source"); };
  const auto Folder = [](TTempTree& T) { T.File("from/item/inside", "source"); };
  const auto Link = [](TTempTree& T) { T.Link("from/item", "nowhere"); };
  const auto Nothing = [](TTempTree&) {};
  const auto TargetFile = [](TTempTree& T) { T.File("to/item", "target"); };
  const auto TargetEmptyFolder = [](TTempTree& T) { T.Folder("to/item"); };
  const TCase Cases[] = {
      {"a file to a free name", File, Nothing, true},
      {"a folder to a free name", Folder, Nothing, true},
      {"a link to a free name", Link, Nothing, true},
      {"a file onto a file", File, TargetFile, false},
      {"a link onto a file", Link, TargetFile, false},
      {"a folder onto an empty folder", Folder, TargetEmptyFolder, false},
      {"a folder onto a file", Folder, TargetFile, false},
      {"a file onto an empty folder", File, TargetEmptyFolder, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTempTree Tree;
    Tree.Folder("to");
    Case.MakeSource(Tree);
    Case.MakeTarget(Tree);
    const bool TargetExisted = Exists(Tree.Narrow("to/item"));
    // Recorded before the rename, so the failure cases can show the target's content did not
    // change.
    const std::string TargetBefore = ReadFile(Tree.Narrow("to/item"));
    const int From = open(Tree.Narrow("from").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int To = open(Tree.Narrow("to").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(From, 0);
    ASSERT_GE(To, 0);
    // Cleared so the value read afterwards can only come from this call.
    errno = 0;
    const int Result = RenameWithoutReplacing(From, "item", To, "item");
    // Saved right away, since the close calls below may change errno.
    const int Error = errno;
    close(From);
    close(To);
    if (Case.Moves) {
      EXPECT_EQ(Result, 0) << std::strerror(Error);
      EXPECT_FALSE(Exists(Tree.Narrow("from/item")));
      EXPECT_TRUE(Exists(Tree.Narrow("to/item")));
      continue;
    }
    EXPECT_EQ(Result, -1);
    EXPECT_EQ(Error, EEXIST) << std::strerror(Error);
    EXPECT_TRUE(Exists(Tree.Narrow("from/item")));
    EXPECT_EQ(Exists(Tree.Narrow("to/item")), TargetExisted);
    EXPECT_EQ(ReadFile(Tree.Narrow("to/item")), TargetBefore);
    // After a refusal "to" must hold only the original target, with no temporary or partly moved
    // entry beside it.
    EXPECT_EQ(ListFolder(Tree.Narrow("to")), std::vector<std::string>{"item"});
  }
}

// A relative path is resolved against the current directory at the time of the call, and the
// absolute form is what gets recorded.
TEST_F(TTrashTest, RelativePathIsTakenFromTheCurrentFolder) {
  const std::string Item = Tree.File("items/rel.txt");
  char Saved[4096];
  ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
  ASSERT_EQ(chdir(Tree.Narrow("items").c_str()), 0);
  const std::time_t Before = std::time(nullptr);
  const TTrashResult Result = TrashItem("rel.txt");
  // The directory is restored before any assertion can end the test, so a failure does not leave
  // later tests in the wrong folder.
  ASSERT_EQ(chdir(Saved), 0);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  ExpectTrashed(Item, "rel.txt", Before);
}

// Every failure must return an error text, leave the item as it was (missing stays missing), and
// leave no entry in info/ or files/.
TEST_F(TTrashTest, FailuresLeaveTheItemAndNoInfo) {
  // Make prepares the case's tree and returns the path to trash.
  struct TFailure {
    const char* Name;
    std::function<std::string(TTempTree&)> Make;  // sets up, gives the path to pass
  };
  const TFailure Failures[] = {
      {"a missing item", [](TTempTree& T) { return T.Narrow("items/missing.txt"); }},
      {"info/ is a file",
       [](TTempTree& T) {
         T.File("data/Trash/info", "not a folder");
         return T.File("items/a.txt");
       }},
      {"files/ is a file",
       [](TTempTree& T) {
         T.File("data/Trash/files", "not a folder");
         return T.File("items/a.txt");
       }},
      {"the trash folder is a file",
       [](TTempTree& T) {
         T.File("data/Trash", "not a folder");
         return T.File("items/a.txt");
       }},
      {"a folder that holds the trash itself",
       [](TTempTree& T) {
         T.File("data/inner.txt");
         return T.Narrow("data");
       }},
      {"the root", [](TTempTree&) { return std::string("/"); }},
      {"a name of '..'",
       [](TTempTree& T) {
         T.File("items/sub/a.txt");
         return T.Narrow("items/sub/..");
       }},
      {"a name of '.'",
       [](TTempTree& T) {
         T.File("items/sub/a.txt");
         return T.Narrow("items/sub/.");
       }},
  };
  for (const TFailure& Case : Failures) {
    SCOPED_TRACE(Case.Name);
    // Each case gets its own tree, and its own XDG_DATA_HOME for the duration of the case, so a
    // broken trash layout from one case cannot affect the next.
    TTempTree Own;
    TScopedEnv Home("XDG_DATA_HOME", Own.Narrow("data"));
    const std::string Item = Case.Make(Own);
    // Lets the check below also cover cases where the path never existed.
    const bool Existed = Exists(Item);
    const TTrashResult Result = TrashItem(Item);
    EXPECT_FALSE(Result.Ok);
    EXPECT_FALSE(Result.Error.empty());
    EXPECT_EQ(Exists(Item), Existed) << Item;
    // ListFolder returns nothing when the folder is missing or is a file, so those layouts pass
    // this check.
    for (const std::string& Info : ListFolder(Own.Narrow("data/Trash/info")))
      ADD_FAILURE() << "left behind: " << Info;
    for (const std::string& Entry : ListFolder(Own.Narrow("data/Trash/files")))
      ADD_FAILURE() << "moved: " << Entry;
  }
}

TEST_F(TTrashTest, FolderWithoutReadRightsStillGivesUpItsItem) {
  // Root ignores the mode bits, so the refused read right would not be tested.
  if (geteuid() == 0) GTEST_SKIP() << "rights are not enforced for root";
  const std::string Item = Tree.File("items/locked/a.txt");
  // Mode 0300 lets the folder be searched and written but not listed; the item is reached and
  // moved by name alone.
  ASSERT_EQ(chmod(Tree.Narrow("items/locked").c_str(), 0300), 0);  // write and search only
  const std::time_t Before = std::time(nullptr);
  const TTrashResult Result = TrashItem(Item);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  ExpectTrashed(Item, "a.txt", Before);
}

TEST_F(TTrashTest, InfoFolderWithoutWriteRightsFails) {
  if (geteuid() == 0) GTEST_SKIP() << "rights are not enforced for root";
  Tree.Folder("data/Trash/files");
  const std::string Info = Tree.Folder("data/Trash/info");
  // Mode 0500 makes info/ read-only, so no .trashinfo can be written there.
  ASSERT_EQ(chmod(Info.c_str(), 0500), 0);
  const std::string Item = Tree.File("items/a.txt");
  const TTrashResult Result = TrashItem(Item);
  EXPECT_FALSE(Result.Ok);
  EXPECT_NE(Result.Error.find("info"), std::string::npos) << Result.Error;
  EXPECT_TRUE(Exists(Item));
  // The item must not be moved into files/ when its .trashinfo cannot be written.
  EXPECT_TRUE(ListFolder(Tree.Narrow("data/Trash/files")).empty());
}

// A missing trash is made at every level (Trash, files, info) as folders with mode 0700.
TEST_F(TTrashTest, HomeTrashIsMadeWhenMissing) {
  const std::string Item = Tree.File("items/a.txt");
  ASSERT_FALSE(Exists(Tree.Narrow("data")));
  ASSERT_TRUE(TrashItem(Item).Ok);
  for (const std::string& Folder : {Trash(), Trash() + "/files", Trash() + "/info"}) {
    struct stat St {};
    ASSERT_EQ(stat(Folder.c_str(), &St), 0) << Folder;
    EXPECT_TRUE(S_ISDIR(St.st_mode));
    EXPECT_EQ(St.st_mode & 0777, 0700u) << Folder;
  }
}

// An unset, empty or relative XDG_DATA_HOME falls back to HOME/.local/share; a trailing slash on
// either variable is dropped.
TEST(HomeTrashDir, FollowsTheEnvironment) {
  struct TCase {
    std::optional<std::string> DataHome, Home;
    std::string Expected;
  } Cases[] = {
      {"/x/data", "/h", "/x/data/Trash"},
      {"/x/data/", "/h", "/x/data/Trash"},
      {std::nullopt, "/h", "/h/.local/share/Trash"},
      {"", "/h", "/h/.local/share/Trash"},
      {"relative/data", "/h/", "/h/.local/share/Trash"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.DataHome.value_or("(unset)") + " " + Case.Home.value_or("(unset)"));
    TScopedEnv DataHome("XDG_DATA_HOME", Case.DataHome);
    TScopedEnv Home("HOME", Case.Home);
    EXPECT_EQ(HomeTrashDir(), Case.Expected);
  }
}

// A user id that is not ours, for fixtures that play another user (only root can make them).
constexpr uid_t OtherUid = 54321;

// Only root can hand files to another user id, so cases that need one are skipped otherwise.
bool CanPlayOtherUsers() {
  return geteuid() == 0;
}

// lchown changes the entry itself, so a link is given away rather than its target.
void GiveToOtherUser(const std::string& Path) {
  ASSERT_EQ(lchown(Path.c_str(), OtherUid, OtherUid), 0) << Path;
}

// OpenTopDirTrash picks .Trash/<uid> inside a shared .Trash that is a real folder with the sticky
// bit, and otherwise falls back to .Trash-<uid>; only a bad own trash fails.
TEST(OpenTopDirTrash, ChoosesTheSharedOrTheOwnTrash) {
  const std::string Uid = UidText();
  struct TCase {
    const char* Name;
    std::function<void(TTempTree&)> Make;  // in the top folder "top"
    // An empty Expected means the call must fail and leave no open descriptor.
    std::string Expected;                  // relative to "top"; empty: failure
    bool NeedsOtherUser = false;
  };
  const TCase Cases[] = {
      {"nothing there yet: own trash", [](TTempTree&) {}, ".Trash-" + Uid},
      {"a shared trash with the sticky bit",
       [](TTempTree& T) { chmod(T.Folder("top/.Trash").c_str(), 01777); }, ".Trash/" + Uid},
      {"a shared trash with our folder in it already",
       [&](TTempTree& T) {
         chmod(T.Folder("top/.Trash").c_str(), 01777);
         chmod(T.Folder("top/.Trash/" + Uid).c_str(), 0700);
       },
       ".Trash/" + Uid},
      {"a shared trash without the sticky bit",
       [](TTempTree& T) { chmod(T.Folder("top/.Trash").c_str(), 0777); }, ".Trash-" + Uid},
      {"a shared trash that is a link",
       [](TTempTree& T) {
         chmod(T.Folder("elsewhere").c_str(), 01777);
         T.Link("top/.Trash", T.Narrow("elsewhere"));
       },
       ".Trash-" + Uid},
      {"a shared trash that is a file", [](TTempTree& T) { T.File("top/.Trash"); },
       ".Trash-" + Uid},
      {"our place in the shared trash is a file",
       [&](TTempTree& T) {
         chmod(T.Folder("top/.Trash").c_str(), 01777);
         T.File("top/.Trash/" + Uid);
       },
       ".Trash-" + Uid},
      {"our place in the shared trash is a link to a folder of ours",
       [&](TTempTree& T) {
         chmod(T.Folder("top/.Trash").c_str(), 01777);
         chmod(T.Folder("elsewhere").c_str(), 0700);
         T.Link("top/.Trash/" + Uid, T.Narrow("elsewhere"));
       },
       ".Trash-" + Uid},
      {"our place in the shared trash can be written to by others",
       [&](TTempTree& T) {
         chmod(T.Folder("top/.Trash").c_str(), 01777);
         chmod(T.Folder("top/.Trash/" + Uid).c_str(), 0777);
       },
       ".Trash-" + Uid},
      {"our place in the shared trash belongs to another user",
       [&](TTempTree& T) {
         chmod(T.Folder("top/.Trash").c_str(), 01777);
         GiveToOtherUser(T.Folder("top/.Trash/" + Uid));
       },
       ".Trash-" + Uid, true},
      {"a shared trash owned by another user",
       [&](TTempTree& T) {
         const std::string Shared = T.Folder("top/.Trash");
         chmod(Shared.c_str(), 01777);
         GiveToOtherUser(Shared);
       },
       ".Trash/" + Uid, true},
      {"the own trash exists already",
       [&](TTempTree& T) { chmod(T.Folder("top/.Trash-" + Uid).c_str(), 0700); }, ".Trash-" + Uid},
      {"the own trash is a link",
       [&](TTempTree& T) { T.Link("top/.Trash-" + Uid, T.Folder("elsewhere")); }, ""},
      {"the own trash is a file", [&](TTempTree& T) { T.File("top/.Trash-" + Uid); }, ""},
      {"the own trash can be written to by others",
       [&](TTempTree& T) { chmod(T.Folder("top/.Trash-" + Uid).c_str(), 0777); }, ""},
      {"the own trash belongs to another user",
       [&](TTempTree& T) { GiveToOtherUser(T.Folder("top/.Trash-" + Uid)); }, "", true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Cases needing another user are skipped one by one, so the rest still run without root.
    if (Case.NeedsOtherUser && !CanPlayOtherUsers()) continue;
    TTempTree Tree;
    const std::string Top = Tree.Folder("top");
    Case.Make(Tree);
    TTrashFolder Trash;
    const TTrashResult Result = OpenTopDirTrash(Top, getuid(), Trash);
    if (Case.Expected.empty()) {
      EXPECT_FALSE(Result.Ok);
      EXPECT_FALSE(Result.Error.empty());
      EXPECT_FALSE(Trash.Fd.Valid());
      continue;
    }
    ASSERT_TRUE(Result.Ok) << Result.Error;
    // Trash.Path is the full path of the folder chosen, for both the shared and the own trash.
    EXPECT_EQ(Trash.Path, Top + "/" + Case.Expected);
    struct stat St {
    }, Opened{};
    ASSERT_EQ(lstat(Trash.Path.c_str(), &St), 0);
    EXPECT_TRUE(S_ISDIR(St.st_mode));
    ASSERT_EQ(fstat(Trash.Fd.Get(), &Opened), 0);
    // Compares inode numbers so the open descriptor is shown to be the very folder named by
    // Trash.Path.
    EXPECT_EQ(Opened.st_ino, St.st_ino) << "the descriptor is the folder named";
    EXPECT_EQ(St.st_uid, getuid());
    // Whether found or newly made, the chosen folder belongs to this user with mode 0700.
    EXPECT_EQ(St.st_mode & 0777, 0700u);
  }
}

// Another user owns the shared .Trash of a mount and can rename anything in it. The test plays
// that user: it swaps this user's folder .Trash/$uid with a link to a folder of its own
// (renameat2 RENAME_EXCHANGE, as the owner of .Trash may), once between the steps of a
// trashing, and then without pause while items are trashed. Every item must end in a trash
// folder of this user, or stay where it was; never in the other user's folder.
class TSharedTrashRaceTest : public ::testing::Test {
 protected:
  // Builds the shared trash top/.Trash (sticky, world-writable), this user's folder inside it, and
  // a link "swap" beside it that leads to the other user's folder; without root the ownership is
  // not changed.
  void SetUp() override {
    Top = Tree.Folder("top");
    const std::string Shared = Tree.Folder("top/.Trash");
    ASSERT_EQ(chmod(Shared.c_str(), 01777), 0);
    Theirs = Tree.Folder("theirs");
    // World-writable so that anything this user moves there by mistake is not stopped by rights
    // and shows up in ExpectNothingInTheirs.
    ASSERT_EQ(chmod(Theirs.c_str(), 0777), 0);
    if (CanPlayOtherUsers()) {
      GiveToOtherUser(Shared);
      GiveToOtherUser(Theirs);
    }
    Mine = Shared + "/" + UidText();
    ASSERT_EQ(mkdir(Mine.c_str(), 0700), 0);
    // The inode saved here lets MineNow find the folder under whichever name it has after swaps.
    ASSERT_EQ(stat(Mine.c_str(), &MineSt), 0);
    Swap = Tree.Link("top/.Trash/swap", Theirs);
    if (CanPlayOtherUsers()) GiveToOtherUser(Swap);
  }

  // Each successful exchange swaps what the names Mine and Swap refer to: after an odd number,
  // Mine is the link to Theirs and Swap is this user's folder.
  bool Exchange() const {
    return renameat2(AT_FDCWD, Mine.c_str(), AT_FDCWD, Swap.c_str(), RENAME_EXCHANGE) == 0;
  }

  // Where this user's own .Trash/$uid folder is now: under its name, or under the swap's.
  std::string MineNow() const {
    struct stat St {};
    // stat follows links, so the lstat-based IsLink check is needed to tell the real folder under
    // "swap" from a link that leads to it.
    return stat(Swap.c_str(), &St) == 0 && St.st_ino == MineSt.st_ino && !IsLink(Swap) ? Swap
                                                                                       : Mine;
  }

  // Trashes a new file through the steps of TrashItem; Between runs after the trash is chosen.
  std::string TrashOne(int Number, const std::function<void()>& Between) {
    // Each call makes a file with a distinct name, so trashed names never collide.
    const std::string Item = Tree.File("items/f" + std::to_string(Number), "secret");
    TTrashItem Found;
    EXPECT_TRUE(OpenTrashItem(Item, Found).Ok);
    TTrashFolder Trash;
    // If no trash can be opened, the move is skipped and the item stays in place, which
    // ExpectOwnTrashOrInPlace allows.
    if (OpenTopDirTrash(Top, getuid(), Trash).Ok) {
      Between();
      MoveIntoTrash(Trash, Found);
    }
    return Item;
  }

  // The item is where it was, or in files/ of one of this user's trash folders.
  void ExpectOwnTrashOrInPlace(const std::string& Item) {
    const std::string Name = Item.substr(Item.rfind('/') + 1);
    // Booleans sum as 0 or 1, so Places counts the places holding the item; exactly one means it
    // was neither lost nor copied.
    const int Places = Exists(Item) + Exists(MineNow() + "/files/" + Name) +
                       Exists(Top + "/.Trash-" + UidText() + "/files/" + Name);
    EXPECT_EQ(Places, 1) << Item;
  }

  void ExpectNothingInTheirs() {
    std::error_code Error;
    // The error is ignored: a folder that cannot be walked yields no entries.
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Theirs, Error))
      ADD_FAILURE() << "in the other user's folder: " << Entry.path();
  }

  TTempTree Tree;
  std::string Top, Theirs, Mine, Swap;
  struct stat MineSt {};
};

TEST_F(TSharedTrashRaceTest, FolderSwappedAfterItWasChosen) {
  // One exchange after the trash is chosen and opened but before the move, so the folder's name
  // now leads to the other user's folder.
  const std::string Item = TrashOne(0, [&] { ASSERT_TRUE(Exchange()); });
  ExpectNothingInTheirs();
  ExpectOwnTrashOrInPlace(Item);
  // The move goes through the descriptor opened before the swap, not through the path.
  EXPECT_FALSE(Exists(Item)) << "the folder held open is still this user's";
}

TEST_F(TSharedTrashRaceTest, FolderSwappedAllTheTime) {
  std::atomic<bool> Stop{false};
  // Counted so the test can show the swaps really ran alongside the trashing.
  std::atomic<int> Swaps{0};
  std::thread Swapper([&] {
    while (!Stop.load(std::memory_order_relaxed)) {
      if (Exchange()) Swaps.fetch_add(1, std::memory_order_relaxed);
    }
  });
  std::vector<std::string> Items;
  for (int Number = 0; Number < 200; ++Number)
    Items.push_back(TrashOne(Number, [] {}));
  Stop = true;
  Swapper.join();
  // Without at least one swap the race would not have been exercised.
  EXPECT_GT(Swaps.load(), 0);
  ExpectNothingInTheirs();
  for (const std::string& Item : Items)
    ExpectOwnTrashOrInPlace(Item);
}

// MountTopDir walks up to the highest folder still on the same device as the given one.
TEST(MountTopDir, IsTheHighestFolderOnTheSameDevice) {
  TTempTree Tree;
  const std::string Folder = Tree.Folder("a/b");
  const std::string Top = MountTopDir(Folder);
  // The top must be a prefix of the folder's path.
  EXPECT_EQ(Folder.compare(0, Top.size(), Top), 0) << Top << " is not above " << Folder;
  struct stat FolderSt {
  }, TopSt{};
  ASSERT_EQ(stat(Folder.c_str(), &FolderSt), 0);
  ASSERT_EQ(stat(Top.c_str(), &TopSt), 0);
  EXPECT_EQ(TopSt.st_dev, FolderSt.st_dev);
  if (Top != "/") {
    struct stat ParentSt {};
    // Cuts off the last component but keeps at least "/": "/a/b" gives "/a", and "/tmp" gives "/"
    // because rfind returns 0.
    const std::string Parent = Top.substr(0, std::max<std::size_t>(Top.rfind('/'), 1));
    ASSERT_EQ(stat(Parent.c_str(), &ParentSt), 0);
    // The parent lies on another device, so the top is the highest folder on this one.
    EXPECT_NE(ParentSt.st_dev, TopSt.st_dev);
  }
  EXPECT_EQ(MountTopDir("/"), "/");
}

TEST(TrashInfoText, HasTheFreedesktopLayout) {
  std::tm When{};
  When.tm_year = 2024 - 1900;
  // std::tm counts months from zero, so 1 stands for the second month.
  When.tm_mon = 1;
  When.tm_mday = 29;
  When.tm_hour = 13;
  When.tm_min = 5;
  When.tm_sec = 9;
  // Space, '%', and every byte above 0x7F are percent-encoded with upper-case hex, and the date is
  // written from the fields as given, without conversion to another zone.
  EXPECT_EQ(TrashInfoText("/a b/\xC3\xBC%/x\xFF", When),
            "[Trash Info]\nPath=/a%20b/%C3%BC%25/x%FF\nDeletionDate=2024-02-29T13:05:09\n");
}

TEST(PercentEncodePath, RoundTripsEveryByte) {
  // Every byte value except zero, which a path cannot hold.
  std::string All;
  for (int Byte = 1; Byte < 256; ++Byte)
    All += static_cast<char>(Byte);
  const std::string Cases[] = {"/plain/path.txt", "/with space/and'quote\"",
                               "/-rf;$(x)`y`",    "/\xFF\xFE\x80",
                               "/100%/%41",       All};
  for (const std::string& Path : Cases) {
    const std::string Encoded = PercentEncodePath(Path);
    EXPECT_EQ(PercentDecode(Encoded), Path);
    // After encoding only letters, digits, "-_.~", '/' and the '%' of escapes may remain.
    for (const char C : Encoded) {
      const bool Plain = std::isalnum(static_cast<unsigned char>(C)) ||
                         std::string_view("-_.~/%").find(C) != std::string_view::npos;
      EXPECT_TRUE(Plain) << "unencoded byte " << int(static_cast<unsigned char>(C)) << " in "
                         << Encoded;
    }
  }
  EXPECT_EQ(PercentEncodePath("/a b"), "/a%20b");
  EXPECT_EQ(FileUrlFromPath("/a b/c"), "file:///a%20b/c");
  // Incomplete or non-hex escapes are kept literally, while valid ones after them are still
  // decoded.
  EXPECT_EQ(PercentDecode("%4"), "%4");
  EXPECT_EQ(PercentDecode("%zz%41"), "%zzA");
}

// An item on another device than the home trash goes to the trash at the top of its own mount.
// Uses /dev/shm when it is a separate, writable mount without a trash of this user yet, and
// removes what it made there.
TEST_F(TTrashTest, ItemOnAnotherDeviceGoesToItsMountsTrash) {
  // The mount's own trash is used, so this test only runs where /dev/shm is a writable mount top
  // on another device than the tree.
  const std::string Shm = "/dev/shm";
  struct stat ShmSt {
  }, TreeSt{};
  if (stat(Shm.c_str(), &ShmSt) != 0 || stat(Tree.Narrow().c_str(), &TreeSt) != 0 ||
      ShmSt.st_dev == TreeSt.st_dev || access(Shm.c_str(), W_OK) != 0 || MountTopDir(Shm) != Shm)
    GTEST_SKIP() << "no separate writable mount at " << Shm;
  const std::string OwnTrash = Shm + "/.Trash-" + UidText();
  // Skipped rather than run when a trash exists there, so an existing trash is never written to or
  // removed by the cleanup.
  if (Exists(OwnTrash) || Exists(Shm + "/.Trash")) GTEST_SKIP() << "a trash exists there already";

  std::string Scratch = Shm + "/sf-shell-XXXXXX";
  ASSERT_NE(mkdtemp(Scratch.data()), nullptr);
  // The destructor removes the scratch folder and the trash it made, even when an assertion ends
  // the test early.
  struct TCleanup {
    std::string A, B;
    ~TCleanup() {
      std::error_code Error;
      std::filesystem::remove_all(A, Error);
      std::filesystem::remove_all(B, Error);
    }
  } Cleanup{Scratch, OwnTrash};

  const std::string Item = Scratch + "/far away.txt";
  { std::ofstream(Item) << "far"; }
  const TTrashResult Result = TrashItem(Item);
  ASSERT_TRUE(Result.Ok) << Result.Error;
  EXPECT_FALSE(Exists(Item));
  EXPECT_EQ(ReadFile(OwnTrash + "/files/far away.txt"), "far");
  const auto Keys = ParseTrashInfo(ReadFile(OwnTrash + "/info/far away.txt.trashinfo"));
  EXPECT_EQ(PercentDecode(Keys.at("Path")), Item);
  // The item must not also have been placed in the home trash.
  EXPECT_TRUE(ListFolder(Trash() + "/files").empty()) << "nothing in the home trash";
}

}  // namespace
