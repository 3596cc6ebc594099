// Running a search from the window: Search, the timer's ticks, Cancel, closing during a search.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FormHarness.h"

namespace {

// A type provider that names every path's type the same and counts how often it is asked.
class TCountingTypes : public TSystemShellInfo {
 public:
  explicit TCountingTypes(std::shared_ptr<int> Calls) : FCalls(std::move(Calls)) {}
  WideString GetTypeName(const WideString&) override {
    ++*FCalls;
    return u"Text document";
  }

 private:
  std::shared_ptr<int> FCalls;
};

using TRow = std::vector<std::string>;

TEST_F(MainFormTest, ShowsEveryHitWithItsColumns) {
  Tree.File("data/readme.txt", 12);
  Tree.File("data/docs/README.TXT", 300);
  Tree.File("data/docs/other.txt", 7);
  Tree.File("data/deep/a/b/ReadMe.txt", 5);
  Tree.File("data/readme.txt.bak", 1);
  Tree.File("data/x/readme.txt/inner.txt", 1);  // a folder named like the file is a hit too
  auto Calls = std::make_shared<int>(0);
  F().ShellUtils()->ShellInfo = std::make_unique<TCountingTypes>(Calls);

  AddFolder(Tree.Narrow("data"));
  Search("readme.txt");
  ASSERT_TRUE(F().Timer1->Enabled());
  // The walk ends before the first tick: that tick shows every hit and the final status.
  Finish();

  const std::string Type = "Text document";
  EXPECT_EQ(PeerOf(*F().ListView1).Rows(),
            (std::vector<TRow>{
                {"README.TXT", Tree.Narrow("data/docs"), "300", Type},
                {"ReadMe.txt", Tree.Narrow("data/deep/a/b"), "5", Type},
                {"readme.txt", Tree.Narrow("data"), "12", Type},  // the root's own text
                {"readme.txt", Tree.Narrow("data/x"), "0", Type},
            }));
  EXPECT_EQ(*Calls, 2);  // the files' one extension and the folder, each asked once
  EXPECT_EQ(Hit(2).FullPath, NarrowToWide(Tree.Narrow("data/readme.txt")));
  EXPECT_TRUE(Hit(3).IsDirectory);
  EXPECT_EQ(Status(), "Search complete. 4 file(s) found");
  EXPECT_EQ(PeerOf(*F().Label1).Caption, Status());
  EXPECT_EQ(F().ProgressBar1->Position(), 1000);
  EXPECT_EQ(PeerOf(*F().ProgressBar1).Position, 1000);
  EXPECT_FALSE(F().Timer1->Enabled());
  EXPECT_EQ(Tick(), 0);
}

TEST_F(MainFormTest, FinalStatusCountsTheRows) {
  Tree.File("data/one.txt");
  for (const char* Folder : {"data/many.txt", "data/a/many.txt", "data/b/many.txt"})
    Tree.File(Folder);
  AddFolder(Tree.Narrow("data"));
  const struct {
    const char* Names;
    const char* Status;
  } Cases[] = {
      {"none.txt", "Search complete. 0 file(s) found"},
      {"one.txt", "Search complete. 1 file(s) found"},
      {"many.txt", "Search complete. 3 file(s) found"},
      {"one.txt, many.txt", "Search complete. 4 file(s) found"},
      {"none.txt", "Search complete. 0 file(s) found"},  // a new search empties the list
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Names);
    Search(Case.Names);
    ASSERT_TRUE(F().Timer1->Enabled());
    Finish();
    EXPECT_EQ(Status(), Case.Status);
    EXPECT_EQ("Search complete. " + std::to_string(F().ListView1->Count()) + " file(s) found",
              Case.Status);
    EXPECT_EQ(F().ProgressBar1->Position(), 1000);
    EXPECT_FALSE(F().Timer1->Enabled());
  }
}

