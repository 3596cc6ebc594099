// The walker over a scripted lister (exact listing order, failures on demand) and over the
// platform's real lister on a small tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "engine/ReadAhead.h"
#include "engine/ScriptedScanner.h"
#include "engine/SearchThread.h"
#include "support/TempTree.h"

namespace {

const WideString Sep(1, PathDelimiter);

// One call of OnFolder as the callback saw it.
struct TVisit {
  WideString Folder;
  std::vector<WideString> FullPaths;
  float Progress;
};

struct TWalkResult {
  std::unique_ptr<TStructScanner> Walker;
  TScriptedScanner* Lister;  // owned by Walker
  std::vector<TVisit> Visits;
  std::vector<std::pair<WideString, NarrowString>> Errors;  // OnListError's calls
};

// Runs a walker over Script from Roots and records every OnFolder call; StopAt raises the stop
// flag in the call for that folder. With Threads > 1 the lister lets the walker list ahead,
// and Setup may script it further (delays) before the walk.
TWalkResult Walk(std::map<WideString, TScriptFolder> Script, const TStringList& Roots,
                 const WideString& StopAt = {}, int Threads = 1,
                 const std::function<void(TScriptedScanner&)>& Setup = {}) {
  auto Lister = std::make_unique<TScriptedScanner>();
  Lister->Folders = std::move(Script);
  Lister->ReadAheadAllowed = Threads > 1;
  if (Setup) Setup(*Lister);
  TWalkResult Result{nullptr, Lister.get(), {}, {}};
  Result.Walker = std::make_unique<TStructScanner>(std::move(Lister));
  TStructScanner& Walker = *Result.Walker;
  Walker.Roots() = Roots;
  Walker.SetListingThreads(Threads);
  Walker.OnListError = [&](const WideString& Path, const NarrowString& Reason) {
    Result.Errors.emplace_back(Path, Reason);
  };
  std::vector<TVisit> Visits;
  Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList& Items, int32_t Count, bool& Stop) {
    EXPECT_EQ(&Sender, &Walker);
    EXPECT_FALSE(Stop);
    TVisit Visit{Sender.CurrentFolder(), {}, Sender.Progress()};
    for (int32_t I = 0; I < Count; ++I)
      Visit.FullPaths.push_back(Sender.CurrentPrefix() + Items[I].Name);
    Visits.push_back(std::move(Visit));
    if (!StopAt.empty() && Sender.CurrentFolder() == StopAt) Stop = true;
  };
  Walker.Run();
  Walker.OnFolder = nullptr;
  Result.Visits = std::move(Visits);
  return Result;
}

WideString P(std::u16string_view A, std::u16string_view B = {}, std::u16string_view C = {}) {
  WideString Path(A);
  for (std::u16string_view Part : {B, C})
    if (!Part.empty()) Path = JoinPath(Path, WideString(Part));
  return Path;
}

std::map<WideString, TScriptFolder> TwoRootScript() {
  return {
      {P(u"R1"), {{FileEntry(u"f1"), FolderEntry(u"A"), FileEntry(u"g"), FolderEntry(u"B")}}},
      {P(u"R1", u"A"), {{FolderEntry(u"A1"), FileEntry(u"x")}}},
      {P(u"R1", u"A", u"A1"), {}},
      {P(u"R1", u"B"), {{FileEntry(u"y")}}},
      {P(u"R2"), {{FolderEntry(u"C")}}},
      {P(u"R2", u"C"), {{}, /*Fails=*/true}},
  };
}

TEST(TStructScanner, WalksDepthFirstInPreOrderRootsInListOrder) {
  auto [Walker, Lister, Visits, Errors] = Walk(TwoRootScript(), {"R1", "R2"});
  const std::vector<WideString> Expected = {P(u"R1"),       P(u"R1", u"A"), P(u"R1", u"A", u"A1"),
                                            P(u"R1", u"B"), P(u"R2"),       P(u"R2", u"C")};
  EXPECT_EQ(Lister->Listed, Expected);
  ASSERT_EQ(Visits.size(), Expected.size());
  for (std::size_t I = 0; I < Visits.size(); ++I)
    EXPECT_EQ(Visits[I].Folder, Expected[I]);
  EXPECT_EQ(Visits[0].FullPaths, (std::vector<WideString>{P(u"R1", u"f1"), P(u"R1", u"A"),
                                                          P(u"R1", u"g"), P(u"R1", u"B")}));
  EXPECT_TRUE(Visits[5].FullPaths.empty());  // the failing folder: no entries, walk goes on
}

