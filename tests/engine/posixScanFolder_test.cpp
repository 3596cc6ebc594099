// Linux-only cases of the lister and the search: links and link cycles, folders nested deeper
// than PATH_MAX, names that are not valid UTF-8, sizes above 4 GiB, permissions.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "engine/SearchThread.h"
#include "platform/FileSystem.h"
#include "support/SearchRun.h"
#include "support/TempTree.h"
#include "support/posixDeepChain.h"

namespace {

using namespace std::chrono_literals;

// A search's hits and the folders it could not list (or left empty by its rules), with their
// reasons, in walk order.
struct TSearchResult {
  std::vector<TFileFound> Found;
  std::vector<std::pair<NarrowString, NarrowString>> Errors;  // path, reason
};

TSearchResult SearchWith(std::unique_ptr<TFolderScanner> Lister, const TStringList& Names,
                         const TStringList& Folders, int Threads) {
  TSearchThread Search(std::move(Lister));
  Search.SetListingThreads(Threads);
  Search.KeepListErrors(true);
  EXPECT_TRUE(Search.Start(Names, Folders));
  WaitUntilEnded(Search);
  return {Hits(Search), ListErrors(Search)};
}

std::multiset<NarrowString> NarrowPaths(const std::vector<TFileFound>& Found) {
  std::multiset<NarrowString> Paths;
  for (const TFileFound& Hit : Found)
    Paths.insert(WideToNarrow(Hit.FullPath));
  return Paths;
}

void Link(const TTempTree& Tree, const char* Target, const char* Name) {
  ASSERT_EQ(::symlink(Target, Tree.Narrow(Name).c_str()), 0) << Name;
}

// Lists one folder with the platform lister and completes every record, by name.
std::map<WideString, TFileItem> ListCompleted(const WideString& Folder) {
  auto Lister = CreateFolderScanner();
  TFileItemList Items;
  int32_t Count = 0;
  Lister->ListFolder(Folder, Items, Count);
  std::map<WideString, TFileItem> ByName;
  for (int32_t I = 0; I < Count; ++I) {
    Lister->CompleteItem(Items[I]);
    ByName[Items[I].Name] = Items[I];
  }
  return ByName;
}

TEST(PosixLister, LinksAreFollowedAndMarked) {
  TTempTree Tree({"dir/inner.txt"});
  Tree.Add("file.txt", "12345");
  Link(Tree, "file.txt", "tofile");
  Link(Tree, "dir", "todir");
  Link(Tree, "missing", "broken");
  Link(Tree, "/dev/null", "null");
  Tree.Add("fifo.d/");
  ASSERT_EQ(::mkfifo(Tree.Narrow("fifo").c_str(), 0600), 0);
  struct Case {
    const char16_t* Name;
    bool IsDirectory;
    uint32_t Attributes;
    int64_t Size;
    TEntryKind Kind;
  };
  using K = TEntryKind;
  const Case Cases[] = {
      {u"file.txt", false, 0, 5, K::File},      {u"dir", true, 0x10, 0, K::Folder},
      {u"tofile", false, 0x400, 5, K::File},    {u"todir", true, 0x410, 0, K::Folder},
      {u"broken", false, 0x400, 0, K::Missing}, {u"fifo", false, 0, 0, K::Fifo},
      {u"fifo.d", true, 0x10, 0, K::Folder},    {u"null", false, 0x400, 0, K::CharDevice},
  };
  auto Listed = ListCompleted(Tree.Wide());
  EXPECT_EQ(Listed.size(), std::size(Cases));
  for (const Case& C : Cases) {
    SCOPED_TRACE(WideToNarrow(C.Name));
    ASSERT_EQ(Listed.count(C.Name), 1u);
    const TFileItem& Item = Listed[C.Name];
    EXPECT_EQ(Item.IsDirectory, C.IsDirectory);
    EXPECT_EQ(Item.Attributes, C.Attributes);
    EXPECT_EQ(Item.Size, C.Size);
    EXPECT_EQ(Item.Kind, C.Kind);
  }
}

TEST(PosixLister, AFolderThatCannotBeListedTellsWhy) {
  TTempTree Tree({"file.txt", "dir/a.txt"});
  struct Case {
    const char* Relative;
    const char* Reason;  // empty: listed whole
  };
  const Case Cases[] = {
      {"dir", ""},
      {"missing", "No such file or directory"},
      {"file.txt", "Not a directory"},
  };
  auto Lister = CreateFolderScanner();
  TFileItemList Items;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Relative);
    int32_t Count = -1;
    Lister->ListFolder(Tree.Wide(C.Relative), Items, Count);
    EXPECT_EQ(Lister->ListError(), C.Reason);
    EXPECT_EQ(Count, *C.Reason ? 0 : 1);
  }
}

