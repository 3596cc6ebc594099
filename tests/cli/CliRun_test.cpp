// searchfiles-cli end to end: the real program on fixture trees, its output, messages and exit
// status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cli/CliTestHelpers.h"

namespace {

// The platform's preferred separator as a char ('/' on POSIX, '\' on Windows), for expected paths
// the program joins itself, such as "./notes.md".
const char Separator = static_cast<char>(std::filesystem::path::preferred_separator);

// Reverses a copy, giving the order -r is expected to print.
std::vector<std::string> Reversed(std::vector<std::string> Items) {
  std::reverse(Items.begin(), Items.end());
  return Items;
}

// A message on standard error is one line naming the program.
void ExpectOneLineMessage(const std::string& Err, const std::string& Text) {
  // rfind at position 0 can only match at the start, so this checks the prefix; the two checks
  // below make the one line feed the last byte.
  EXPECT_EQ(Err.rfind("searchfiles-cli: ", 0), 0u) << Err;
  EXPECT_NE(Err.find(Text), std::string::npos) << Err;
  EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
  EXPECT_EQ(Err.back(), '\n');
}

// Names the search must tell apart: readme.txt in three letter cases at several depths, and near
// misses (README.TXT.bak, readme.tx) that whole-name matching leaves out. A folder Data can also
// be hit, and the sizes 3 and 5 appear in --long output. GoogleTest builds a fresh fixture, and so
// a fresh tree, for each test.
class CliRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tree.File("readme.txt", 3);
    Tree.File("README.TXT.bak");
    Tree.File("docs/ReadMe.txt", 5);
    Tree.File("docs/readme.tx");
    Tree.File("docs/deep/er/readme.txt");
    Tree.Folder("Data/empty");
    Tree.File("Data/readme.txt");
    Tree.File("other/notes.md");
  }

  // Every file named readme.txt in any letter case, sorted, because tests compare it with a sorted
  // copy of output whose order follows the walk.
  std::vector<std::string> ReadmeHits() const {
    return SortedCopy({Tree.Bytes("readme.txt"), Tree.Bytes("docs/ReadMe.txt"),
                       Tree.Bytes("docs/deep/er/readme.txt"), Tree.Bytes("Data/readme.txt")});
  }

  TTempTree Tree;
};

TEST_F(CliRunTest, PrintsTheFullPathOfEveryHit) {
  TCliRun Run = RunCli({"-n", "readme.txt", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Err, "");
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)), ReadmeHits());
  EXPECT_EQ(Run.Out.back(), '\n');
}

TEST_F(CliRunTest, FolderIsAHitAndItsContentsAreSearched) {
  // The space after the comma is not part of a name, and case is ignored, so "data" hits the
  // folder Data.
  TCliRun Run = RunCli({"-n", "data, README.txt", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Expected = ReadmeHits();
  Expected.push_back(Tree.Bytes("Data"));
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)), SortedCopy(Expected));
}

TEST_F(CliRunTest, NullEndsRecords) {
  TCliRun Run = RunCli({"-0", "-n", "readme.txt", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Out.find('\n'), std::string::npos);
  ASSERT_FALSE(Run.Out.empty());
  EXPECT_EQ(Run.Out.back(), '\0');
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out, '\0')), ReadmeHits());
}