TEST(TStructScanner, ProgressFollowsTheWeights) {
  struct Case {
    const char* Title;
    std::map<WideString, TScriptFolder> Script;
    TStringList Roots;
    std::vector<float> AfterEachFolder;
  };
  const float Third = 1.0f / 3.0f;
  const Case Cases[] = {
      {"one root, three leaf subfolders",
       {{P(u"R"), {{FolderEntry(u"a"), FolderEntry(u"b"), FolderEntry(u"c")}}}},
       {"R"},
       {0.0f, 0.25f, 0.5f, 0.75f}},
      {"a chain of three folders",
       {{P(u"R"), {{FolderEntry(u"a")}}}, {P(u"R", u"a"), {{FolderEntry(u"b")}}}},
       {"R"},
       {0.0f, 0.0f, 0.25f}},
      {"two roots without subfolders", {}, {"R", "S"}, {0.5f, 1.0f}},
      {"one empty root", {}, {"R"}, {1.0f}},
      {"a vanished subfolder counts as an empty one",
       {{P(u"R"), {{FolderEntry(u"gone"), FolderEntry(u"b")}}}, {P(u"R", u"gone"), {{}, true}}},
       {"R"},
       {0.0f, Third, Third + Third}},
      {"the same root twice",
       {{P(u"R"), {{FolderEntry(u"a")}}}},
       {"R", "R"},
       {0.0f, 0.25f, 0.25f, 0.5f}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    auto Visits = Walk(C.Script, C.Roots).Visits;
    ASSERT_EQ(Visits.size(), C.AfterEachFolder.size());
    for (std::size_t I = 0; I < Visits.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Visits[I].Progress, C.AfterEachFolder[I]);  // 32-bit float arithmetic, exactly
    }
  }
}

// A tree three levels deep with four subfolders per folder and files between them; some folders
// fail (denied) and some were listed by their parent but are gone (not in the script).
std::map<WideString, TScriptFolder> BushyScript() {
  std::map<WideString, TScriptFolder> Script;
  std::vector<WideString> Level = {P(u"R")};
  int Serial = 0;
  for (int Depth = 0; Depth < 4; ++Depth) {
    std::vector<WideString> Next;
    for (const WideString& Folder : Level) {
      TScriptFolder& Entry = Script[Folder];
      ++Serial;
      if (Serial % 11 == 0) {
        Entry.Fails = true;
        continue;
      }
      for (int I = 0; I < 4; ++I) {
        const WideString Digit(1, static_cast<char16_t>(u'0' + I));
        Entry.Entries.push_back(FileEntry(WideString(u"f").append(Digit), I));
        if (Depth == 3) continue;
        const WideString Name = WideString(u"d").append(Digit);
        Entry.Entries.push_back(FolderEntry(Name));
        if ((Serial + I) % 13 != 0) Next.push_back(JoinPath(Folder, Name));  // else: gone
      }
    }
    Level = std::move(Next);
  }
  return Script;
}

TEST(TStructScanner, ListingAheadGivesTheSameWalk) {
  const auto Script = BushyScript();
  std::size_t ReadAhead = 0;
  for (const WideString& StopAt : {WideString(), JoinPath(P(u"R", u"d1", u"d2"), u"d0")}) {
    const TWalkResult One = Walk(Script, {"R", "R"}, StopAt);
    ASSERT_GT(One.Visits.size(), 20u);
    ASSERT_FALSE(One.Errors.empty());
    for (int Threads : {2, 3, 8, 64}) {
      for (unsigned Seed : {0u, 1u, 2u}) {
        SCOPED_TRACE(std::to_string(Threads) + " threads, delays " + std::to_string(Seed) +
                     (StopAt.empty() ? "" : ", stopped"));
        // Listings take different times on different threads, so that they end out of order.
        auto Delay = [Seed](TScriptedScanner& Lister) {
          Lister.BeforeList = [Seed](const WideString& Path) {
            const std::size_t Units = (std::hash<WideString>()(Path) + Seed) % 4;
            std::this_thread::sleep_for(std::chrono::microseconds(100 * Units));
          };
        };
        const TWalkResult Many = Walk(Script, {"R", "R"}, StopAt, Threads, Delay);
        EXPECT_EQ(Many.Lister->Listed, One.Lister->Listed);
        ASSERT_EQ(Many.Visits.size(), One.Visits.size());
        for (std::size_t I = 0; I < One.Visits.size(); ++I) {
          EXPECT_EQ(Many.Visits[I].Folder, One.Visits[I].Folder);
          EXPECT_EQ(Many.Visits[I].FullPaths, One.Visits[I].FullPaths);
          EXPECT_EQ(Many.Visits[I].Progress, One.Visits[I].Progress);
        }
        EXPECT_EQ(Many.Errors, One.Errors);
        std::lock_guard<std::mutex> Lock(Many.Lister->ReadAheadLock);
        ReadAhead += Many.Lister->ReadAheadListed.size();
      }
    }
  }
  // The listing threads took part (whether a given run let them is up to the scheduler).
  EXPECT_GT(ReadAhead, 0u);
}

