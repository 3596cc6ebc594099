// The walker over a scripted lister (exact listing order, failures on demand) and over the
// platform's real lister on a small tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/ScriptedScanner.h"
#include "engine/SearchThread.h"
#include "engine/TempTree.h"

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
};

// Runs a walker over Script from Roots and records every OnFolder call; StopAt raises the stop
// flag in the call for that folder.
TWalkResult Walk(std::map<WideString, TScriptFolder> Script, const TStringList& Roots,
                 const WideString& StopAt = {}) {
  auto Lister = std::make_unique<TScriptedScanner>();
  Lister->Folders = std::move(Script);
  TWalkResult Result{nullptr, Lister.get(), {}};
  Result.Walker = std::make_unique<TStructScanner>(std::move(Lister));
  TStructScanner& Walker = *Result.Walker;
  Walker.Roots() = Roots;
  std::vector<TVisit> Visits;
  Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList& Items, int32_t Count, bool& Stop) {
    EXPECT_EQ(&Sender, &Walker);
    EXPECT_FALSE(Stop);
    TVisit Visit{Sender.CurrentFolder(), {}, Sender.Progress()};
    for (int32_t I = 0; I < Count; ++I)
      Visit.FullPaths.push_back(Items[I].FullPath);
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
  auto [Walker, Lister, Visits] = Walk(TwoRootScript(), {"R1", "R2"});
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

TEST(TStructScanner, StopRaisedByTheCallbackEndsTheWalkAfterThatFolder) {
  auto [Walker, Lister, Visits] = Walk(TwoRootScript(), {"R1", "R2"}, P(u"R1", u"A"));
  EXPECT_EQ(Lister->Listed, (std::vector<WideString>{P(u"R1"), P(u"R1", u"A")}));
  ASSERT_EQ(Visits.size(), 2u);
  EXPECT_EQ(Visits[1].FullPaths.size(), 2u);  // that folder's entries were all handed over
}

TEST(TStructScanner, ScanFolderClearsTheStopFlag) {
  TStructScanner Walker(std::make_unique<TScriptedScanner>());
  bool Stop = true;
  Walker.ScanFolder(u"anything", Stop);
  EXPECT_FALSE(Stop);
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

TEST(TStructScanner, SetWeightsIgnoresEmptyCounts) {
  TStructScanner Walker(std::make_unique<TScriptedScanner>());
  Walker.SetWeights(0, 0, 1.0f);  // no queue at all: nothing is touched
  Walker.SetWeights(5, -3, 1.0f);
  SUCCEED();
}

// The platform's lister on a real tree: every entry but "." and "..", folders walked.
TEST(TStructScanner, WalksARealTree) {
  TempTree Tree({"a/", "a/b/", "a/b/c.txt", "d.txt", "a/.hidden", "empty/"});
  TStructScanner Walker;
  Walker.Roots() = {Tree.Narrow()};
  std::map<WideString, std::set<WideString>> Seen;
  std::vector<WideString> Order;
  Walker.OnFolder = [&](TStructScanner& Sender, TFileItemList& Items, int32_t Count, bool&) {
    Order.push_back(Sender.CurrentFolder());
    for (int32_t I = 0; I < Count; ++I)
      Seen[Sender.CurrentFolder()].insert(Items[I].FullPath);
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
  TempTree Tree({"gone/", "gone/x.txt", "other.txt"});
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
  TempTree Tree({"big/", "big/1", "big/2", "big/3", "small/", "small/only"});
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
  TempTree Tree({"dir/", "file.bin"});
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