TEST_F(CliRunTest, LongPrintsNameLocationSizeAndType) {
  TCliRun Run = RunCli({"--long", "-n", "readme.txt,data", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Rows;
  std::string TxtType;
  for (const std::string& Record : SplitRecords(Run.Out)) {
    // SplitRecords treats the separator as a record's end, so a tab is appended to close the
    // fourth field: name, folder, size, type.
    std::vector<std::string> Fields = SplitRecords(Record + "\t", '\t');
    ASSERT_EQ(Fields.size(), 4u) << Record;
    Rows.push_back(Fields[0] + "|" + Fields[1] + "|" + Fields[2]);
    // A folder's type column differs from a text file's, so only the files are checked against one
    // another.
    if (Fields[0] == "Data") continue;
    // One description per extension, whatever the system calls it.
    if (TxtType.empty()) TxtType = Fields[3];
    EXPECT_EQ(Fields[3], TxtType) << Record;
  }
  // A hit at the root has the root's own text as its folder, and the empty files and the folder
  // Data show size 0.
  EXPECT_EQ(SortedCopy(Rows), SortedCopy({
                                  "readme.txt|" + Tree.Bytes("") + "|3",
                                  "ReadMe.txt|" + Tree.Bytes("docs") + "|5",
                                  "readme.txt|" + Tree.Bytes("docs/deep/er") + "|0",
                                  "readme.txt|" + Tree.Bytes("Data") + "|0",
                                  "Data|" + Tree.Bytes("") + "|0",
                              }));
}

// Hits whose keys all differ, so that every order is known in advance.
class CliSortTest : public ::testing::Test {
 protected:
  // The sizes 9, 10, 300 and 1000 differ in digit count, so a size sort that compared text would
  // put 10 before 9.
  void SetUp() override {
    Tree.File("B.txt", 300);
    Tree.File("sub/a.txt", 9);
    Tree.File("Sub2/readme", 10);
    Tree.File("sub/deeper/ZETA", 1000);
  }
  TTempTree Tree;
};

TEST_F(CliSortTest, EachSortKeyInBothDirections) {
  // Names compare by bytes, uppercase first (B < Z < a < r), and the type key is expected to give
  // this same order here.
  const std::vector<std::string> ByName = {Tree.Bytes("B.txt"), Tree.Bytes("sub/deeper/ZETA"),
                                           Tree.Bytes("sub/a.txt"), Tree.Bytes("Sub2/readme")};
  // Locations compare the same way: the root, then Sub2 before sub, then sub/deeper.
  const std::vector<std::string> ByLocation = {Tree.Bytes("B.txt"), Tree.Bytes("Sub2/readme"),
                                               Tree.Bytes("sub/a.txt"),
                                               Tree.Bytes("sub/deeper/ZETA")};
  const std::vector<std::string> BySize = {Tree.Bytes("sub/a.txt"), Tree.Bytes("Sub2/readme"),
                                           Tree.Bytes("B.txt"), Tree.Bytes("sub/deeper/ZETA")};
  struct TCase {
    std::string Key;
    std::vector<std::string> Expected;
  } Cases[] = {{"name", ByName}, {"type", ByName}, {"location", ByLocation}, {"size", BySize}};
  for (const TCase& Case : Cases) {
    for (bool Reverse : {false, true}) {
      SCOPED_TRACE(Case.Key + (Reverse ? " reversed" : ""));
      // The lowercase names still reach B.txt and ZETA, since matching ignores case.
      std::vector<std::string> Args = {"--sort=" + Case.Key, "-n", "a.txt,b.txt,readme,zeta",
                                       Tree.Bytes()};
      if (Reverse) Args.insert(Args.begin(), "-r");
      TCliRun Run = RunCli(Args);
      EXPECT_EQ(Run.ExitCode, 0);
      EXPECT_EQ(Run.Err, "");
      EXPECT_EQ(SplitRecords(Run.Out), Reverse ? Reversed(Case.Expected) : Case.Expected);
    }
  }
}

TEST(CliOrderTest, EqualKeysKeepTheOrderFound) {
  TTempTree Tree;
  // Six empty files of one name, so name, type and size tie for every hit and only the folder
  // differs.
  for (const char* Folder : {"d1", "d2", "d3", "d4", "d5", "d6"}) {
    Tree.File(std::string(Folder) + "/x.txt");
  }
  const std::vector<std::string> Base = {"-n", "x.txt", Tree.Bytes()};
  // A run with no sort key gives the order the walk found, the reference for every case.
  TCliRun Found = RunCli(Base);
  ASSERT_EQ(Found.ExitCode, 0);
  const std::vector<std::string> OrderFound = SplitRecords(Found.Out);
  ASSERT_EQ(OrderFound.size(), 6u);

  // A sort key with ties must keep the found order, even with -r, which reverses only what the key
  // orders; -r alone reverses the found order.
  struct TCase {
    std::vector<std::string> Options;
    bool ExpectReversed;
  } Cases[] = {
      {{"--sort=name"}, false}, {{"--sort=name", "-r"}, false}, {{"--sort=type", "-r"}, false},
      {{"--sort=size"}, false}, {{"--sort=size", "-r"}, false}, {{"-r"}, true},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args = Case.Options;
    Args.insert(Args.end(), Base.begin(), Base.end());
    TCliRun Run = RunCli(Args);
    EXPECT_EQ(SplitRecords(Run.Out), Case.ExpectReversed ? Reversed(OrderFound) : OrderFound)
        << Case.Options[0];
  }
}

// A names file of many names, the tree's among them in other cases and twice: the hits of those,
// and for --missing every other name once, its first spelling, in the order given.
TEST_F(CliRunTest, ALargeNamesFileFindsItsNamesAndTellsTheMissingOnes) {
  const std::string NamesFile = (Tree.Root() / "names.list").string();
  std::string Missing;
  {
    std::ofstream Out(NamesFile, std::ios::binary);
    for (int I = 0; I < 100000; ++I) {
      const std::string Name = "name-" + std::to_string(I) + ".txt";
      // Odd lines end with CRLF and even ones with LF, so both line ends must yield the same
      // names.
      Out << Name << (I % 2 != 0 ? "\r\n" : "\n");
      // No generated name matches anything, so Missing, in file order with LF ends, is exactly
      // what --missing must print.
      Missing += Name + "\n";
      // Inserted lines: README.TXT hits in any case; one line holds two names, one quoted, split
      // by a comma; NAME-5.TXT and name-5.txt repeat the name written at I=5, which must be
      // printed once, as first spelled.
      if (I == 500) Out << "README.TXT\n";
      if (I == 70000) Out << "\"notes.md\", readme.TXT\n";
      if (I == 90000) Out << "NAME-5.TXT, name-5.txt\n";
    }
  }
  TCliRun Run = RunCli({"-f", NamesFile, Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Err, "");
  std::vector<std::string> Expected = ReadmeHits();
  Expected.push_back(Tree.Bytes("other/notes.md"));
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)), SortedCopy(Expected));

  Run = RunCli({"--missing", "-f", NamesFile, Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_EQ(Run.Err, "");
  // EXPECT_TRUE instead of EXPECT_EQ, so a failure reports only the two sizes rather than
  // megabytes of text.
  EXPECT_TRUE(Run.Out == Missing) << Run.Out.size() << " bytes, " << Missing.size() << " expected";
}

TEST_F(CliRunTest, MissingPrintsNamesThatMatchedNothing) {
  // Names differing only in case count once and print in their first spelling (NOPE, x). A folder
  // such as other counts as found. All found gives no output and status 0. With -0, a line feed in
  // -n's value separates names and the output ends records with NUL, hence the expected string
  // built with its length.
  struct TCase {
    std::vector<std::string> Args;
    std::string Out;
    int ExitCode;
  } Cases[] = {
      {{"--missing", "-n", "readme.txt, NOPE, nope, notes.MD, OTHER, elsewhere"},
       "NOPE\nelsewhere\n",
       1},
      {{"--missing", "-n", "README.TXT,notes.md,DATA"}, "", 0},
      {{"--missing", "-n", "x, X, readme.txt, x"}, "x\n", 1},
      {{"--missing", "-0", "-n", "nope\nreadme.txt\nelse"}, std::string("nope\0else\0", 10), 1},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args = Case.Args;
    Args.push_back(Tree.Bytes());
    TCliRun Run = RunCli(Args);
    EXPECT_EQ(Run.Out, Case.Out) << Case.Args.back();
    EXPECT_EQ(Run.ExitCode, Case.ExitCode) << Case.Args.back();
    EXPECT_EQ(Run.Err, "");
  }
}

TEST_F(CliRunTest, NamesFromFilesAndStandardInput) {
  const std::filesystem::path Lf = Tree.Root() / "names-lf.lst";
  const std::filesystem::path CrLf = Tree.Root() / "names-crlf.lst";
  {
    // Binary mode writes \r\n and \n exactly as given, with no line-end translation.
    std::ofstream(Lf, std::ios::binary) << "readme.txt\nnotes.md\n";
    std::ofstream(CrLf, std::ios::binary) << "readme.txt\r\nnotes.md\r\n";
  }
  std::vector<std::string> Expected = ReadmeHits();
  Expected.push_back(Tree.Bytes("other/notes.md"));
  Expected = SortedCopy(Expected);
  // Files with either line end, standard input via "-" with CRLF and no final line end or with LF,
  // and -n combined with --names-file=-, all giving the same set of names.
  struct TCase {
    std::vector<std::string> Args;
    std::string Input;
  } Cases[] = {
      {{"-f", Lf.string()}, ""},
      {{"--names-file", CrLf.string()}, ""},
      {{"-f", "-"}, "readme.txt\r\nnotes.md"},
      {{"-f", "-"}, "readme.txt\nnotes.md\n"},
      {{"-n", "notes.md", "--names-file=-"}, "readme.txt"},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args = Case.Args;
    Args.push_back(Tree.Bytes());
    TCliRun Run = RunCli(Args, Case.Input);
    EXPECT_EQ(Run.ExitCode, 0) << Args[1];
    EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)), Expected) << Args[1];
  }
}