TEST_F(MainFormTest, TicksShowNewHitsProgressAndTheRunningStatus) {
  Tree.File("data/hit.txt");
  Tree.File("data/a/hit.txt");
  Tree.File("data/b/hit.txt");
  Tree.File("data/c/hit.txt");
  AddFolder(Tree.Narrow("data"));
  SearchGated("hit.txt");
  TSearchThread* Thread = F().SearchThread();

  EXPECT_EQ(Tick(), 1);  // nothing listed yet
  EXPECT_EQ(Status(), "Searching... 0 file(s) found");
  EXPECT_EQ(F().ProgressBar1->Position(), 0);
  for (int Shown = 1; Shown <= 3; ++Shown) {
    SCOPED_TRACE(Shown);
    Step();
    EXPECT_EQ(Tick(), 1);
    EXPECT_TRUE(F().Timer1->Enabled());
    EXPECT_EQ(F().ListView1->Count(), Shown);
    EXPECT_EQ(Status(), "Searching... " + std::to_string(Shown) + " file(s) found");
    EXPECT_EQ(F().ProgressBar1->Position(), ProgressBarPosition(Thread->Progress(), 1000));
    EXPECT_EQ(Tick(), 1);  // a tick without new hits shows the same
    EXPECT_EQ(F().ListView1->Count(), Shown);
  }
  Step();
  EXPECT_EQ(Thread, F().SearchThread());
  Finish();
  EXPECT_EQ(F().ListView1->Count(), 4);
  EXPECT_EQ(Status(), "Search complete. 4 file(s) found");
  EXPECT_EQ(F().ProgressBar1->Position(), 1000);
}

TEST_F(MainFormTest, MoreHitsThanATickMayShowComeOverTheNextTicksSoonAfter) {
  std::string Typed;
  for (int I = 0; I < 600; ++I) {
    std::string Name = "f";
    Name.append(std::to_string(1000 + I)).append(".txt");
    Tree.File("data/" + Name);
    Typed.append(Name).append("\n");
  }
  AddFolder(Tree.Narrow("data"));
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcName));  // by name, descending
  ASSERT_EQ(F().SortOrder(), -1);
  F().RowBudget = std::chrono::milliseconds(0);  // one step of rows a tick
  Search(Typed);
  WaitForWorker();
  for (int Shown : {256, 512}) {
    SCOPED_TRACE(Shown);
    ASSERT_EQ(Tick(), 1);
    EXPECT_EQ(F().ListView1->Count(), Shown);
    EXPECT_EQ(Status(), "Searching... " + std::to_string(Shown) + " file(s) found");
    // Still going, and soon: the worker has ended but hits wait for their rows.
    EXPECT_TRUE(F().Timer1->Enabled());
    EXPECT_LT(F().Timer1->Interval(), 50);
    const std::vector<std::string> Rows = Names();
    EXPECT_TRUE(std::is_sorted(Rows.rbegin(), Rows.rend()));
  }
  ASSERT_EQ(Tick(), 1);
  EXPECT_EQ(F().ListView1->Count(), 600);
  EXPECT_EQ(Status(), "Search complete. 600 file(s) found");
  EXPECT_EQ(F().ProgressBar1->Position(), 1000);
  EXPECT_FALSE(F().Timer1->Enabled());
  EXPECT_EQ(F().Timer1->Interval(), 250);
  const std::vector<std::string> Rows = Names();
  EXPECT_EQ(Rows.front(), "f1599.txt");
  EXPECT_TRUE(std::is_sorted(Rows.rbegin(), Rows.rend()));
}