TEST(PosixLister, SizesAreReadForHitsOnly) {
  TTempTree Tree;
  Tree.Add("a.txt", "abc");
  auto Lister = CreateFolderScanner();
  TFileItemList Items;
  int32_t Count = 0;
  Lister->ListFolder(Tree.Wide(), Items, Count);
  ASSERT_EQ(Count, 1);
  EXPECT_EQ(Items[0].Size, TFileItem::SizeUnknown);
  Lister->CompleteItem(Items[0]);
  EXPECT_EQ(Items[0].Size, 3);
}

// A link to a folder is a hit in every case; it is walked only when its target lies outside every
// root, since a target inside one is walked there anyway.
TEST(PosixSearch, ALinkToAFolderIsWalkedOnlyWhenItsTargetIsOutsideEveryRoot) {
  TTempTree Outside({"elsewhere/far.txt"});
  TTempTree Tree({"dir/inner.txt", "usr/lib/libx.so", "usr/bin/tool", "other/o.txt"});
  Link(Tree, "dir", "todir");                              // to a sibling
  Link(Tree, Outside.Narrow("elsewhere").c_str(), "out");  // out of the tree
  Link(Tree, "usr/lib", "lib");                            // as /lib is to /usr/lib
  Link(Tree, "../usr/bin", "dir/bin");                     // from below, relative
  TTempTree Second({"s.txt"});
  Link(Tree, Second.Narrow().c_str(), "tosecond");  // into another root
  const TStringList Names = {"todir",     "out",     "lib",     "bin",  "tosecond",
                             "inner.txt", "far.txt", "libx.so", "tool", "s.txt"};
  auto Found = SearchTree(Names, {Tree.Narrow(), Second.Narrow()});
  EXPECT_EQ(
      NarrowPaths(Found),
      (std::multiset<NarrowString>{
          Tree.Narrow("todir"), Tree.Narrow("out"), Tree.Narrow("lib"), Tree.Narrow("dir/bin"),
          Tree.Narrow("tosecond"), Tree.Narrow("dir/inner.txt"), Tree.Narrow("out/far.txt"),
          Tree.Narrow("usr/lib"), Tree.Narrow("usr/bin"), Tree.Narrow("usr/lib/libx.so"),
          Tree.Narrow("usr/bin/tool"), Second.Narrow("s.txt")}));
  // Without the second root, the link to it leads outside and is walked.
  auto Alone = SearchTree({"s.txt"}, {Tree.Narrow()});
  EXPECT_EQ(NarrowPaths(Alone), (std::multiset<NarrowString>{Tree.Narrow("tosecond/s.txt")}));
}

TEST(PosixSearch, ARootThatIsALinkKeepsItsTextAndItsTargetCountsAsTheRoot) {
  TTempTree Tree({"dir/inner.txt", "dir/sub/s.txt"});
  Link(Tree, "dir", "todir");
  Link(Tree, "sub", "dir/again");  // inside the root's target
  auto Found = SearchTree({"inner.txt", "s.txt", "again"}, {Tree.Narrow("todir")});
  EXPECT_EQ(NarrowPaths(Found),
            (std::multiset<NarrowString>{Tree.Narrow("todir/inner.txt"), Tree.Narrow("todir/again"),
                                         Tree.Narrow("todir/sub/s.txt")}));
  for (const TFileFound& Hit : Found) {
    if (Hit.Name == u"inner.txt") {
      EXPECT_EQ(WideToNarrow(Hit.Folder()), Tree.Narrow("todir"));
    }
  }
}