TEST_F(CliRunTest, NothingFoundExitsWithOneAndPrintsNothing) {
  TCliRun Run = RunCli({"-n", "nothing.here", Tree.Bytes()});
  // Nothing found is status 1 with no message, unlike the errors below, which give 2.
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, "");
}

TEST_F(CliRunTest, UsageErrorsAndSearchesThatCannotStartExitWithTwo) {
  const std::string Missing1 = Tree.Bytes("not-there");
  const std::string NoFile = Tree.Bytes("no-names.lst");
  // Each case fails before any hit is printed: no name, a root missing or a file, an unknown
  // option or sort key, depth 0, -n last without a value, an unreadable names file, a stray quote.
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  } Cases[] = {
      {{"-n", ",", Tree.Bytes()}, "no name to search for"},
      {{"-n", "readme.txt", Missing1}, "no folder to search: '" + Missing1 + "' does not exist"},
      {{"-n", "readme.txt", Tree.Bytes("readme.txt")},
       "no folder to search: '" + Tree.Bytes("readme.txt") + "' is not a folder"},
      {{"-y", "-n", "readme.txt", Tree.Bytes()}, "unknown option '-y'"},
      {{"--max-depth=0", "-n", "readme.txt", Tree.Bytes()}, "invalid depth '0'"},
      {{"--sort=date", "-n", "readme.txt", Tree.Bytes()}, "unknown sort key 'date'"},
      {{Tree.Bytes(), "-n"}, "option '-n' needs a value"},
      {{"-f", NoFile, Tree.Bytes()}, "cannot read names file '" + NoFile + "'"},
      {{"-n", "read\"me", Tree.Bytes()}, "a quote inside an unquoted name"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Message);
    TCliRun Run = RunCli(Case.Args);
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_EQ(Run.Out, "");
    ExpectOneLineMessage(Run.Err, Case.Message);
  }
}