TEST_F(MainFormTest, SearchIsIgnoredWhileASearchRuns) {
  Tree.File("data/hit.txt");
  Tree.File("data/a/hit.txt");
  Tree.File("data/a/other.txt");
  AddFolder(Tree.Narrow("data"));
  SearchGated("hit.txt");
  TSearchThread* Running = F().SearchThread();
  Step();
  Tick();
  ASSERT_EQ(F().ListView1->Count(), 1);

  Search("other.txt");
  EXPECT_EQ(F().SearchThread(), Running);
  EXPECT_EQ(F().ListView1->Count(), 1);
  EXPECT_TRUE(F().Timer1->Enabled());

  // Between the worker's end and the next tick the timer still says "searching": ignored too.
  F().Gate->Open();
  WaitForWorker();
  Search("other.txt");
  EXPECT_EQ(F().SearchThread(), Running);
  EXPECT_EQ(Tick(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"hit.txt", "hit.txt"}));

  // After that tick Search starts anew.
  F().Gate.reset();
  Search("other.txt");
  EXPECT_EQ(F().ListView1->Count(), 0);
  EXPECT_TRUE(F().Timer1->Enabled());
  Finish();
  EXPECT_EQ(Names(), (std::vector<std::string>{"other.txt"}));
}

TEST_F(MainFormTest, ARefusedSearchEmptiesTheListAndKeepsStatusAndBar) {
  Tree.File("data/hit.txt");
  const struct {
    const char* Label;
    const char* Names;
    std::vector<std::string> Folders;
  } Cases[] = {
      {"empty names text", "", {Tree.Narrow("data")}},
      {"names text without names", " , \r\n", {Tree.Narrow("data")}},
      {"only missing folders", "hit.txt", {Tree.Narrow("missing"), Tree.Narrow("data/hit.txt")}},
      {"no folders", "hit.txt", {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    ASSERT_TRUE(Headless::Click(*F().Button4));
    AddFolder(Tree.Narrow("data"));
    Search("hit.txt");
    Finish();
    ASSERT_EQ(F().ListView1->Count(), 1);
    ASSERT_EQ(Status(), "Search complete. 1 file(s) found");

    ASSERT_TRUE(Headless::Click(*F().Button4));
    for (const std::string& Folder : Case.Folders)
      AddFolder(Folder);
    Search(Case.Names);
    EXPECT_FALSE(F().Timer1->Enabled());
    EXPECT_EQ(F().ListView1->Count(), 0);
    EXPECT_EQ(PeerOf(*F().ListView1).RowCount, 0);
    EXPECT_EQ(Status(), "Search complete. 1 file(s) found");
    EXPECT_EQ(F().ProgressBar1->Position(), 1000);
    ASSERT_NE(F().SearchThread(), nullptr);  // the unstarted thread stays until the next Search
    EXPECT_FALSE(F().SearchThread()->IsRunning());
    EXPECT_EQ(Tick(), 0);
  }
}

TEST_F(MainFormTest, CancelWithoutARunningSearchDoesNothing) {
  ASSERT_TRUE(Headless::Click(*F().Button2));  // no search yet
  EXPECT_EQ(Status(), "Search Results");
  EXPECT_EQ(F().SearchThread(), nullptr);

  Tree.File("data/hit.txt");
  AddFolder(Tree.Narrow("data"));
  Search("hit.txt");
  Finish();
  ASSERT_TRUE(Headless::Click(*F().Button2));  // after the search ended
  EXPECT_EQ(Status(), "Search complete. 1 file(s) found");
  EXPECT_EQ(F().ListView1->Count(), 1);
  EXPECT_FALSE(F().Timer1->Enabled());
}

TEST_F(MainFormTest, CancelStopsTheWalkAndTheNextTickShowsTheFinalStatus) {
  Tree.File("data/hit.txt");
  Tree.File("data/a/hit.txt");
  Tree.File("data/b/hit.txt");
  Tree.File("data/c/hit.txt");
  AddFolder(Tree.Narrow("data"));
  SearchGated("hit.txt");
  Step(2);  // data and one of its subfolders
  Tick();
  ASSERT_EQ(Status(), "Searching... 2 file(s) found");

  // The worker waits in the gate; Cancel waits for the worker. A helper lets the rest of the walk
  // through as empty folders; whether Cancel or the drained walk ends it first, the hits are
  // those of the two folders listed.
  std::thread Release([Gate = F().Gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Gate->Drain();
  });
  ASSERT_TRUE(Headless::Click(*F().Button2));
  Release.join();
  EXPECT_FALSE(F().SearchThread()->IsRunning());
  // Cancel itself changes nothing in the window.
  EXPECT_TRUE(F().Timer1->Enabled());
  EXPECT_EQ(Status(), "Searching... 2 file(s) found");

  EXPECT_EQ(Tick(), 1);
  EXPECT_FALSE(F().Timer1->Enabled());
  EXPECT_EQ(Status(), "Search complete. 2 file(s) found");
  EXPECT_EQ(F().ProgressBar1->Position(), 1000);
  // The root and the one subfolder listed before the cancel; the others were never listed.
  const std::vector<std::string> Locations = ColumnTexts(1);
  ASSERT_EQ(Locations.size(), 2u);
  EXPECT_EQ(std::count(Locations.begin(), Locations.end(), Tree.Narrow("data")), 1);
}

TEST_F(MainFormTest, EscapeStopsARunningSearchAsCancelDoes) {
  // Idle: the key is left to the focused control, and nothing happens.
  F().Memo1->SetFocus();
  EXPECT_FALSE(Headless::PressKey(F(), vkEscape));
  EXPECT_EQ(F().SearchThread(), nullptr);

  Tree.File("data/hit.txt");
  Tree.File("data/a/hit.txt");
  Tree.File("data/b/hit.txt");
  AddFolder(Tree.Narrow("data"));
  SearchGated("hit.txt");
  Step();  // data listed; the worker waits before its first subfolder
  // The focus is anywhere in the window: the form sees the key first.
  F().ListView1->SetFocus();
  // Cancel waits for the worker, which waits in the gate: a helper opens it. A cancelled walk
  // stops after the folder it is listing, so it never reaches the last subfolder; a walk that
  // was not cancelled would list every folder and find three hits.
  std::thread Release([Gate = F().Gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Gate->Open();
  });
  EXPECT_TRUE(Headless::PressKey(F(), vkEscape));
  Release.join();
  EXPECT_FALSE(F().SearchThread()->IsRunning());
  EXPECT_EQ(Tick(), 1);
  EXPECT_FALSE(F().Timer1->Enabled());
  EXPECT_LT(F().ListView1->Count(), 3);
  EXPECT_EQ(Status(),
            "Search complete. " + std::to_string(F().ListView1->Count()) + " file(s) found");
  EXPECT_FALSE(F().Closed());

  // Idle again: Escape is the control's once more.
  EXPECT_FALSE(Headless::PressKey(F(), vkEscape));
}

TEST_F(MainFormTest, HitsArriveInSortedPlaceUnderADescendingSizeSort) {
  const std::uintmax_t Sizes[] = {20, 5, 100, 1, 50, 7, 3000, 100, 0};
  Tree.File("data/a.dat", Sizes[0]);
  for (int I = 1; I < 9; ++I)
    Tree.File("data/f" + std::to_string(I) + "/a.dat", Sizes[I]);
  Tree.File("data/f3/g/a.dat", 64);
  Tree.File("data/f3/g/h/a.dat", 9);
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcSize));  // size, ascending
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcSize));  // size, descending
  ASSERT_EQ(F().SortOrder(), -1);

  AddFolder(Tree.Narrow("data"));
  SearchGated("a.dat");
  int Ticks = 0;
  const THeadlessPeer::TRowCounts& Notified = PeerOf(*F().ListView1).Notified;
  while (F().Timer1->Enabled()) {
    Step();
    const THeadlessPeer::TRowCounts Before = Notified;
    ASSERT_EQ(Tick(), 1);
    ++Ticks;
    // Each tick's rows are placed as one batch: appended together, never moved one by one.
    EXPECT_LE(Notified.Inserted - Before.Inserted, 1);
    EXPECT_EQ(Notified.Moved, Before.Moved);
    std::vector<int64_t> Shown;
    for (const std::string& Size : ColumnTexts(rcSize))
      Shown.push_back(std::stoll(Size));
    SCOPED_TRACE(::testing::PrintToString(Shown));
    EXPECT_TRUE(std::is_sorted(Shown.rbegin(), Shown.rend()));
    EXPECT_EQ(F().ListView1->Count(), F().SearchThread()->FoundCount());
  }
  EXPECT_GT(Ticks, 5);
  EXPECT_EQ(ColumnTexts(rcSize), (std::vector<std::string>{"3000", "100", "100", "64", "50", "20",
                                                           "9", "7", "5", "1", "0"}));
}