TEST(PosixSearch, ASelfLoopEnds) {
  TTempTree Tree({"f.txt"});
  Link(Tree, ".", "loop");
  auto Found = SearchTree({"loop", "f.txt"}, {Tree.Narrow()});
  // A link back to the folder itself is a hit, but it is a loop and never entered.
  EXPECT_EQ(NarrowPaths(Found),
            (std::multiset<NarrowString>{Tree.Narrow("f.txt"), Tree.Narrow("loop")}));
  for (const TFileFound& Hit : Found) {
    if (Hit.Name == u"loop") {
      EXPECT_EQ(Hit.Attributes, 0x410u);
    }
  }
}

TEST(PosixSearch, ALinkToAnAncestorIsNotEntered) {
  // As /proc/self/root is to "/": searching the root must not report every hit twice.
  TTempTree Tree({"f.txt", "a/b/g.txt"});
  Link(Tree, Tree.Narrow().c_str(), "a/b/root");
  Link(Tree, "..", "a/b/up");
  auto Found = SearchTree({"f.txt", "g.txt", "root", "up"}, {Tree.Narrow()});
  EXPECT_EQ(NarrowPaths(Found),
            (std::multiset<NarrowString>{Tree.Narrow("f.txt"), Tree.Narrow("a/b/g.txt"),
                                         Tree.Narrow("a/b/root"), Tree.Narrow("a/b/up")}));
}

TEST(PosixSearch, AFolderReachedAgainBelowALinkIsNotWalkedAgain) {
  // root/x links to root's parent: below it, root's own folder comes again as a plain folder.
  TTempTree Outer({"root/f.txt"});
  Link(Outer, Outer.Narrow().c_str(), "root/x");
  auto Found = SearchTree({"f.txt"}, {Outer.Narrow("root")});
  EXPECT_EQ(NarrowPaths(Found), (std::multiset<NarrowString>{Outer.Narrow("root/f.txt")}));
}

TEST(PosixSearch, AMutualLoopOutsideTheRootsEnds) {
  TTempTree Outside({"a/", "b/"});
  Link(Outside, "../b", "a/toB");
  Link(Outside, "../a", "b/toA");
  TTempTree Tree;
  Link(Tree, Outside.Narrow("a").c_str(), "out");
  Link(Tree, ".", "self");  // inside the root: left out without a word
  for (int Threads : {1, 3}) {
    SCOPED_TRACE(Threads);
    auto Result = SearchWith(CreateFolderScanner(), {"toA", "toB"}, {Tree.Narrow()}, Threads);
    // out enters a, toB enters b, and toA leads back to a, an ancestor: shown, not entered, and
    // named as a loop.
    EXPECT_EQ(NarrowPaths(Result.Found),
              (std::multiset<NarrowString>{Tree.Narrow("out/toB"), Tree.Narrow("out/toB/toA")}));
    using TError = std::pair<NarrowString, NarrowString>;
    EXPECT_EQ(Result.Errors,
              (std::vector<TError>{{Tree.Narrow("out/toB/toA"), "File system loop detected"}}));
  }
}

