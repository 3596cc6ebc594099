// The walk's filters (TWalkFilter) and the reported kinds, on the platform's real lister and a
// real tree: the hits are those of the unfiltered walk, in its order, less what the filters take
// out; and what they take out is never listed, by the walker or by a listing thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/SearchThread.h"
#include "support/SearchRun.h"
#include "support/TempTree.h"

namespace {

using namespace std::chrono_literals;

// The folders a lister was asked to read, by the walker or by listing threads, which may still
// add to it after the search has ended.
struct TReadLog {
  std::mutex Lock;
  std::vector<WideString> Paths;
};

// Forwards to the platform's lister and records every folder it is asked to read.
class TRecordingLister final : public TFolderScanner {
 public:
  explicit TRecordingLister(std::shared_ptr<TReadLog> Read)
      : FInner(CreateFolderScanner()), FRead(std::move(Read)) {}

  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override {
    Note(Path);
    FInner->ListFolder(Path, Items, Count);
  }
  void CompleteItem(TFileItem& Item) override { FInner->CompleteItem(Item); }
  void SetOneFileSystem(bool On) override { FInner->SetOneFileSystem(On); }
  void BeginWalk(const std::vector<WideString>& Roots) override { FInner->BeginWalk(Roots); }
  void StartRoot() override { FInner->StartRoot(); }
  const NarrowString& ListError() const override { return FInner->ListError(); }
  bool CanReadAhead() const override { return FInner->CanReadAhead(); }
  void PrepareReadAhead(const WideString& Path, TListing& Listing) override {
    FInner->PrepareReadAhead(Path, Listing);
  }
  void ReadAhead(const WideString& Path, TListing& Listing) override {
    Note(Path);
    FInner->ReadAhead(Path, Listing);
  }
  void CompleteAhead(TListing& Listing, TFileItem& Item) override {
    FInner->CompleteAhead(Listing, Item);
  }
  bool PrepareSubfolder(const TListing& Parent, std::size_t SubIndex, const WideString& Path,
                        TListing& Child) override {
    return FInner->PrepareSubfolder(Parent, SubIndex, Path, Child);
  }
  bool TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                   int32_t& Count) override {
    Note(Path);
    return FInner->TakeListing(Path, Listing, Items, Count);
  }

 private:
  void Note(const WideString& Path) {
    std::lock_guard<std::mutex> Lock(FRead->Lock);
    FRead->Paths.push_back(Path);
  }
  std::unique_ptr<TFolderScanner> FInner;
  std::shared_ptr<TReadLog> FRead;
};

struct TFilterCase {
  std::vector<const char*> Excluded;
  int32_t MaxDepth;
  TReportedKinds Kinds;
};

TWalkFilter MakeFilter(const TFilterCase& Case) {
  TWalkFilter Filter;
  for (const char* Name : Case.Excluded)
    Filter.Excluded.AddNarrow(Name);
  Filter.MaxDepth = Case.MaxDepth;
  return Filter;
}

// The hits' full paths in the order found; Read gets the folders the lister read (listed by
// the walker or read ahead), when given.
std::vector<WideString> Search(const TTempTree& Tree, const TFilterCase& Case, int Threads,
                               std::vector<WideString>* Read = nullptr) {
  auto Log = std::make_shared<TReadLog>();
  TSearchThread Search(std::make_unique<TRecordingLister>(Log));
  Search.SetListingThreads(Threads);
  Search.SetWalkFilter(MakeFilter(Case));
  Search.SetReportedKinds(Case.Kinds);
  EXPECT_TRUE(Search.Start(TStringList{"hit", "skip"}, TStringList{Tree.Narrow()}));
  WaitUntilEnded(Search);
  std::vector<WideString> Found;
  for (int32_t I = 0; I < Search.FoundCount(); ++I)
    Found.push_back(Search.GetFound(I)->FullPath);
  if (Read) {
    std::lock_guard<std::mutex> Lock(Log->Lock);
    *Read = Log->Paths;
  }
  return Found;
}

WideString Lower(WideString Text) {
  for (char16_t& C : Text)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C - u'A' + u'a');
  return Text;
}

// The names of Path's components below the tree's root: the first is a root's entry (depth 1).
std::vector<WideString> Components(const TTempTree& Tree, const WideString& Path) {
  WideString Prefix;
  FolderPrefix(Tree.Wide(), Prefix);
  std::vector<WideString> Parts;
  if (Path.size() <= Prefix.size()) return Parts;
  WideString Rest = Path.substr(Prefix.size());
  for (std::size_t Start = 0;;) {
    const std::size_t End = Rest.find(PathDelimiter, Start);
    Parts.push_back(Lower(Rest.substr(Start, End - Start)));
    if (End == WideString::npos) break;
    Start = End + 1;
  }
  return Parts;
}