// The full paths of the rows, in display order.
std::vector<WideString> RowPaths(TListView& List) {
  std::vector<WideString> Paths;
  for (int I = 0; I < List.Count(); ++I)
    Paths.push_back(static_cast<const TFileFound*>(List.Item(I).Data())->FullPath);
  return Paths;
}

TEST_F(MainFormTest, RowsRemovedDuringASearchNeverMakeAHitAppearTwice) {
  // Five folders, one hit each; the order in which the subfolders are listed is the system's.
  for (const char* Path :
       {"data/hit.txt", "data/a/hit.txt", "data/b/hit.txt", "data/c/hit.txt", "data/d/hit.txt"})
    Tree.File(Path);
  AddFolder(Tree.Narrow("data"));
  Stand.MoveAway = [](const WideString&) { return true; };
  std::set<WideString> Seen;
  // Every row that was not there before the tick is a hit never shown before.
  auto TickAndCheck = [&](std::size_t Rows) {
    const std::vector<WideString> Before = RowPaths(*F().ListView1);
    Tick();
    const std::vector<WideString> After = RowPaths(*F().ListView1);
    ASSERT_EQ(After.size(), Rows);
    for (const WideString& Path : After)
      if (std::find(Before.begin(), Before.end(), Path) == Before.end()) {
        EXPECT_TRUE(Seen.insert(Path).second) << WideToNarrow(Path) << " shown twice";
      }
  };

  SearchGated("hit.txt");
  Step(3);
  TickAndCheck(3);

  // Delete two of the three rows: the next tick adds only the one new hit.
  Select({0, 2});
  F().ListView1->SetFocus();
  Headless::PressKey(F(), vkDelete);
  ASSERT_EQ(F().ListView1->Count(), 1);
  Step();
  TickAndCheck(2);
  EXPECT_EQ(Status(), "Searching... 2 file(s) found");

  // A row dragged away: the same.
  Select({0});
  const Headless::TPoint At = Headless::RowPoint(*F().ListView1, 0);
  Headless::MouseMove(*F().ListView1, ssLeft, At.X, At.Y);
  ASSERT_EQ(Stand.Drags.size(), 1u);
  ASSERT_EQ(F().ListView1->Count(), 1);
  F().Gate->Open();
  WaitForWorker();
  TickAndCheck(2);
  EXPECT_EQ(Status(), "Search complete. 2 file(s) found");
  EXPECT_EQ(Seen.size(), 5u);  // none skipped
}

TEST_F(MainFormTest, ClosingTheWindowDuringASearchStopsTheWorker) {
  Tree.File("data/hit.txt");
  Tree.File("data/a/hit.txt");
  AddFolder(Tree.Narrow("data"));
  SearchGated("hit.txt");
  Step();
  Tick();
  ASSERT_TRUE(F().SearchThread()->IsRunning());
  Headless::CloseWindow(F());  // never refused
  EXPECT_TRUE(F().Closed());
  Form.reset();  // FormDestroy: the worker is stopped and waited for before anything is freed
}

TEST_F(MainFormTest, ClosingTheWindowDuringAFreeRunningSearch) {
  for (int I = 0; I < 60; ++I)
    Tree.File("data/d" + std::to_string(I) + "/e/hit.txt");
  AddFolder(Tree.Narrow("data"));
  AddFolder(Tree.Narrow("data"));
  Search("hit.txt");
  ASSERT_TRUE(F().Timer1->Enabled());
  Tick();
  Form.reset();
}

}  // namespace