// Whatever links lead to a folder, it is walked once per mention of a root: two links whose
// targets nest, and a link into a tree that holds a root.
TEST(PosixSearch, LinksWhoseTargetsOverlapWalkEachFolderOnce) {
  TTempTree Outside({"out/o/hit", "out/hit", "out/o/deeper/hit"});
  TTempTree Tree({"side/"});
  Link(Tree, Outside.Narrow("out").c_str(), "l1");
  Link(Tree, Outside.Narrow("out/o").c_str(), "l2");
  Link(Tree, Outside.Narrow("out/o/deeper").c_str(), "side/l3");
  Link(Tree, Outside.Narrow("out/o").c_str(), "side/l4");
  const TStringList Roots = {Tree.Narrow()};
  const auto One = SearchWith(CreateFolderScanner(), {"hit"}, Roots, 1);
  // Three folders hold a hit, each found once, through whichever link reaches it first.
  EXPECT_EQ(One.Found.size(), 3u) << ::testing::PrintToString(NarrowPaths(One.Found));
  EXPECT_TRUE(One.Errors.empty());
  const auto Many = SearchWith(CreateFolderScanner(), {"hit"}, Roots, 4);
  EXPECT_EQ(NarrowPaths(Many.Found), NarrowPaths(One.Found));

  // A link to the folder that holds the root: below it the root comes again, and is not walked.
  TTempTree Outer({"root/f.txt", "other/f.txt"});
  Link(Outer, Outer.Narrow().c_str(), "root/up");
  auto Up = SearchWith(CreateFolderScanner(), {"f.txt"}, {Outer.Narrow("root")}, 1);
  EXPECT_EQ(NarrowPaths(Up.Found),
            (std::multiset<NarrowString>{Outer.Narrow("root/f.txt"),
                                         Outer.Narrow("root/up/other/f.txt")}));
}

// Links that lie in /proc lead into processes' folders, the search's own among them: listed,
// never walked. The links of the search's own process differ with its threads.
TEST(PosixSearch, LinksInProcfsAreListedButNeverWalked) {
  struct statfs Fs;
  if (::statfs("/proc/self", &Fs) != 0) GTEST_SKIP() << "no /proc here";
  TTempTree Tree({"marker.txt"});
  Link(Tree, "/proc/self", "proc");
  // passwd lies in /etc: only a walk through /proc/self/root would find it.
  const TStringList Names = {"marker.txt", "cwd", "passwd"};
  for (int Threads : {1, 4}) {
    SCOPED_TRACE(Threads);
    auto Result = SearchWith(CreateFolderScanner(), Names, {Tree.Narrow()}, Threads);
    std::multiset<NarrowString> Markers;
    bool SawCwd = false;
    for (const TFileFound& Hit : Result.Found) {
      if (Hit.Name == u"marker.txt") Markers.insert(WideToNarrow(Hit.FullPath));
      if (WideToNarrow(Hit.FullPath) == Tree.Narrow("proc/cwd")) SawCwd = true;
      EXPECT_NE(Hit.Name, u"passwd") << WideToNarrow(Hit.FullPath);
    }
    // The tree is not found again through /proc/self/root or /proc/self/cwd.
    EXPECT_EQ(Markers, (std::multiset<NarrowString>{Tree.Narrow("marker.txt")}));
    EXPECT_TRUE(SawCwd);
  }
}

TEST(PosixSearch, TheLinkGuardHoldsPerMentionOfARoot) {
  TTempTree Outside({"f.txt"});
  TTempTree Tree({"sub/g.txt"});
  Link(Tree, Outside.Narrow().c_str(), "l1");
  Link(Tree, Outside.Narrow().c_str(), "sub/l2");  // the same target: entered once per root
  auto Once = SearchTree({"f.txt", "g.txt"}, {Tree.Narrow()});
  auto Twice = SearchTree({"f.txt", "g.txt"}, {Tree.Narrow(), Tree.Narrow()});
  ASSERT_EQ(Once.size(), 2u);
  ASSERT_EQ(Twice.size(), 2 * Once.size());
  for (std::size_t I = 0; I < Once.size(); ++I) {
    EXPECT_EQ(Twice[I].FullPath, Once[I].FullPath);
    EXPECT_EQ(Twice[Once.size() + I].FullPath, Once[I].FullPath);
  }
  // A subfolder given as a root after its parent is walked with its links as well.
  auto WithSub = SearchTree({"f.txt"}, {Tree.Narrow(), Tree.Narrow("sub")});
  EXPECT_EQ(NarrowPaths(WithSub),
            (std::multiset<NarrowString>{Tree.Narrow("l1/f.txt"), Tree.Narrow("sub/l2/f.txt")}));
}

