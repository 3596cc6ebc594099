// searchfiles-cli on FUSE views (passthrough_fs) finds what find finds. By default the view
// lists every entry, "." included, with the same made-up inode number, as many FUSE file
// systems do; the view with the source's own numbers runs the same cases as a reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuse/FuseTestHelpers.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;

enum class TInodes { MadeUp, Source };

// Names go to find's -iname as they are: plain names, no pattern characters.
const std::vector<std::string> TreeNames{"README", "copyright", "index.html"};
const std::vector<std::string> DocNames{"copyright", "README", "index.html", "changelog.Debian.gz",
                                        "NEWS.gz"};

std::vector<std::string> SortedCopy(std::vector<std::string> Items) {
  std::sort(Items.begin(), Items.end());
  return Items;
}

std::string Lower(std::string Text) {
  for (char& C : Text)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

void AddFile(const fs::path& File) {
  fs::create_directories(File.parent_path());
  std::ofstream(File) << File.filename().string() << '\n';
}

// A tree of some five hundred entries whose hit names recur in many folders and at many
// depths, in varied case; with empty folders, a folder named like a hit, and links to a folder,
// to a file and to nothing. Every link stays inside the tree: one leading out of it would be
// walked by the search and not by find.
void MakeTree(const fs::path& Root) {
  for (const char* Top : {"alpha", "beta", "gamma", "delta"}) {
    AddFile(Root / Top / "README");
    for (int Mid = 0; Mid < 5; ++Mid) {
      const fs::path Middle = Root / Top / std::to_string(Mid);
      AddFile(Middle / "copyright");
      fs::create_directories(Middle / "empty");
      for (const char* Leaf : {"doc", "src", "html", "misc"}) {
        const fs::path Folder = Middle / Leaf;
        AddFile(Folder / (Mid % 2 == 0 ? "README" : "ReadMe"));
        AddFile(Folder / "index.html");
        AddFile(Folder / "COPYRIGHT");
        AddFile(Folder / "index.htm");
        AddFile(Folder / ("notes-" + std::to_string(Mid) + ".txt"));
      }
    }
  }
  fs::path Deep = Root / "deep";
  for (int Level = 1; Level <= 12; ++Level) {
    Deep /= "level" + std::to_string(Level);
    AddFile(Deep / "README");
  }
  AddFile(Root / "gamma/3/index.html/README");
  fs::create_directories(Root / "empty/nested/empty");
  fs::create_directory_symlink("4", Root / "beta/latest");
  fs::create_symlink("../alpha/0/copyright", Root / "gamma/copyright");
  fs::create_symlink("missing.html", Root / "delta/index.html");
}

// The hits by a walk of the source tree itself, as paths below MountPoint: links are entries,
// never followed.
std::vector<std::string> SourceHits(const fs::path& Source, const std::string& MountPoint,
                                    const std::vector<std::string>& Names) {
  std::vector<std::string> Wanted;
  for (const std::string& Name : Names)
    Wanted.push_back(Lower(Name));
  std::vector<std::string> Hits;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Source)) {
    const std::string Name = Lower(Entry.path().filename().string());
    if (std::find(Wanted.begin(), Wanted.end(), Name) == Wanted.end()) continue;
    Hits.push_back(MountPoint + "/" + Entry.path().lexically_relative(Source).string());
  }
  return SortedCopy(Hits);
}

std::vector<std::string> FindArgs(const std::string& Root, const std::vector<std::string>& Names) {
  std::vector<std::string> Args{"find", Root, "("};
  for (const std::string& Name : Names) {
    if (Args.size() > 3) Args.push_back("-o");
    Args.insert(Args.end(), {"-iname", Name});
  }
  Args.insert(Args.end(), {")", "-print0"});
  return Args;
}

std::vector<std::string> FindHits(const std::string& Root, const std::vector<std::string>& Names) {
  const TProgramRun Run = RunProgram(FindArgs(Root, Names));
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  return SplitRecords(Run.Out, '\0');
}

// The hits of find below the links to folders outside MountPoint: the search walks into
// those, find does not. This assumes that no two of them lead to the same folder and that the
// folders they lead to hold no link out of their own (the search would walk those too).
std::vector<std::string> HitsThroughLinksOut(const std::string& MountPoint,
                                             const std::vector<std::string>& Names) {
  const TProgramRun Links =
      RunProgram({"find", MountPoint, "-type", "l", "-xtype", "d", "-print0"});
  EXPECT_EQ(Links.ExitCode, 0) << Links.Err;
  const std::string Inside = fs::canonical(MountPoint).string() + "/";
  std::vector<std::string> Hits;
  for (const std::string& Link : SplitRecords(Links.Out, '\0')) {
    std::error_code Error;
    const std::string Target = fs::canonical(Link, Error).string() + "/";
    if (Error || Target.compare(0, Inside.size(), Inside) == 0) continue;
    std::vector<std::string> Args = FindArgs(Link, Names);
    Args.insert(Args.begin() + 1, "-H");
    Args.insert(Args.begin() + 3, {"-mindepth", "1"});
    const TProgramRun Run = RunProgram(Args);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    for (const std::string& Hit : SplitRecords(Run.Out, '\0'))
      Hits.push_back(Hit);
  }
  return Hits;
}