// A folder given that cannot be searched is named, the others are searched and their hits
// printed, and the exit status says that something was wrong.
TEST_F(CliRunTest, FoldersThatCannotBeSearchedAreNamedAndTheOthersSearched) {
  const std::string Missing = Tree.Bytes("not-there");
  const std::string File = Tree.Bytes("readme.txt");
  const std::vector<std::string> DocsHits =
      SortedCopy({Tree.Bytes("docs/ReadMe.txt"), Tree.Bytes("docs/deep/er/readme.txt")});
  // A bad folder may come first or last; when every folder fails, a final line says so. The status
  // is 2 even when hits were printed.
  struct TCase {
    std::vector<std::string> Folders;
    std::vector<std::string> Messages;  // the lines on standard error, without the program's name
    std::vector<std::string> Hits;
  } Cases[] = {
      {{Missing, Tree.Bytes("docs")}, {"'" + Missing + "' does not exist"}, DocsHits},
      {{Tree.Bytes("docs"), File}, {"'" + File + "' is not a folder"}, DocsHits},
      {{Tree.Bytes("other"), Missing}, {"'" + Missing + "' does not exist"}, {}},
      {{File, Missing},
       {"'" + File + "' is not a folder", "'" + Missing + "' does not exist",
        "no folder to search: none of the folders exists"},
       {}},
  };
  for (const TCase& Case : Cases) {
    // With one thread or four, the messages must be the same and in the order the folders were
    // given, since Err is compared whole.
    for (const char* Threads : {"-j1", "-j4"}) {
      std::vector<std::string> Args = {Threads, "-n", "readme.txt"};
      Args.insert(Args.end(), Case.Folders.begin(), Case.Folders.end());
      SCOPED_TRACE(Case.Messages.front() + " " + Threads);
      TCliRun Run = RunCli(Args);
      EXPECT_EQ(Run.ExitCode, 2);
      std::string Err;
      for (const std::string& Message : Case.Messages)
        Err += "searchfiles-cli: " + Message + "\n";
      EXPECT_EQ(Run.Err, Err);
      EXPECT_EQ(SortedCopy(SplitRecords(Run.Out)), Case.Hits);
    }
  }
}