TEST(PosixSearch, TwoLinksToOneTargetEnterItOnce) {
  TTempTree Outside({"inner.txt"});
  TTempTree Tree;
  Link(Tree, Outside.Narrow().c_str(), "t1");
  Link(Tree, Outside.Narrow().c_str(), "t2");
  auto Found = SearchTree({"t1", "t2", "inner.txt"}, {Tree.Narrow()});
  std::multiset<WideString> Names;
  for (const TFileFound& Hit : Found)
    Names.insert(Hit.Name);
  EXPECT_EQ(Names, (std::multiset<WideString>{u"t1", u"t2", u"inner.txt"}));
}

TEST(PosixSearch, ListingAheadFindsTheSameHitsInTheSameOrder) {
  TTempTree Outside({"o/a/hit", "o/b/hit", "p/hit"});
  TTempTree Tree;
  for (int I = 0; I < 6; ++I) {
    for (int J = 0; J < 5; ++J) {
      std::string Folder = "d";
      Folder.append(std::to_string(I)).append("/e").append(std::to_string(J));
      Tree.Add(std::string(Folder).append("/hit"));
      Tree.Add(std::string(Folder).append("/f").append(std::to_string(J * I)));
      Tree.Add(std::string(Folder).append("/g/hit"));
    }
  }
  // More subfolders in one folder than are ever requested ahead at once.
  for (int K = 0; K < 150; ++K) {
    const std::string Folder = "w/x" + std::to_string(K);
    Tree.Add(Folder + "/y/hit");
    if (K % 3 == 0) Tree.Add(Folder + "/hit");
  }
  Link(Tree, "d1", "d0/e0/sibling");                       // inside: listed, not entered
  Link(Tree, Outside.Narrow("o").c_str(), "d2/out");       // outside: entered
  Link(Tree, Outside.Narrow("o").c_str(), "d4/e1/again");  // the same target: once
  Link(Tree, Outside.Narrow("p").c_str(), "d3/e2/g/p");
  Link(Tree, "..", "d5/e3/up");                         // an ancestor
  Link(Tree, Outside.Narrow().c_str(), "d5/e4/outer");  // holds o and p: entered
  Link(Tree, "missing", "d1/e1/broken");
  const TStringList Names = {"hit", "sibling", "out", "again", "p", "up", "broken", "f4"};
  const TStringList Roots = {Tree.Narrow(), Tree.Narrow("d2"), Tree.Narrow()};
  const auto One = SearchTree(Names, Roots, 1);
  ASSERT_GT(One.size(), 500u);
  for (int Threads : {2, 4}) {
    SCOPED_TRACE(Threads);
    const auto Many = SearchTree(Names, Roots, Threads);
    ASSERT_EQ(Many.size(), One.size());
    for (std::size_t I = 0; I < One.size(); ++I) {
      EXPECT_EQ(Many[I].FullPath, One[I].FullPath);
      EXPECT_EQ(Many[I].Folder(), One[I].Folder());
      EXPECT_EQ(Many[I].Attributes, One[I].Attributes);
      EXPECT_EQ(Many[I].Size, One[I].Size);
    }
  }
}

