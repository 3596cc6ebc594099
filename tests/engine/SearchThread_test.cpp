// The search thread with its real worker: on real trees with the platform's lister, and on a
// scripted lister for walk order, failures, cancel and destruction mid-walk.
#include "engine/SearchThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <atomic>
#include <chrono>
#include <new>
#include <set>
#include <thread>

#include "engine/ScriptedScanner.h"
#include "support/SearchRun.h"
#include "support/TempTree.h"

namespace {

using namespace std::chrono_literals;

// One separator as a string, so that appending a name to it makes a fragment that matches only a
// whole folder name inside a path, as with the d2 folders below.
const WideString Sep(1, PathDelimiter);

// Polls every millisecond with no time limit, so a search that ends with fewer than Count hits
// keeps the test waiting for ever.
void WaitForHits(TSearchThread& Search, int32_t Count) {
  while (Search.FoundCount() < Count)
    std::this_thread::sleep_for(1ms);
}

// Keeps the order in which Hits returns the records, so callers can compare against walk order,
// not just a set.
std::vector<WideString> FullPaths(TSearchThread& Search) {
  std::vector<WideString> Result;
  for (const TFileFound& Hit : Hits(Search))
    Result.push_back(Hit.FullPath);
  return Result;
}

// Every case is refused: no usable name, no folder at all, or only folder texts that are not
// existing folders (a missing path, a file and an empty text). A refused search must look like one
// never started: not running, no hits, no record at index 0, progress 0.
TEST(TSearchThread, RefusedStartsRunNothing) {
  TTempTree Tree({"dir/", "dir/x.txt", "file.txt"});
  struct Case {
    const char* Title;
    TStringList Names;
    TStringList Folders;
  };
  const Case Cases[] = {
      {"no names", {}, {Tree.Narrow("dir")}},
      {"only empty names", {"", ""}, {Tree.Narrow("dir")}},
      {"no folders", {"x.txt"}, {}},
      {"no folder exists", {"x.txt"}, {Tree.Narrow("missing"), Tree.Narrow("file.txt"), ""}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    TSearchThread Search;
    EXPECT_FALSE(Search.Start(C.Names, C.Folders));
    EXPECT_FALSE(Search.IsRunning());
    EXPECT_EQ(Search.FoundCount(), 0);
    EXPECT_EQ(Search.GetFound(0), nullptr);
    EXPECT_EQ(Search.Progress(), 0.0f);
  }
}

// Raw is taken before the lister is moved into the search, so the test can still read its Listed
// after the search owns it; an empty Listed shows the walking thread never listed anything.
TEST(TSearchThread, DestroyingAnUnstartedOrRefusedSearchRunsNoWalk) {
  TTempTree Tree({"dir/"});
  auto Lister = std::make_unique<TScriptedScanner>();
  TScriptedScanner* Raw = Lister.get();
  {
    TSearchThread Search(std::move(Lister));
    EXPECT_FALSE(Search.Start({"x"}, {Tree.Narrow("missing")}));
    EXPECT_TRUE(Raw->Listed.empty());
  }
  { TSearchThread Never; }
}

// The second Start comes while the first walk may still run, the third after it ended; both are
// refused and the count stays at the single hit of the first walk.
TEST(TSearchThread, StartsOnlyOnce) {
  TTempTree Tree({"x.txt"});
  TSearchThread Search;
  ASSERT_TRUE(Search.Start({"x.txt"}, {Tree.Narrow()}));
  EXPECT_FALSE(Search.Start({"x.txt"}, {Tree.Narrow()}));
  WaitUntilEnded(Search);
  EXPECT_FALSE(Search.Start({"x.txt"}, {Tree.Narrow()}));
  EXPECT_EQ(Search.FoundCount(), 1);
}

// The names that only contain, extend or shorten readme.txt are not hits, so matching is on the
// whole name; f and g hold one name in two cases beyond ASCII and both match it.
TEST(TSearchThread, MatchesWholeNamesWithoutRegardToCase) {
  TTempTree Tree({"a/README.TXT", "b/ReadMe.txt", "c/readme.txt.bak", "d/readme.tx",
                  "e/xreadme.txt", "f/\xC3\x84RGER.txt", "g/\xC3\xA4rger.txt"});
  // "ärger.txt" in the narrow text of the system.
  const NarrowString Umlaut = WideToNarrow(u"\u00E4rger.TXT");
  auto Found = SearchTree({"readme.txt", Umlaut}, {Tree.Narrow()});
  std::set<WideString> Paths, Names;
  for (const TFileFound& Hit : Found) {
    Paths.insert(Hit.FullPath);
    Names.insert(Hit.Name);
  }
  EXPECT_EQ(Paths, (std::set<WideString>{Tree.Wide("a/README.TXT"), Tree.Wide("b/ReadMe.txt"),
                                         Tree.Wide("f/\xC3\x84RGER.txt"),
                                         Tree.Wide("g/\xC3\xA4rger.txt")}));
  // Names as stored, their case kept.
  EXPECT_EQ(Names, (std::set<WideString>{u"README.TXT", u"ReadMe.txt", u"\u00C4RGER.txt",
                                         u"\u00E4rger.txt"}));
}

// The command line's start: a set it filled itself, which the search keeps and builds, and whose
// lookups answer on the owner's thread while the worker runs.
TEST(TSearchThread, SearchesTheNamesOfASetOfTheCallers) {
  TTempTree Tree({"a/README.TXT", "b/readme.txt", "c/other.txt", "d/\xC3\x84RGER.txt"});
  TNameSet Names;
  Names.AddNarrow("readme.txt");
  Names.Add(u"\u00E4rger.TXT");
  Names.AddNarrow("ReadMe.Txt");  // lower-cases like the first
  TSearchThread Search;
  ASSERT_TRUE(Search.Start(std::move(Names), {Tree.Narrow()}));
  const TNameSet& Set = Search.Names();
  WideString Scratch;
  ASSERT_EQ(Set.Size(), 3u);
  EXPECT_EQ(Set.Name(2), u"ReadMe.Txt");
  // Entry 2 equals entry 0 once lower-cased, so it is flagged as a duplicate, and Find answers 0,
  // the first of the two, not 2.
  EXPECT_TRUE(Set.IsDuplicate(2));
  // These lookups run on the owner's thread while the worker may still be walking with the same
  // set.
  EXPECT_EQ(Set.Find(u"README.txt", Scratch), 0u);
  EXPECT_EQ(Set.Find(u"\u00C4RGER.txt", Scratch), 1u);
  EXPECT_EQ(Set.Find(u"other.txt", Scratch), TNameSet::NotFound);
  WaitUntilEnded(Search);

  std::set<WideString> Paths;
  for (const TFileFound& Hit : Hits(Search))
    Paths.insert(Hit.FullPath);
  EXPECT_EQ(Paths, (std::set<WideString>{Tree.Wide("a/README.TXT"), Tree.Wide("b/readme.txt"),
                                         Tree.Wide("d/\xC3\x84RGER.txt")}));
}

// Names is passed as an lvalue to the refused starts and moved only into the last one, which must
// still see its single name.
TEST(TSearchThread, ANameSetIsRefusedWhenEmptyOrWithoutFolder) {
  TTempTree Tree({"x.txt"});
  TSearchThread Search;
  EXPECT_FALSE(Search.Start(TNameSet(), {Tree.Narrow()}));
  TNameSet Names;
  Names.Add(u"X.TXT");
  EXPECT_FALSE(Search.Start(Names, {Tree.Narrow("missing")}));
  EXPECT_FALSE(Search.Start(Names, {}));
  EXPECT_FALSE(Search.IsRunning());
  EXPECT_EQ(Search.FoundCount(), 0);
  // A refused start leaves the search unstarted.
  ASSERT_TRUE(Search.Start(std::move(Names), {Tree.Narrow()}));
  WaitUntilEnded(Search);
  EXPECT_EQ(FullPaths(Search), std::vector<WideString>{Tree.Wide("x.txt")});
}

// Size 5 is the byte count of the text written, and Folder() is the containing folder, not the
// full path.
TEST(TSearchThread, RecordsCarryTheEntrysData) {
  TTempTree Tree({"sub/"});
  Tree.Add("sub/hit.txt", "12345");
  auto Found = SearchTree({"hit.txt"}, {Tree.Narrow()});
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Name, u"hit.txt");
  EXPECT_EQ(Found[0].Folder(), Tree.Wide("sub"));
  EXPECT_EQ(Found[0].FullPath, Tree.Wide("sub/hit.txt"));
  EXPECT_EQ(Found[0].Size, 5);
  EXPECT_FALSE(Found[0].IsDirectory);
  EXPECT_EQ(Found[0].Attributes & FILE_ATTRIBUTE_DIRECTORY_BIT, 0u);
}

// The roots themselves are never matched, only the entries listed in them: docs/docs is a hit and
// is then walked to find docs.txt, and a folder hit reports size 0 and the directory bit.
TEST(TSearchThread, FoldersAreHitsAndAreWalkedToo) {
  TTempTree Tree({"docs/docs/docs.txt", "other/docs/"});
  auto Found = SearchTree({"docs", "docs.txt"}, {Tree.Narrow("docs"), Tree.Narrow("other")});
  ASSERT_EQ(Found.size(), 3u);
  EXPECT_EQ(Found[0].FullPath, Tree.Wide("docs/docs"));
  EXPECT_TRUE(Found[0].IsDirectory);
  EXPECT_NE(Found[0].Attributes & FILE_ATTRIBUTE_DIRECTORY_BIT, 0u);
  EXPECT_EQ(Found[0].Size, 0);
  EXPECT_EQ(Found[1].FullPath, Tree.Wide("docs/docs/docs.txt"));
  EXPECT_EQ(Found[2].FullPath, Tree.Wide("other/docs"));
}

// The missing root neither refuses the start nor yields anything; the two other roots are walked
// in the order given.
TEST(TSearchThread, RootsInListOrderMissingOnesLeftOut) {
  TTempTree Tree({"A/x/hit.txt", "B/hit.txt"});
  auto Found =
      SearchTree({"hit.txt"}, {Tree.Narrow("A"), Tree.Narrow("missing"), Tree.Narrow("B")});
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0].FullPath, Tree.Wide("A/x/hit.txt"));
  EXPECT_EQ(Found[0].Folder(), Tree.Wide("A/x"));
  EXPECT_EQ(Found[1].FullPath, Tree.Wide("B/hit.txt"));
  EXPECT_EQ(Found[1].Folder(), Tree.Wide("B"));
}