std::string FirstFew(const std::vector<std::string>& Paths) {
  std::ostringstream Text;
  for (std::size_t I = 0; I < Paths.size() && I < 20; ++I)
    Text << "\n    " << Paths[I];
  if (Paths.size() > 20) Text << "\n    ...";
  return Text.str();
}

// Equal sets of paths, or how many each side has and which paths differ.
testing::AssertionResult SameHits(const char* ExpectedText, const char* ActualText,
                                  const std::vector<std::string>& Expected,
                                  const std::vector<std::string>& Actual) {
  const std::vector<std::string> Want = SortedCopy(Expected), Got = SortedCopy(Actual);
  if (Want == Got) return testing::AssertionSuccess();
  std::vector<std::string> Missing, Extra;
  std::set_difference(Want.begin(), Want.end(), Got.begin(), Got.end(),
                      std::back_inserter(Missing));
  std::set_difference(Got.begin(), Got.end(), Want.begin(), Want.end(), std::back_inserter(Extra));
  return testing::AssertionFailure()
         << ExpectedText << ": " << Want.size() << " hits, " << ActualText << ": " << Got.size()
         << "\n  missing (" << Missing.size() << "):" << FirstFew(Missing) << "\n  extra ("
         << Extra.size() << "):" << FirstFew(Extra);
}

std::string Joined(const std::vector<std::string>& Items, const std::string& Separator) {
  std::string Text;
  for (const std::string& Item : Items)
    Text += (Text.empty() ? "" : Separator) + Item;
  return Text;
}

// searchfiles-cli over MountPoint, one listing thread and the default, errors shown or not:
// every run finds Expected, exits with 0 and writes no error.
void ExpectSearchFinds(const std::string& MountPoint, const std::vector<std::string>& Names,
                       const std::vector<std::string>& Expected) {
  const std::vector<std::vector<std::string>> Runs{
      {}, {"-j1"}, {"--show-errors"}, {"-j1", "--show-errors"}};
  for (const std::vector<std::string>& Options : Runs) {
    std::vector<std::string> Argv{SF_CLI_PROGRAM};
    Argv.insert(Argv.end(), Options.begin(), Options.end());
    Argv.insert(Argv.end(), {"-0", "-n", Joined(Names, ", "), MountPoint});
    SCOPED_TRACE("searchfiles-cli " + Joined(Options, " "));
    const TProgramRun Run = RunProgram(Argv);
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.Err, "");
    const std::vector<std::string> Found = SplitRecords(Run.Out, '\0');
    EXPECT_PRED_FORMAT2(SameHits, Expected, Found);
  }
}

class FuseWalkTest : public testing::TestWithParam<TInodes> {
 protected:
  void SetUp() override {
    const std::string Reason = FuseUnavailableReason();
    if (!Reason.empty()) GTEST_SKIP() << "no FUSE here: " << Reason;
  }

  std::vector<std::string> MountOptions() const {
    if (GetParam() == TInodes::Source) return {"--use-ino"};
    return {};
  }
};

TEST_P(FuseWalkTest, TreeGivesTheHitsOfFind) {
  TTempTree Temp;
  const fs::path Source = Temp.Root() / "source";
  const std::string MountPoint = (Temp.Root() / "view").string();
  MakeTree(Source);
  fs::create_directory(MountPoint);
  TFuseMount Mount(Source.string(), MountPoint, MountOptions());
  if (Mount.Refused()) GTEST_SKIP() << Mount.Problem();
  ASSERT_TRUE(Mount.Mounted()) << Mount.Problem();

  const std::vector<std::string> Expected = SourceHits(Source, MountPoint, TreeNames);
  // The view shows the tree as it is: find through it sees what the tree holds.
  EXPECT_PRED_FORMAT2(SameHits, Expected, FindHits(MountPoint, TreeNames));
  ExpectSearchFinds(MountPoint, TreeNames, Expected);
  EXPECT_EQ(Mount.Unmount(), 0) << "passthrough_fs did not end cleanly once unmounted";
}

// The system's own documentation, thousands of folders, mounted as it is.
TEST_P(FuseWalkTest, SystemDocumentationGivesTheHitsOfFind) {
  const std::string Source = "/usr/share/doc";
  if (!fs::is_directory(Source)) GTEST_SKIP() << Source << " does not exist";
  TTempTree Temp;
  const std::string MountPoint = (Temp.Root() / "view").string();
  fs::create_directory(MountPoint);
  TFuseMount Mount(Source, MountPoint, MountOptions());
  if (Mount.Refused()) GTEST_SKIP() << Mount.Problem();
  ASSERT_TRUE(Mount.Mounted()) << Mount.Problem();

  std::vector<std::string> Expected = FindHits(MountPoint, DocNames);
  ASSERT_FALSE(Expected.empty());
  for (const std::string& Hit : HitsThroughLinksOut(MountPoint, DocNames))
    Expected.push_back(Hit);
  ExpectSearchFinds(MountPoint, DocNames, Expected);
}

INSTANTIATE_TEST_SUITE_P(Inodes, FuseWalkTest, testing::Values(TInodes::MadeUp, TInodes::Source),
                         [](const testing::TestParamInfo<TInodes>& Info) {
                           return Info.param == TInodes::MadeUp ? "MadeUp" : "Source";
                         });

}  // namespace