// The walker leaves out subfolders (its filters): a later root that names one of them, a link
// here, is still walked as a root, following its link, and not taken for that subfolder.
TEST(PosixSearch, ARootThatIsASubfolderLeftOutIsWalkedAsARoot) {
  TTempTree Outside({"a/hit"});
  TTempTree Tree({"b/hit"});
  Link(Tree, Outside.Narrow().c_str(), "skip");
  for (int Threads : {1, 4}) {
    SCOPED_TRACE(Threads);
    for (int32_t MaxDepth : {0, 1}) {
      SCOPED_TRACE(MaxDepth);
      TSearchThread Search;
      Search.SetListingThreads(Threads);
      TWalkFilter Filter;
      Filter.Excluded.AddNarrow("skip");
      Filter.MaxDepth = MaxDepth;
      Search.SetWalkFilter(std::move(Filter));
      ASSERT_TRUE(Search.Start(TStringList{"hit", "a"},
                               TStringList{Tree.Narrow(), Tree.Narrow("skip"), Tree.Narrow("b")}));
      WaitUntilEnded(Search);
      std::vector<NarrowString> Found;
      for (int32_t I = 0; I < Search.FoundCount(); ++I)
        Found.push_back(WideToNarrow(Search.GetFound(I)->FullPath));
      std::vector<NarrowString> Expected;
      if (MaxDepth == 0) Expected.push_back(Tree.Narrow("b/hit"));
      Expected.push_back(Tree.Narrow("skip/a"));
      if (MaxDepth == 0) Expected.push_back(Tree.Narrow("skip/a/hit"));
      Expected.push_back(Tree.Narrow("b/hit"));
      EXPECT_EQ(Found, Expected);
    }
  }
}

TEST(PosixSearch, AChainDeeperThanPathMaxIsSearchedToItsEnd) {
  TTempTree Tree;
  const int Levels = 3000;
  TDeepChain Chain(Tree.Narrow(), "dd", Levels);
  Chain.File("deep.txt", "deep");
  ASSERT_TRUE(Chain.Made());
  auto Found = SearchTree({"deep.txt", "DD"}, {Tree.Narrow()});
  ASSERT_EQ(Found.size(), static_cast<std::size_t>(Levels + 1));
  const TFileFound& Deep = Found.back();
  EXPECT_EQ(Deep.Name, u"deep.txt");
  EXPECT_GT(WideToNarrow(Deep.FullPath).size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_EQ(Deep.Size, 4);
  EXPECT_TRUE(FileExistsWide(Deep.FullPath));
  EXPECT_TRUE(FolderExistsWide(Deep.Folder()));
  EXPECT_TRUE(DirectoryExistsNarrow(WideToNarrow(Deep.Folder())));
}

// The platform lister with a hook that runs right before a folder is opened: in ListFolder, in
// PrepareReadAhead before a listing thread may open it (both on the walking thread), or in
// PrepareSubfolder (on a listing thread). A test changes the tree there, between the moment the
// parent was listed and the moment the folder is opened.
class TChangingLister final : public TFolderScanner {
 public:
  explicit TChangingLister(std::function<void(const WideString&)> BeforeOpen)
      : FInner(CreateFolderScanner()), FBeforeOpen(std::move(BeforeOpen)) {}
  void BeginWalk(const std::vector<WideString>& Roots) override { FInner->BeginWalk(Roots); }
  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override {
    FBeforeOpen(Path);
    FInner->ListFolder(Path, Items, Count);
  }
  void CompleteItem(TFileItem& Item) override { FInner->CompleteItem(Item); }
  const NarrowString& ListError() const override { return FInner->ListError(); }
  bool CanReadAhead() const override { return FInner->CanReadAhead(); }
  void PrepareReadAhead(const WideString& Path, TListing& Listing) override {
    FBeforeOpen(Path);
    FInner->PrepareReadAhead(Path, Listing);
  }
  void ReadAhead(const WideString& Path, TListing& Listing) override {
    FInner->ReadAhead(Path, Listing);
  }
  bool PrepareSubfolder(const TListing& Parent, std::size_t SubIndex, const WideString& Path,
                        TListing& Child) override {
    FBeforeOpen(Path);
    return FInner->PrepareSubfolder(Parent, SubIndex, Path, Child);
  }
  bool TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                   int32_t& Count) override {
    return FInner->TakeListing(Path, Listing, Items, Count);
  }

 private:
  std::unique_ptr<TFolderScanner> FInner;
  std::function<void(const WideString&)> FBeforeOpen;
};