// A hit directly in a root reports the root text exactly as given, trailing separator included,
// while full paths and deeper folders carry exactly one separator either way; each root yields two
// hits.
TEST(TSearchThread, RootTextWithAndWithoutTrailingSeparator) {
  TTempTree Tree({"hit.txt", "sub/hit.txt"});
  const NarrowString Plain = Tree.Narrow();
  const NarrowString Trailing = WideToNarrow(Tree.Wide() + Sep);
  auto Found = SearchTree({"hit.txt"}, {Plain, Trailing});
  ASSERT_EQ(Found.size(), 4u);
  // 0 and 2 are the first of the two hits of each root.
  for (std::size_t First : {0u, 2u}) {
    SCOPED_TRACE(First);
    EXPECT_EQ(Found[First].Folder(), NarrowToWide(First == 0 ? Plain : Trailing));
    EXPECT_EQ(Found[First].FullPath, Tree.Wide("hit.txt"));
    EXPECT_EQ(Found[First + 1].Folder(), Tree.Wide("sub"));
    EXPECT_EQ(Found[First + 1].FullPath, Tree.Wide("sub/hit.txt"));
  }
}

// Roots are not merged: the tree root twice and its subfolder once yield the same file three
// times.
TEST(TSearchThread, EachMentionOfAFolderIsWalked) {
  TTempTree Tree({"sub/hit.txt"});
  auto Found = SearchTree({"hit.txt"}, {Tree.Narrow(), Tree.Narrow(), Tree.Narrow("sub")});
  ASSERT_EQ(Found.size(), 3u);
  for (const TFileFound& Hit : Found)
    EXPECT_EQ(Hit.FullPath, Tree.Wide("sub/hit.txt"));
  EXPECT_EQ(Found[2].Folder(), Tree.Wide("sub"));
}