// Walks Script from the root R with Threads threads, holding the walker in the root's OnFolder
// call until Held (asked about the paths read ahead so far, every millisecond) answers true, or
// for Rounds milliseconds at the most; then checks that the walk is the one-thread walk.
void WalkHeldAtRoot(const std::map<WideString, TScriptFolder>& Script, int Threads, int Rounds,
                    const std::function<bool(const std::vector<WideString>& ReadAhead)>& Held) {
  const TWalkResult One = Walk(Script, {"R"});
  auto Lister = std::make_unique<TScriptedScanner>();
  Lister->Folders = Script;
  Lister->ReadAheadAllowed = true;
  TScriptedScanner& Scripted = *Lister;
  TStructScanner Walker(std::move(Lister));
  Walker.Roots() = {"R"};
  Walker.SetListingThreads(Threads);
  std::vector<WideString> Visited;
  Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList&, int32_t, bool&) {
    Visited.push_back(Sender.CurrentFolder());
    if (Visited.size() != 1) return;
    for (int Round = 0; Round < Rounds; ++Round) {
      {
        std::lock_guard<std::mutex> Lock(Scripted.ReadAheadLock);
        if (Held(Scripted.ReadAheadListed)) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  Walker.Run();
  std::vector<WideString> Expected;
  for (const TVisit& Visit : One.Visits)
    Expected.push_back(Visit.Folder);
  EXPECT_EQ(Visited, Expected);
}

// Listing threads do not wait for the walker to queue a folder: a folder they list makes the
// requests of its subfolders, so they reach far below the walker's position (here while the
// walker is still held at the root) and hand the listings over in walk order all the same.
TEST(TStructScanner, ListingThreadsReadTheWholeTreeAheadOfTheWalker) {
  const auto Script = BushyScript();
  const WideString Deep = JoinPath(JoinPath(P(u"R", u"d0"), u"d1"), u"d2");  // three levels down
  ASSERT_EQ(Script.count(Deep), 1u);
  bool ReachedDeep = false;
  WalkHeldAtRoot(Script, 3, 10000, [&](const std::vector<WideString>& ReadAhead) {
    ReachedDeep = std::find(ReadAhead.begin(), ReadAhead.end(), Deep) != ReadAhead.end();
    return ReachedDeep;
  });
  EXPECT_TRUE(ReachedDeep);
}

// However far the listing threads could go, they hold no more than the caps: with the walker held
// at the root of a wide tree, the listings made stop at the request cap.
TEST(TStructScanner, ListingsHeldAheadAreCapped) {
  std::map<WideString, TScriptFolder> Script;
  TScriptFolder& Root = Script[P(u"R")];
  for (int I = 0; I < 600; ++I) {
    WideString Name = u"d";
    Name += NarrowToWide(std::to_string(I));
    Root.Entries.push_back(FolderEntry(Name));
    Script[JoinPath(P(u"R"), Name)].Entries = {FileEntry(u"f"), FolderEntry(u"e")};
    Script[JoinPath(JoinPath(P(u"R"), Name), u"e")].Entries = {FileEntry(u"g")};
  }
  // Held until the listing threads have stopped for a while (or for long enough).
  std::size_t Last = 0;
  int Quiet = 0;
  WalkHeldAtRoot(Script, 4, 5000, [&](const std::vector<WideString>& ReadAhead) {
    Quiet = ReadAhead.size() == Last ? Quiet + 1 : 0;
    Last = ReadAhead.size();
    return Quiet >= 50;
  });
  EXPECT_GT(Last, 10u);
  // The root's own listing, and at most the cap's worth of requests, each listed once.
  EXPECT_LE(Last, TReadAhead::MaxRequests + 1);
}

// By default the walk starts on the walking thread alone; when listings turn slow (a cold disk, a
// share), listing threads join in mid-walk, and the walk stays that of one thread.
TEST(TStructScanner, SlowListingsBringListingThreadsInMidWalk) {
  const auto Script = BushyScript();
  const TWalkResult One = Walk(Script, {"R", "R"});
  for (bool Slow : {false, true}) {
    SCOPED_TRACE(Slow ? "slow listings" : "fast listings");
    // Milliseconds, not microseconds: some systems round a shorter sleep down to none.
    auto Delay = [Slow](TScriptedScanner& Lister) {
      Lister.ReadAheadAllowed = true;
      if (Slow)
        Lister.BeforeList = [](const WideString&) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    };
    const TWalkResult Default = Walk(Script, {"R", "R"}, {}, 0, Delay);
    ASSERT_EQ(Default.Visits.size(), One.Visits.size());
    for (std::size_t I = 0; I < One.Visits.size(); ++I) {
      EXPECT_EQ(Default.Visits[I].Folder, One.Visits[I].Folder);
      EXPECT_EQ(Default.Visits[I].FullPaths, One.Visits[I].FullPaths);
      EXPECT_EQ(Default.Visits[I].Progress, One.Visits[I].Progress);
    }
    EXPECT_EQ(Default.Errors, One.Errors);
    std::lock_guard<std::mutex> Lock(Default.Lister->ReadAheadLock);
    if (Slow)
      EXPECT_FALSE(Default.Lister->ReadAheadListed.empty());
    else
      EXPECT_TRUE(Default.Lister->ReadAheadListed.empty());
  }
}

TEST(TStructScanner, StopRaisedByTheCallbackEndsTheWalkAfterThatFolder) {
  auto [Walker, Lister, Visits, Errors] = Walk(TwoRootScript(), {"R1", "R2"}, P(u"R1", u"A"));
  EXPECT_EQ(Lister->Listed, (std::vector<WideString>{P(u"R1"), P(u"R1", u"A")}));
  ASSERT_EQ(Visits.size(), 2u);
  EXPECT_EQ(Visits[1].FullPaths.size(), 2u);  // that folder's entries were all handed over
}

TEST(TStructScanner, RootTextKeepsItsOwnFormAndPrefixesAddOneSeparator) {
  const WideString Root = u"R";
  std::map<WideString, TScriptFolder> Script = {
      {Root, {{FileEntry(u"f"), FolderEntry(u"sub")}}},
      {Root + Sep, {{FileEntry(u"f"), FolderEntry(u"sub")}}},
      {P(u"R", u"sub"), {{FileEntry(u"g")}}},
  };
  auto Visits = Walk(Script, {"R", WideToNarrow(Root + Sep)}).Visits;
  ASSERT_EQ(Visits.size(), 4u);
  EXPECT_EQ(Visits[0].Folder, u"R");
  EXPECT_EQ(Visits[2].Folder, Root + Sep);
  for (std::size_t First : {0u, 2u}) {
    SCOPED_TRACE(First);
    EXPECT_EQ(Visits[First].FullPaths, (std::vector<WideString>{P(u"R", u"f"), P(u"R", u"sub")}));
    EXPECT_EQ(Visits[First + 1].Folder, P(u"R", u"sub"));  // no trailing separator, none doubled
    EXPECT_EQ(Visits[First + 1].FullPaths, (std::vector<WideString>{P(u"R", u"sub", u"g")}));
  }
}

// The platform's lister on a real tree: every entry but "." and "..", folders walked.
TEST(TStructScanner, WalksARealTree) {
  TTempTree Tree({"a/", "a/b/", "a/b/c.txt", "d.txt", "a/.hidden", "empty/"});
  TStructScanner Walker;
  Walker.Roots() = {Tree.Narrow()};
  std::map<WideString, std::set<WideString>> Seen;
  std::vector<WideString> Order;
  Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList& Items, int32_t Count, bool&) {
    Order.push_back(Sender.CurrentFolder());
    for (int32_t I = 0; I < Count; ++I)
      Seen[Sender.CurrentFolder()].insert(Sender.CurrentPrefix() + Items[I].Name);
  };
  Walker.Run();
  EXPECT_EQ(Order.size(), 4u);
  EXPECT_EQ(Order.front(), Tree.Wide());
  EXPECT_EQ(Seen[Tree.Wide()],
            (std::set<WideString>{Tree.Wide("a"), Tree.Wide("d.txt"), Tree.Wide("empty")}));
  EXPECT_EQ(Seen[Tree.Wide("a")], (std::set<WideString>{Tree.Wide("a/b"), Tree.Wide("a/.hidden")}));
  EXPECT_EQ(Seen[Tree.Wide("a/b")], (std::set<WideString>{Tree.Wide("a/b/c.txt")}));
  EXPECT_TRUE(Seen[Tree.Wide("empty")].empty());
  // a is visited with its whole subtree before whatever follows it in the root's listing.
  auto PosA = std::find(Order.begin(), Order.end(), Tree.Wide("a")) - Order.begin();
  auto PosB = std::find(Order.begin(), Order.end(), Tree.Wide("a/b")) - Order.begin();
  EXPECT_EQ(PosB, PosA + 1);
  // Root with three entries, one with subfolders: progress ends below 1.
  EXPECT_LT(Walker.Progress(), 1.0f);
}

TEST(TStructScanner, AFolderThatVanishesBeforeItsVisitYieldsNothing) {
  TTempTree Tree({"gone/", "gone/x.txt", "other.txt"});
  TStructScanner Walker;
  Walker.Roots() = {Tree.Narrow()};
  std::vector<std::pair<WideString, int32_t>> Visits;
  Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList&, int32_t Count, bool&) {
    Visits.emplace_back(Sender.CurrentFolder(), Count);
    if (Visits.size() == 1) std::filesystem::remove_all(Tree.Path("gone"));
  };
  Walker.Run();
  ASSERT_EQ(Visits.size(), 2u);
  EXPECT_EQ(Visits[0], (std::pair<WideString, int32_t>{Tree.Wide(), 2}));
  EXPECT_EQ(Visits[1], (std::pair<WideString, int32_t>{Tree.Wide("gone"), 0}));
  EXPECT_EQ(Walker.Progress(), 0.5f);
}