TEST_F(CliRunTest, FolderGivenTwiceIsSearchedTwice) {
  TCliRun Run = RunCli({"-n", "notes.md", Tree.Bytes("other"), Tree.Bytes("other")});
  EXPECT_EQ(Run.ExitCode, 0);
  const std::string Hit = Tree.Bytes("other/notes.md");
  // Roots are not merged: the hit is printed once per root given.
  EXPECT_EQ(SplitRecords(Run.Out), (std::vector<std::string>{Hit, Hit}));
}

TEST_F(CliRunTest, WithoutFolderSearchesTheCurrentFolder) {
  // The third argument sets the working folder; with no folder given the root is ".", and paths
  // are printed under it.
  TCliRun Run = RunCli({"-n", "notes.md"}, "", Tree.Bytes("other"));
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Out, std::string(".") + Separator + "notes.md\n");
}

TEST_F(CliRunTest, RootKeepsItsTextAndATrailingSeparator) {
  TCliRun Run = RunCli({"--long", "-n", "notes.md", Tree.Bytes("other") + Separator});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Fields = SplitRecords(Run.Out.substr(0, Run.Out.find('\n')), '\t');
  ASSERT_GE(Fields.size(), 3u);
  // The folder column repeats the root exactly as typed, trailing separator included.
  EXPECT_EQ(Fields[1], Tree.Bytes("other") + Separator);
  Run = RunCli({"-n", "notes.md", Tree.Bytes("other") + Separator});
  // The plain path joins root and name with one separator, not two.
  EXPECT_EQ(Run.Out, Tree.Bytes("other/notes.md") + "\n");
}