// Names starting with a dot are listed like any other, and such a folder is walked.
TEST(TSearchThread, HiddenEntriesAreListed) {
  TTempTree Tree({".hidden/.secret.txt"});
  auto Found = SearchTree({".secret.txt", ".hidden"}, {Tree.Narrow()});
  EXPECT_EQ(Found.size(), 2u);
}

// Both -1 and the count itself lie outside the one record and answer null.
TEST(TSearchThread, GetFoundOutOfRangeAnswersNone) {
  TTempTree Tree({"x.txt"});
  TSearchThread Search;
  ASSERT_TRUE(Search.Start({"x.txt"}, {Tree.Narrow()}));
  WaitUntilEnded(Search);
  ASSERT_EQ(Search.FoundCount(), 1);
  EXPECT_EQ(Search.GetFound(-1), nullptr);
  EXPECT_NE(Search.GetFound(0), nullptr);
  EXPECT_EQ(Search.GetFound(1), nullptr);
}

// Each root gets an equal share: two flat roots end at 0.5 each, 1.0 in all. A root with three
// subfolders gives each a quarter of its share, and the fourth quarter is never added, so three
// empty subfolders end at 0.75.
TEST(TSearchThread, ProgressOfAnEndedSearch) {
  TTempTree Flat({"a.txt"});
  TTempTree Deep({"a/", "b/", "c/"});
  struct Case {
    const char* Title;
    TStringList Roots;
    float Expected;
  };
  const Case Cases[] = {
      {"two roots without subfolders", {Flat.Narrow(), Flat.Narrow()}, 1.0f},
      {"one root with three empty subfolders", {Deep.Narrow()}, 0.75f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    TSearchThread Search;
    // The name matches nothing, so only the walk, not the hits, decides the progress.
    ASSERT_TRUE(Search.Start({"nothing"}, C.Roots));
    WaitUntilEnded(Search);
    EXPECT_EQ(Search.Progress(), C.Expected);
  }
}

// --- Scripted lister: the root must exist for Start, its contents come from the script. ---

struct TScripted {
  // Tree is a real folder so that Start finds the root; Tree is declared before Root, so Root is
  // initialised from an already built tree.
  TTempTree Tree;
  WideString Root = Tree.Wide();
  // The pointer dangles once Search is reset, so it must not be used after that.
  TScriptedScanner* Lister = nullptr;  // owned by Search
  std::unique_ptr<TSearchThread> Search;

  TScripted() {
    auto Owned = std::make_unique<TScriptedScanner>();
    Lister = Owned.get();
    Search = std::make_unique<TSearchThread>(std::move(Owned));
  }
  WideString At(std::u16string_view A, std::u16string_view B = {}) const {
    WideString Path = JoinPath(Root, WideString(A));
    return B.empty() ? Path : JoinPath(Path, WideString(B));
  }
};

// The root's hits come in listing order before any hit of sub, and sub's before deeper's; a size
// above 32 bits and the attributes 0x27 come through unchanged, and the repeated name yields no
// second hit.
TEST(TSearchThread, HitsComeInWalkOrderWithTheListedData) {
  TScripted S;
  S.Lister->Folders = {
      {S.Root,
       {{TScriptEntry{u"b.txt", false, 5'000'000'000, 0x27}, FolderEntry(u"sub"),
         FileEntry(u"A.TXT", 7)}}},
      {S.At(u"sub"), {{FileEntry(u"a.txt", 1), FolderEntry(u"deeper")}}},
      {S.At(u"sub", u"deeper"), {{FileEntry(u"b.txt", 2)}}},
  };
  ASSERT_TRUE(S.Search->Start({"a.txt", "B.txt", "a.txt"}, {S.Tree.Narrow()}));
  WaitUntilEnded(*S.Search);
  auto Found = Hits(*S.Search);
  ASSERT_EQ(Found.size(), 4u);
  EXPECT_EQ(Found[0].FullPath, S.At(u"b.txt"));
  EXPECT_EQ(Found[0].Size, 5'000'000'000);
  EXPECT_EQ(Found[0].Attributes, 0x27u);
  EXPECT_EQ(Found[1].FullPath, S.At(u"A.TXT"));
  EXPECT_EQ(Found[1].Size, 7);
  EXPECT_EQ(Found[2].FullPath, S.At(u"sub", u"a.txt"));
  EXPECT_EQ(Found[2].Folder(), S.At(u"sub"));
  EXPECT_EQ(Found[3].FullPath, JoinPath(S.At(u"sub", u"deeper"), u"b.txt"));
}

// Four listings: the root, denied (fails), gone (not in the script, so the lister answers
// vanished) and ok. Two of the three subfolders are empty, so progress ends at 0.75, as for three
// empty ones.
TEST(TSearchThread, DeniedAndVanishedFoldersYieldNothingAndTheWalkGoesOn) {
  TScripted S;
  S.Lister->Folders = {
      {S.Root, {{FolderEntry(u"denied"), FolderEntry(u"gone"), FolderEntry(u"ok")}}},
      {S.At(u"denied"), {{FileEntry(u"hit")}, /*Fails=*/true}},
      {S.At(u"ok"), {{FileEntry(u"hit")}}},
  };
  ASSERT_TRUE(S.Search->Start({"hit"}, {S.Tree.Narrow()}));
  WaitUntilEnded(*S.Search);
  EXPECT_EQ(FullPaths(*S.Search), (std::vector<WideString>{S.At(u"ok", u"hit")}));
  EXPECT_EQ(S.Lister->Listed.size(), 4u);
  EXPECT_EQ(S.Search->Progress(), 0.75f);
  // Nothing is kept unless asked for.
  EXPECT_EQ(S.Search->ListErrorCount(), 0);
}

// The reasons come in walk order: the scripted text for denied, and the lister's own vanished for
// gone.
TEST(TSearchThread, FoldersThatCouldNotBeListedAreKeptWhenAskedForInWalkOrder) {
  TScripted S;
  S.Lister->Folders = {
      {S.Root, {{FolderEntry(u"denied"), FolderEntry(u"gone"), FolderEntry(u"ok")}}},
      {S.At(u"denied"), {{}, /*Fails=*/true, "Permission denied"}},
      {S.At(u"ok"), {{FileEntry(u"hit")}}},
  };
  S.Search->KeepListErrors(true);
  ASSERT_TRUE(S.Search->Start({"hit"}, {S.Tree.Narrow()}));
  WaitUntilEnded(*S.Search);
  ASSERT_EQ(S.Search->ListErrorCount(), 2);
  WideString Path;
  NarrowString Reason;
  ASSERT_TRUE(S.Search->GetListError(0, Path, Reason));
  EXPECT_EQ(Path, S.At(u"denied"));
  EXPECT_EQ(Reason, "Permission denied");
  ASSERT_TRUE(S.Search->GetListError(1, Path, Reason));
  EXPECT_EQ(Path, S.At(u"gone"));
  EXPECT_EQ(Reason, "vanished");
  EXPECT_FALSE(S.Search->GetListError(2, Path, Reason));
  EXPECT_FALSE(S.Search->GetListError(-1, Path, Reason));
  EXPECT_EQ(FullPaths(*S.Search), (std::vector<WideString>{S.At(u"ok", u"hit")}));
}

// Every folder of this tree holds one hit and one subfolder, without end.
void MakeEndless(TScriptedScanner& Lister) {
  // The script is empty, so every path, the root included, goes through Generate, and each listed
  // folder yields exactly one hit.
  Lister.Generate = [](const WideString&, TScriptFolder& Folder) {
    Folder.Entries = {FileEntry(u"hit.txt"), FolderEntry(u"d")};
    return true;
  };
  // The pause keeps the walk slow enough to be cancelled in the middle.
  Lister.BeforeList = [](const WideString&) { std::this_thread::sleep_for(50us); };
}

TEST(TSearchThread, CancelStopsTheWalkAndKeepsTheHits) {
  TScripted S;
  MakeEndless(*S.Lister);
  ASSERT_TRUE(S.Search->Start({"hit.txt"}, {S.Tree.Narrow()}));
  WaitForHits(*S.Search, 20);
  // Cancel returns only once the search has ended, which is why Listed, written by the walking
  // thread, may be read here.
  S.Search->Cancel();
  EXPECT_FALSE(S.Search->IsRunning());
  const int32_t Count = S.Search->FoundCount();
  EXPECT_GE(Count, 20);
  // Every folder listed had its hit appended, and nothing is listed after the stop.
  EXPECT_EQ(S.Lister->Listed.size(), static_cast<std::size_t>(Count));
  // After the pause the count must not have grown: nothing is added once Cancel has returned.
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(S.Search->FoundCount(), Count);
  ASSERT_NE(S.Search->GetFound(Count - 1), nullptr);
  EXPECT_EQ(S.Search->GetFound(Count - 1)->Name, u"hit.txt");
  EXPECT_EQ(S.Search->GetFound(0)->FullPath, S.At(u"hit.txt"));
  S.Search->Cancel();  // a second cancel of an ended search is harmless
}

// The walk descends through d1 without end, so no d2 listing is ever needed by the walker;
// listings read ahead of d2 folders block in BeforeList.
TEST(TSearchThread, CancelNeverWaitsForListingsReadAhead) {
  // Every folder holds a hit and two subfolders, without end. The walk goes down the first
  // subfolders for ever; listings read ahead of the second ones block until released, and the
  // walker never needs them.
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    int Blocked = 0;
    bool Open = false;
  };
  // The lister's hook holds its own copy, so the gate lives as long as any listing thread still
  // inside it.
  auto Gate = std::make_shared<TGate>();  // outlives the test in a listing thread if need be
  TScripted S;
  S.Lister->ReadAheadAllowed = true;
  S.Lister->Generate = [](const WideString&, TScriptFolder& Folder) {
    Folder.Entries = {FileEntry(u"hit.txt"), FolderEntry(u"d1"), FolderEntry(u"d2")};
    return true;
  };
  const WideString Second = Sep + u"d2";
  S.Lister->BeforeList = [Gate, Second](const WideString& Path) {
    if (Path.find(Second) == WideString::npos) return;
    std::unique_lock<std::mutex> Lock(Gate->Lock);
    ++Gate->Blocked;
    Gate->Changed.notify_all();
    Gate->Changed.wait(Lock, [&] { return Gate->Open; });
    --Gate->Blocked;
  };
  S.Search->SetListingThreads(3);
  ASSERT_TRUE(S.Search->Start({"hit.txt"}, {S.Tree.Narrow()}));
  {
    std::unique_lock<std::mutex> Lock(Gate->Lock);
    // Waits until two read-ahead listings are stuck at the gate before the walk is cancelled.
    Gate->Changed.wait(Lock, [&] { return Gate->Blocked == 2; });
  }
  WaitForHits(*S.Search, 20);
  S.Search->Cancel();
  EXPECT_FALSE(S.Search->IsRunning());
  const int32_t Count = S.Search->FoundCount();
  // No hit may come from under a d2 folder, as their listings never returned.
  for (int32_t I = 0; I < Count; ++I)
    EXPECT_EQ(S.Search->GetFound(I)->Folder().find(Second), WideString::npos);
  {
    std::lock_guard<std::mutex> Lock(Gate->Lock);
    EXPECT_EQ(Gate->Blocked, 2);  // Cancel returned while both listing threads were busy
    // Opening the gate releases the blocked listing threads so that they can end.
    Gate->Open = true;
    Gate->Changed.notify_all();
  }
}

// This hook replaces MakeEndless's pause but keeps its Generate; the counter is atomic because the
// test thread reads it while the worker writes it.
TEST(TSearchThread, DestroyingARunningSearchStopsItsWorkerFirst) {
  TScripted S;
  MakeEndless(*S.Lister);
  std::atomic<int> Listed{0};
  S.Lister->BeforeList = [&](const WideString&) {
    ++Listed;
    std::this_thread::sleep_for(50us);
  };
  ASSERT_TRUE(S.Search->Start({"hit.txt"}, {S.Tree.Narrow()}));
  WaitForHits(*S.Search, 3);
  S.Search.reset();
  // After reset returns, no more listings may start, which shows the worker stopped before the
  // search was destroyed.
  const int After = Listed.load();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(Listed.load(), After);
}

// A listing that never returns (a share that stopped answering) holds up neither Cancel nor the
// search's owner: the search ends at once with the hits found before it, the worker is let go,
// adds nothing when the listing finally returns, and then ends by itself, freeing what it used.
TEST(TSearchThread, AListingThatHangsIsLetGoOf) {
  // The hook blocks only the listing of hang, on whichever thread lists it, until the test opens
  // the gate.
  struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Blocked = false;
    bool Open = false;
  };
  const struct {
    const char* Title;
    int Threads;
    bool CancelFirst;  // else the owner destroys the search while it runs (the window closes)
  } Cases[] = {
      {"cancel, one thread", 1, true},
      {"cancel, listing threads", 3, true},
      {"destroyed, one thread", 1, false},
      {"destroyed, listing threads", 3, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Title);
    auto Gate = std::make_shared<TGate>();
    // Gate is moved into the hook, so the lister holds the only owner; Watch expires only once the
    // lister, and the worker holding it, are gone.
    std::weak_ptr<TGate> Watch = Gate;  // expires once the lister, and the worker, are gone
    TScripted S;
    S.Lister->ReadAheadAllowed = Case.Threads > 1;
    S.Lister->Folders = {
        {S.Root, {{FileEntry(u"hit"), FolderEntry(u"hang"), FolderEntry(u"later")}}},
        {S.At(u"hang"), {{FileEntry(u"hit")}}},
        {S.At(u"later"), {{FileEntry(u"hit")}}},
    };
    const WideString Hang = S.At(u"hang");
    S.Lister->BeforeList = [Gate = std::move(Gate), Hang](const WideString& Path) {
      if (Path != Hang) return;
      std::unique_lock<std::mutex> Lock(Gate->Lock);
      Gate->Blocked = true;
      Gate->Changed.notify_all();
      Gate->Changed.wait(Lock, [&] { return Gate->Open; });
    };
    // Held lets the test use the gate without keeping it alive later; it is reset before the
    // expiry check.
    std::shared_ptr<TGate> Held = Watch.lock();
    S.Search->SetListingThreads(Case.Threads);
    ASSERT_TRUE(S.Search->Start({"hit"}, {S.Tree.Narrow()}));
    {
      std::unique_lock<std::mutex> Lock(Held->Lock);
      Held->Changed.wait(Lock, [&] { return Held->Blocked; });
    }
    // The root's own hit is appended before hang is listed, so it is the one hit present.
    WaitForHits(*S.Search, 1);
    if (Case.CancelFirst) {
      S.Search->Cancel();
      EXPECT_FALSE(S.Search->IsRunning());
      EXPECT_EQ(FullPaths(*S.Search), std::vector<WideString>{S.At(u"hit")});
      {
        std::lock_guard<std::mutex> Lock(Held->Lock);
        Held->Open = true;
        Held->Changed.notify_all();
      }
      // The listing has returned; the worker it was on adds none of its hits.
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(FullPaths(*S.Search), std::vector<WideString>{S.At(u"hit")});
      EXPECT_FALSE(S.Search->IsRunning());
    }
    S.Search.reset();  // returns while the listing still hangs (in the second two cases)
    {
      std::lock_guard<std::mutex> Lock(Held->Lock);
      Held->Open = true;
      Held->Changed.notify_all();
    }
    Held.reset();
    // Waits up to about ten seconds for the released worker to end and free the lister.
    for (int Wait = 0; Wait < 10000 && !Watch.expired(); ++Wait)
      std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(Watch.expired()) << "the worker let go of never ended";
  }
}

// The exception from listing boom ends the whole walk rather than skipping that folder: later is
// never listed, only the root's hit stays, and the search is still seen to end.
TEST(TSearchThread, AWalkThatThrowsStillEndsTheSearch) {
  TScripted S;
  S.Lister->Folders = {
      {S.Root, {{FileEntry(u"hit"), FolderEntry(u"boom"), FolderEntry(u"later")}}},
      {S.At(u"later"), {{FileEntry(u"hit")}}},
  };
  S.Lister->BeforeList = [&](const WideString& Path) {
    if (Path == S.At(u"boom")) throw std::bad_alloc();
  };
  ASSERT_TRUE(S.Search->Start({"hit"}, {S.Tree.Narrow()}));
  WaitUntilEnded(*S.Search);
  EXPECT_EQ(FullPaths(*S.Search), (std::vector<WideString>{S.At(u"hit")}));
}

}  // namespace