// A link that led outside the roots when its folder was listed is swapped before it is opened:
// what it leads to then is judged, never what it led to before.
TEST(PosixSearch, ALinkSwappedBeforeItIsOpenedIsJudgedByWhatItOpens) {
  TTempTree Outer({"root/hit", "elsewhere/far", "side/hit", "other/hit"});
  const TStringList Roots = {Outer.Narrow("root"), Outer.Narrow("other")};
  struct Case {
    const char* Label;
    NarrowString NewTarget;
    std::multiset<NarrowString> Expected;
  };
  const Case Cases[] = {
      // Into the other root: walked there, not here as well.
      {"other root",
       Outer.Narrow("other"),
       {Outer.Narrow("root/hit"), Outer.Narrow("root/l"), Outer.Narrow("other/hit")}},
      // Into the root itself: never walked again.
      {"own root",
       Outer.Narrow("root"),
       {Outer.Narrow("root/hit"), Outer.Narrow("root/l"), Outer.Narrow("other/hit")}},
      // To the folder that holds both roots: walked, but the roots below it are not.
      {"parent",
       Outer.Narrow(),
       {Outer.Narrow("root/hit"), Outer.Narrow("root/l"), Outer.Narrow("root/l/elsewhere/far"),
        Outer.Narrow("root/l/side/hit"), Outer.Narrow("other/hit")}},
  };
  for (const Case& C : Cases) {
    for (int Threads : {1, 3}) {
      SCOPED_TRACE(std::string(C.Label) + ", threads " + std::to_string(Threads));
      ::unlink(Outer.Narrow("root/l").c_str());
      Link(Outer, Outer.Narrow("elsewhere").c_str(), "root/l");
      const WideString LinkPath = Outer.Wide("root/l");
      std::atomic<bool> Swapped{false};
      auto Lister = std::make_unique<TChangingLister>([&](const WideString& Path) {
        if (Path != LinkPath || Swapped.exchange(true)) return;
        const NarrowString Temp = Outer.Narrow("root/l.new");
        ASSERT_EQ(::symlink(C.NewTarget.c_str(), Temp.c_str()), 0);
        ASSERT_EQ(::rename(Temp.c_str(), Outer.Narrow("root/l").c_str()), 0);
      });
      auto Result = SearchWith(std::move(Lister), {"hit", "far", "l"}, Roots, Threads);
      EXPECT_TRUE(Swapped);
      EXPECT_EQ(NarrowPaths(Result.Found), C.Expected);
    }
  }
}

// A folder whose parent's descriptor was closed (far up a deep walk) is opened through its
// parent reopened by path, and only when that is still the folder listed before: swapping the
// parent for another folder of the same shape leads nowhere.
TEST(PosixSearch, AParentReplacedFarUpTheWalkIsNotEnteredAgain) {
  TTempTree Tree({"a/"});
  TTempTree Spare({"evil/c/hit.txt", "evil/z/hit.txt"});  // outside the search
  const int Levels = 60;                                  // deeper than the descriptors kept open
  TDeepChain First(Tree.Narrow("a"), "c", Levels);
  TDeepChain Second(Tree.Narrow("a"), "z", Levels);
  First.File("deep.txt", "deep");
  Second.File("deep.txt", "deep");
  ASSERT_TRUE(First.Made() && Second.Made());
  const WideString C = Tree.Wide("a/c"), Z = Tree.Wide("a/z");
  int Entered = 0;
  WideString SecondPath;
  auto Lister = std::make_unique<TChangingLister>([&](const WideString& Path) {
    if (Path != C && Path != Z) return;
    if (++Entered != 2) return;
    SecondPath = Path;
    ASSERT_EQ(::rename(Tree.Narrow("a").c_str(), Tree.Narrow("a.old").c_str()), 0);
    ASSERT_EQ(::rename(Spare.Narrow("evil").c_str(), Tree.Narrow("a").c_str()), 0);
  });
  auto Result = SearchWith(std::move(Lister), {"deep.txt", "hit.txt"}, {Tree.Narrow()}, 1);
  // Put the tree back for the chains' own clean-up.
  ::rename(Tree.Narrow("a").c_str(), Spare.Narrow("evil").c_str());
  ::rename(Tree.Narrow("a.old").c_str(), Tree.Narrow("a").c_str());
  ASSERT_EQ(Entered, 2);
  ASSERT_EQ(Result.Found.size(), 1u)  // the first chain's deep.txt only
      << ::testing::PrintToString(NarrowPaths(Result.Found));
  EXPECT_EQ(Result.Found[0].Name, u"deep.txt");
  using TError = std::pair<NarrowString, NarrowString>;
  EXPECT_EQ(Result.Errors,
            (std::vector<TError>{{WideToNarrow(SecondPath), "Folder replaced during the search"}}));
}