bool ExcludedBy(const TFilterCase& Case, const std::vector<WideString>& Parts) {
  for (const char* Name : Case.Excluded)
    if (std::count(Parts.begin(), Parts.end(), Lower(NarrowToWide(Name))) > 0) return true;
  return false;
}

// A tree with matches at every depth, in excluded folders, and enough folders that listing
// threads have a frontier to read ahead.
void MakeTree(TTempTree& Tree) {
  for (const char* Path : {"hit", "skip", "a/hit", "a/skip/hit", "a/Skip.txt", "b/c/d/hit",
                           "b/c/hit/hit", "c/SKIP/hit", "c/SKIP/deep/hit/", "node_modules/x/hit",
                           "e/hit/", "e/f/g/h/hit", "e/f/skip/"})
    Tree.Add(Path);
  for (int I = 0; I < 24; ++I) {
    const std::string Folder = std::string("w").append(std::to_string(I));
    Tree.Add(std::string(Folder).append("/hit"));
    Tree.Add(std::string(Folder).append("/v/hit/u/hit"));
    if (I % 4 == 0) Tree.Add(std::string(Folder).append("/skip/hit"));
  }
}

const TFilterCase FilterCases[] = {
    {{"skip"}, 0, TReportedKinds::All}, {{"SKIP", "Node_Modules"}, 0, TReportedKinds::All},
    {{"hit"}, 0, TReportedKinds::All},  {{}, 1, TReportedKinds::All},
    {{}, 2, TReportedKinds::All},       {{}, 3, TReportedKinds::Folders},
    {{"b"}, 0, TReportedKinds::Files},  {{"skip"}, 4, TReportedKinds::Files},
};

std::string Describe(const TFilterCase& Case) {
  std::string Text = "excluded";
  for (const char* Name : Case.Excluded)
    Text.append(" ").append(Name);
  Text.append(", max depth ").append(std::to_string(Case.MaxDepth));
  Text.append(", kinds ").append(std::to_string(static_cast<int>(Case.Kinds)));
  return Text;
}

TEST(WalkFilter, HitsAreThoseOfTheWholeWalkLessWhatIsFilteredInTheSameOrder) {
  TTempTree Tree;
  MakeTree(Tree);
  const std::vector<WideString> Whole = Search(Tree, {{}, 0, TReportedKinds::All}, 1);
  ASSERT_GT(Whole.size(), 60u);
  for (const TFilterCase& Case : FilterCases) {
    SCOPED_TRACE(Describe(Case));
    std::vector<WideString> Expected;
    for (const WideString& Path : Whole) {
      const std::vector<WideString> Parts = Components(Tree, Path);
      if (ExcludedBy(Case, Parts)) continue;
      if (Case.MaxDepth > 0 && Parts.size() > static_cast<std::size_t>(Case.MaxDepth)) continue;
      const bool Folder = std::filesystem::is_directory(std::filesystem::path(Path));
      if (Case.Kinds == TReportedKinds::Files && Folder) continue;
      if (Case.Kinds == TReportedKinds::Folders && !Folder) continue;
      Expected.push_back(Path);
    }
    ASSERT_FALSE(Expected.empty());
    ASSERT_LT(Expected.size(), Whole.size());
    for (int Threads : {1, 0, 4}) {
      SCOPED_TRACE(Threads);
      EXPECT_EQ(Search(Tree, Case, Threads), Expected);
    }
  }
}

TEST(WalkFilter, WhatIsFilteredOutIsNeverListedNorReadAhead) {
  TTempTree Tree;
  MakeTree(Tree);
  for (const TFilterCase& Case : FilterCases) {
    SCOPED_TRACE(Describe(Case));
    for (int Threads : {1, 4}) {
      SCOPED_TRACE(Threads);
      std::vector<WideString> Read;
      Search(Tree, Case, Threads, &Read);
      ASSERT_FALSE(Read.empty());
      for (const WideString& Folder : Read) {
        const std::vector<WideString> Parts = Components(Tree, Folder);
        EXPECT_FALSE(ExcludedBy(Case, Parts)) << WideToNarrow(Folder);
        // A folder at depth d holds entries at depth d + 1.
        if (Case.MaxDepth > 0) {
          EXPECT_LT(Parts.size(), static_cast<std::size_t>(Case.MaxDepth)) << WideToNarrow(Folder);
        }
      }
    }
  }
}

}  // namespace