TEST(CliInfoTest, HelpAndVersion) {
  TCliRun Help = RunCli({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_EQ(Help.Err, "");
  EXPECT_EQ(Help.Out.rfind("Usage: searchfiles-cli [options] [--] [FOLDER...]\n", 0), 0u);
  EXPECT_NE(Help.Out.find("--missing"), std::string::npos);

  TCliRun Version = RunCli({"-V"});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_EQ(Version.Out.rfind("searchfiles-cli ", 0), 0u);
  EXPECT_EQ(std::count(Version.Out.begin(), Version.Out.end(), '\n'), 1);
}

// True when Part holds the records of Whole in Whole's order (each at most once).
bool IsInOrderWithin(const std::vector<std::string>& Part, const std::vector<std::string>& Whole) {
  // Each search starts just past the previous match, so Part must be a subsequence: with Whole {a,
  // b}, Part {b, a} finds b, then searches for a from the end and fails.
  auto From = Whole.begin();
  for (const std::string& Record : Part) {
    From = std::find(From, Whole.end(), Record);
    if (From == Whole.end()) return false;
    ++From;
  }
  return true;
}

// The filters: what they leave out, with one listing thread and with more; the hits left keep
// the order of the whole search.
TEST_F(CliRunTest, FiltersLeaveOutWhatTheyName) {
  // Makes the name data also hit a folder and a file at depth 3, besides the folder Data at depth
  // 1.
  Tree.Folder("docs/deep/data");
  Tree.File("Data/deeper/data");
  const std::string Names = "readme.txt, data";
  // Depth counts the root's own entries as 1, so docs/ReadMe.txt is 2 and docs/deep/er/readme.txt
  // is 4. Exclude names ignore case and drop the whole subtree of an excluded folder.
  struct TCase {
    std::vector<std::string> Options;
    std::vector<std::string> Hits;  // relative
  } Cases[] = {
      {{"--exclude", "docs"}, {"readme.txt", "Data", "Data/readme.txt", "Data/deeper/data"}},
      {{"--exclude", "DEEP", "--exclude", "deeper"},
       {"readme.txt", "docs/ReadMe.txt", "Data", "Data/readme.txt"}},
      {{"--exclude", "README.TXT"}, {"Data", "docs/deep/data", "Data/deeper/data"}},
      {{"--max-depth", "1"}, {"readme.txt", "Data"}},
      {{"--max-depth=2"}, {"readme.txt", "docs/ReadMe.txt", "Data", "Data/readme.txt"}},
      {{"-t", "d"}, {"Data", "docs/deep/data"}},
      {{"--type=f"},
       {"readme.txt", "docs/ReadMe.txt", "docs/deep/er/readme.txt", "Data/readme.txt",
        "Data/deeper/data"}},
      {{"-tf", "--max-depth", "3", "--exclude", "data"}, {"readme.txt", "docs/ReadMe.txt"}},
  };
  TCliRun Whole = RunCli({"-j1", "-n", Names, Tree.Bytes()});
  ASSERT_EQ(Whole.ExitCode, 0);
  const std::vector<std::string> WholeOrder = SplitRecords(Whole.Out);
  for (const TCase& Case : Cases) {
    std::vector<std::string> Expected;
    for (const std::string& Rel : Case.Hits)
      Expected.push_back(Tree.Bytes(Rel));
    // An empty string adds no -j option and leaves the thread count to the program.
    for (const char* Threads : {"-j1", "-j8", ""}) {
      std::vector<std::string> Args = Case.Options;
      Args.insert(Args.end(), {"-n", Names, Tree.Bytes()});
      if (*Threads) Args.insert(Args.begin(), Threads);
      SCOPED_TRACE(Case.Options.front() + " " + Case.Options.back() + " " + Threads);
      TCliRun Run = RunCli(Args);
      EXPECT_EQ(Run.ExitCode, 0);
      EXPECT_EQ(Run.Err, "");
      const std::vector<std::string> Found = SplitRecords(Run.Out);
      EXPECT_EQ(SortedCopy(Found), SortedCopy(Expected));
      // Even with eight threads, the remaining hits must keep the single-thread run's order.
      EXPECT_TRUE(IsInOrderWithin(Found, WholeOrder)) << Run.Out;
    }
  }
}

}  // namespace