TEST(TStructScanner, ListerReusesRecordsAndLeavesTheRestAlone) {
  TTempTree Tree({"big/", "big/1", "big/2", "big/3", "small/", "small/only"});
  auto Lister = CreateFolderScanner();
  TFileItemList Items;
  int32_t Count = -1;
  Lister->ListFolder(Tree.Wide("big"), Items, Count);
  EXPECT_EQ(Count, 3);
  ASSERT_EQ(Items.size(), 3u);
  Lister->ListFolder(Tree.Wide("small"), Items, Count);
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(Items.size(), 3u);
  EXPECT_EQ(Items[0].Name, u"only");
  Lister->ListFolder(Tree.Wide("missing"), Items, Count);
  EXPECT_EQ(Count, 0);
  Lister->ListFolder(Tree.Wide("small/only"), Items, Count);  // a file, not a folder
  EXPECT_EQ(Count, 0);
}

TEST(TStructScanner, ListerReportsFoldersFilesAndSizes) {
  TTempTree Tree({"dir/", "file.bin"});
  Tree.Add("file.bin", std::string(1234, 'x'));
  auto Lister = CreateFolderScanner();
  TFileItemList Items;
  int32_t Count = 0;
  Lister->ListFolder(Tree.Wide(), Items, Count);
  ASSERT_EQ(Count, 2);
  for (int32_t I = 0; I < Count; ++I) {
    TFileItem& Item = Items[I];
    Lister->CompleteItem(Item);
    SCOPED_TRACE(WideToNarrow(Item.Name));
    if (Item.Name == u"dir") {
      EXPECT_TRUE(Item.IsDirectory);
      EXPECT_NE(Item.Attributes & FILE_ATTRIBUTE_DIRECTORY_BIT, 0u);
      EXPECT_EQ(Item.Size, 0);
    } else {
      EXPECT_EQ(Item.Name, u"file.bin");
      EXPECT_FALSE(Item.IsDirectory);
      EXPECT_EQ(Item.Attributes & FILE_ATTRIBUTE_DIRECTORY_BIT, 0u);
      EXPECT_EQ(Item.Size, 1234);
    }
  }
}

}  // namespace