TEST(PosixSearch, NamesThatAreNotValidUtf8AreFoundByTheirBytes) {
  TTempTree Tree;
  const NarrowString File = "caf\xE9.txt";      // Latin-1, not UTF-8
  const NarrowString Folder = "\xFF\xFE-\xC3";  // bytes that never start UTF-8, a cut sequence
  ASSERT_TRUE(std::filesystem::create_directory(Tree.Root() / Folder));
  std::ofstream(Tree.Root() / Folder / File, std::ios::binary) << "xy";
  auto Found = SearchTree({"CAF\xE9.TXT"}, {Tree.Narrow()});
  ASSERT_EQ(Found.size(), 1u);
  const NarrowString Expected = Tree.Narrow() + "/" + Folder + "/" + File;
  EXPECT_EQ(WideToNarrow(Found[0].FullPath), Expected);
  EXPECT_EQ(WideToNarrow(Found[0].Name), File);
  EXPECT_EQ(Found[0].Size, 2);
  EXPECT_TRUE(FileExistsWide(Found[0].FullPath));
  auto Folders = SearchTree({Folder}, {Tree.Narrow()});
  ASSERT_EQ(Folders.size(), 1u);
  EXPECT_TRUE(FolderExistsWide(Folders[0].FullPath));
}

TEST(PosixSearch, LettersBeyondTheCodePagesMatchWithoutRegardToCase) {
  // ΣΟΦΊΑ.txt and дом.TXT on disk; σοφία.TXT and ДОМ.txt asked for.
  TTempTree Tree({"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91.txt", "\xD0\xB4\xD0\xBE\xD0\xBC.TXT"});
  auto Found =
      SearchTree({"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1.TXT", "\xD0\x94\xD0\x9E\xD0\x9C.txt"},
                 {Tree.Narrow()});
  EXPECT_EQ(NarrowPaths(Found), (std::multiset<NarrowString>{
                                    Tree.Narrow("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91.txt"),
                                    Tree.Narrow("\xD0\xB4\xD0\xBE\xD0\xBC.TXT")}));
}

TEST(PosixSearch, SizesAboveFourGigabytes) {
  TTempTree Tree({"big.bin"});
  const int64_t Size = 5LL * 1024 * 1024 * 1024 + 3;
  int Fd = ::open(Tree.Narrow("big.bin").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::ftruncate(Fd, Size), 0);  // sparse: no blocks are written
  ::close(Fd);
  auto Found = SearchTree({"big.bin"}, {Tree.Narrow()});
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Size, Size);
}

TEST(PosixSearch, AnUnreadableFolderYieldsNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions are not enforced for root";
  TTempTree Tree({"locked/hit.txt", "open/hit.txt"});
  ASSERT_EQ(::chmod(Tree.Narrow("locked").c_str(), 0), 0);
  auto Found = SearchTree({"hit.txt", "locked"}, {Tree.Narrow()});
  EXPECT_EQ(NarrowPaths(Found),
            (std::multiset<NarrowString>{Tree.Narrow("locked"), Tree.Narrow("open/hit.txt")}));
  ::chmod(Tree.Narrow("locked").c_str(), 0755);
}

}  // namespace
