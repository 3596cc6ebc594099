// Commands on the result list: sorting by column, open, Delete, dragging rows out.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormHarness.h"

namespace {

// Rows over records the test owns: the sort rules without a search.
class ResultSortTest : public MainFormTest {
 protected:
  void AddRecord(const char* Name, const char* Folder, int64_t Size) {
    TFileFound& R = Records.emplace_back();
    R.Name = NarrowToWide(Name);
    R.SetFolder(NarrowToWide(Folder));
    R.FullPath = R.Folder() + u"/" + R.Name;
    R.Size = Size;
    TListItem& Row = F().ListView1->AddItem();
    Row.SetCaption(Name);
    Row.SetData(&R);
  }
  void AddSample() {
    AddRecord("a.txt", "/b", 3'000'000'000);
    AddRecord("B.txt", "/a", 5'000'000'000);
    AddRecord("readme.txt", "/c", 10);
    AddRecord("readme", "/a", 10);
  }
  std::deque<TFileFound> Records;  // outlives the form's rows (the form goes in TearDown)
};

using TNames = std::vector<std::string>;

TEST_F(ResultSortTest, RowsTakeTheirPlaceByNameBytesAscendingAtStart) {
  AddSample();
  // Capitals before small letters; a name before any longer name that begins with it.
  EXPECT_EQ(Names(), (TNames{"B.txt", "a.txt", "readme", "readme.txt"}));
}

TEST_F(ResultSortTest, ColumnClicksChooseTheColumnAndToggleTheDirection) {
  AddSample();
  const struct {
    int Column;
    int SortColumn, SortOrder;
    TNames Order;
  } Clicks[] = {
      {rcSize, rcSize, 1, {"readme", "readme.txt", "a.txt", "B.txt"}},  // equal sizes keep order
      {rcSize, rcSize, -1, {"B.txt", "a.txt", "readme", "readme.txt"}},
      {rcName, rcName, -1, {"readme.txt", "readme", "a.txt", "B.txt"}},  // still descending
      {rcName, rcName, 1, {"B.txt", "a.txt", "readme", "readme.txt"}},
      {rcType, rcType, 1, {"B.txt", "a.txt", "readme", "readme.txt"}},   // Type sorts by name
      {rcType, rcType, -1, {"readme.txt", "readme", "a.txt", "B.txt"}},  // with its own toggle
      {rcLocation, rcLocation, -1, {"readme.txt", "a.txt", "readme", "B.txt"}},
      {rcLocation, rcLocation, 1, {"readme", "B.txt", "a.txt", "readme.txt"}},
  };
  // The header's arrow shows the sort the rows are in: by name, ascending, from the start.
  const THeadlessPeer& List = PeerOf(*F().ListView1);
  EXPECT_EQ(List.SortColumn, rcName);
  EXPECT_TRUE(List.SortAscending);
  for (const auto& Click : Clicks) {
    SCOPED_TRACE(::testing::PrintToString(Click.Order));
    ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, Click.Column));
    EXPECT_EQ(F().SortColumn(), Click.SortColumn);
    EXPECT_EQ(F().SortOrder(), Click.SortOrder);
    EXPECT_EQ(Names(), Click.Order);
    EXPECT_EQ(List.SortColumn, Click.SortColumn);
    EXPECT_EQ(List.SortAscending, Click.SortOrder > 0);
  }
}

TEST_F(ResultSortTest, FirstClickOnNameSortsDescending) {
  AddSample();
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcName));
  EXPECT_EQ(F().SortOrder(), -1);
  EXPECT_EQ(Names(), (TNames{"readme.txt", "readme", "a.txt", "B.txt"}));
  // A row that arrives later takes its place in that order.
  AddRecord("c.txt", "/a", 1);
  EXPECT_EQ(Names(), (TNames{"readme.txt", "readme", "c.txt", "a.txt", "B.txt"}));
}

TEST_F(ResultSortTest, CompareBySizeIsNumericBeyondThirtyTwoBits) {
  AddSample();
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcSize));
  TListView& List = *F().ListView1;
  // Rows in ascending size: readme, readme.txt (10 each), a.txt (3e9), B.txt (5e9).
  const struct {
    int Order;
    int Row1, Row2, Sign;
  } Cases[] = {
      {1, 2, 3, -1}, {1, 3, 2, 1}, {1, 0, 1, 0}, {-1, 2, 3, 1}, {-1, 3, 2, -1}, {-1, 1, 0, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(::testing::Message() << Case.Order << ": " << Case.Row1 << " vs " << Case.Row2);
    if (F().SortOrder() != Case.Order) {
      ASSERT_TRUE(Headless::ClickColumn(List, rcSize));
    }
    // Rows are looked up by name: the list reorders itself on the toggle.
    auto RowNamed = [&](const char* Name) -> TListItem& {
      for (int I = 0; I < List.Count(); ++I)
        if (List.Item(I).Caption() == Name) return List.Item(I);
      throw std::runtime_error(Name);
    };
    const char* ByRank[] = {"readme", "readme.txt", "a.txt", "B.txt"};
    int Result = 99;
    F().ListView1Compare(List, RowNamed(ByRank[Case.Row1]), RowNamed(ByRank[Case.Row2]), 0, Result);
    EXPECT_EQ((Result > 0) - (Result < 0), Case.Sign);
  }
  ASSERT_EQ(F().SortOrder(), -1);
  EXPECT_EQ(Names(), (TNames{"B.txt", "a.txt", "readme", "readme.txt"}));
}

// ---------------------------------------------------------------------------------------------
// Open, Delete and drag act on hits of a real search over a fixture tree.

class ResultCommandsTest : public MainFormTest {
 protected:
  // Rows, sorted by name: a.txt, b.txt, c.txt, d.txt, e.txt, f.dir (a folder with a file).
  void SearchSample() {
    for (const char* Name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
      Tree.File(std::string("data/") + Name);
    Tree.File("data/f.dir/inside.txt");
    if (F().ListBox1->Count() == 0) AddFolder(Tree.Narrow("data"));
    Search("a.txt, b.txt, c.txt, d.txt, e.txt, f.dir");
    Finish();
    ASSERT_EQ(Names(), (TNames{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.dir"}));
    Stand.Deletes.clear();
    Stand.Drags.clear();
  }
  WideString PathOf(const std::string& Name) { return NarrowToWide(Tree.Narrow("data/" + Name)); }
  std::vector<WideString> PathsOf(const TNames& Names) {
    std::vector<WideString> Paths;
    for (const std::string& Name : Names)
      Paths.push_back(PathOf(Name));
    return Paths;
  }
  // The stand-in moves the items with these names away (into the tree's trash).
  void MoveAwayNamed(const TNames& Moved) {
    std::vector<WideString> Paths = PathsOf(Moved);
    Stand.MoveAway = [Paths](const WideString& Path) {
      return std::find(Paths.begin(), Paths.end(), Path) != Paths.end();
    };
  }
  TNames SelectedNames() {
    TNames Selected;
    for (int Row : SelectedRows())
      Selected.push_back(F().ListView1->Item(Row).Caption());
    return Selected;
  }
  void KeyInList(uint16_t Key, TShiftState Shift = 0) {
    F().ListView1->SetFocus();
    Headless::PressKey(F(), Key, Shift);
  }
  void MouseOverRow(int Row, TShiftState Shift) {
    const Headless::TPoint At = Headless::RowPoint(*F().ListView1, Row);
    Headless::MouseMove(*F().ListView1, Shift, At.X, At.Y);
  }
};

TEST_F(ResultCommandsTest, CtrlCCopiesTheSelectedPathsOnePerLineInListOrder) {
  SearchSample();
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcName));  // descending: f.dir first
  Select({4, 0, 2});                                           // b.txt, f.dir, d.txt
  const WideString Expected =
      PathOf("f.dir") + u"\r\n" + PathOf("d.txt") + u"\r\n" + PathOf("b.txt");
  const struct {
    uint16_t Key;
    TShiftState Shift;
    bool Copies;
  } Cases[] = {
      {'C', ssCtrl, true}, {vkInsert, ssCtrl, true},  // the older copy key
      {'C', 0, false},     {'C', ssCtrl | ssShift, false}, {'C', ssCtrl | ssAlt, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(::testing::Message() << Case.Key << " with " << Case.Shift);
    Stand.Copies.clear();
    F().ListView1->SetFocus();
    EXPECT_EQ(Headless::PressKey(F(), Case.Key, Case.Shift), Case.Copies);
    EXPECT_EQ(Stand.Copies,
              Case.Copies ? std::vector<WideString>{Expected} : std::vector<WideString>{});
  }
  // One row: its path alone, no line break after it. None: the clipboard keeps what it had,
  // and the key stays the form's (the widget would copy a cell of its own).
  Stand.Copies.clear();
  Select({3});
  KeyInList('C', ssCtrl);
  EXPECT_EQ(Stand.Copies, (std::vector<WideString>{PathOf("c.txt")}));
  Select({});
  EXPECT_TRUE(Headless::PressKey(F(), 'C', ssCtrl));
  EXPECT_EQ(Stand.Copies.size(), 1u);
  EXPECT_EQ(F().ListView1->Count(), 6);  // nothing else happened to the rows

  ClipboardSetText = nullptr;  // no clipboard installed: copying does nothing
  Select({0});
  EXPECT_TRUE(Headless::PressKey(F(), 'C', ssCtrl));
}

TEST_F(ResultCommandsTest, CopiedPathsAreExactWhateverTheirCharacters) {
  // Made from wide names: the test's narrow text is UTF-8, which is not every system's.
  namespace fs = std::filesystem;
  const fs::path Data = fs::path(Tree.Folder("data"));
  for (const char16_t* Folder : {u"Données", u"日本"}) {
    fs::create_directories(Data / fs::path(Folder));
    std::ofstream(Data / fs::path(Folder) / "readme.txt");
  }
  AddFolder(Tree.Narrow("data"));
  Search("readme.txt");
  Finish();
  ASSERT_EQ(F().ListView1->Count(), 2);
  Select({0, 1});
  KeyInList('C', ssCtrl);
  ASSERT_EQ(Stand.Copies.size(), 1u);
  EXPECT_EQ(Stand.Copies[0], Hit(0).FullPath + u"\r\n" + Hit(1).FullPath);
  EXPECT_NE(Stand.Copies[0].find(u"Données"), WideString::npos);
  EXPECT_NE(Stand.Copies[0].find(u"日本"), WideString::npos);
}

TEST_F(ResultCommandsTest, EnterOpensTheFirstSelectedRowAsADoubleClickDoes) {
  SearchSample();
  F().ListView1->SetFocus();
  EXPECT_TRUE(Headless::PressKey(F(), vkReturn));  // nothing selected: nothing to open
  EXPECT_TRUE(Stand.Opens.empty());
  Select({3, 1});
  EXPECT_TRUE(Headless::PressKey(F(), vkReturn));
  ASSERT_EQ(Stand.Opens.size(), 1u);
  EXPECT_EQ(Stand.Opens[0].Path, PathOf("b.txt"));
  EXPECT_FALSE(Headless::PressKey(F(), vkReturn, ssAlt));  // not with a modifier
  EXPECT_EQ(Stand.Opens.size(), 1u);
}

TEST_F(ResultCommandsTest, DoubleClickOpensTheFirstSelectedRow) {
  SearchSample();
  Select({});
  F().ListView1->NativeDblClick();
  EXPECT_TRUE(Stand.Opens.empty());

  Select({4, 1, 2});
  F().ListView1->NativeDblClick();
  ASSERT_EQ(Stand.Opens.size(), 1u);
  EXPECT_EQ(Stand.Opens[0].Path, PathOf("b.txt"));
  EXPECT_EQ(Stand.Opens[0].Folder, NarrowToWide(Tree.Narrow("data")));

  ASSERT_TRUE(Headless::DoubleClickRow(*F().ListView1, 5));  // a folder opens like a file
  ASSERT_EQ(Stand.Opens.size(), 2u);
  EXPECT_EQ(Stand.Opens[1].Path, PathOf("f.dir"));

  ShellOpen = nullptr;
  ASSERT_TRUE(Headless::DoubleClickRow(*F().ListView1, 0));
  EXPECT_EQ(Stand.Opens.size(), 2u);
  EXPECT_TRUE(Stand.Messages.empty());  // every open succeeded: nothing to say
}

// An open that fails is told to the user, naming the full path: same-named hits in different
// folders are common. A successful one says nothing.
TEST_F(ResultCommandsTest, DoubleClickTellsWhyNothingOpened) {
  SearchSample();
  const struct {
    TOpenResult Result;
    std::u16string Before, After;  // the message: Before + full path + After
  } Cases[] = {
      {TOpenResult::NoProgram, u"No program is set up to open \"", u"\"."},
      {TOpenResult::NotFound, u"\"", u"\" cannot be found. It may have been moved or deleted."},
      {TOpenResult::Failed, u"\"", u"\" could not be opened."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Result));
    Stand.Messages.clear();
    Stand.OpenResult = Case.Result;
    ASSERT_TRUE(Headless::DoubleClickRow(*F().ListView1, 2));
    WideString Expected = Case.Before;
    Expected += PathOf("c.txt");
    Expected += Case.After;
    EXPECT_EQ(Stand.Messages, std::vector<WideString>{Expected});
  }
  Stand.Messages.clear();
  Stand.OpenResult = TOpenResult::Opened;
  ASSERT_TRUE(Headless::DoubleClickRow(*F().ListView1, 2));
  EXPECT_TRUE(Stand.Messages.empty());

  // Without a message hook a failure goes unsaid, and nothing else happens.
  ShowMessage = nullptr;
  Stand.OpenResult = TOpenResult::NoProgram;
  ASSERT_TRUE(Headless::DoubleClickRow(*F().ListView1, 2));
  EXPECT_TRUE(Stand.Messages.empty());
}

TEST_F(ResultCommandsTest, DeleteRemovesExactlyTheRowsWhoseItemsAreGone) {
  const struct {
    const char* Label;
    std::vector<int> Selected;
    TNames Moved;  // what the stand-in really moves to the trash
    bool Result;
    TNames Left, SelectedLeft;
  } Cases[] = {
      {"all moved", {1, 2, 4}, {"b.txt", "c.txt", "e.txt"}, true, {"a.txt", "d.txt", "f.dir"}, {}},
      {"partly failed",
       {1, 2, 4},
       {"b.txt", "e.txt"},
       true,
       {"a.txt", "c.txt", "d.txt", "f.dir"},
       {"c.txt"}},
      {"a folder moved",
       {0, 5},
       {"f.dir"},
       true,
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {"a.txt"}},
      {"a folder left in place",
       {5},
       {},
       true,
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.dir"},
       {"f.dir"}},
      // Reported as not carried out: nothing changes, even for items that went.
      {"declined",
       {0, 3},
       {"a.txt", "d.txt"},
       false,
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.dir"},
       {"a.txt", "d.txt"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    SearchSample();
    const std::string StatusBefore = Status();
    Select(Case.Selected);
    TNames SelectedBefore = SelectedNames();
    MoveAwayNamed(Case.Moved);
    Stand.DeleteResult = Case.Result;
    KeyInList(vkDelete);
    ASSERT_EQ(Stand.Deletes.size(), 1u);
    EXPECT_EQ(Stand.Deletes[0], PathsOf(SelectedBefore));  // in list order
    EXPECT_EQ(Names(), Case.Left);
    EXPECT_EQ(SelectedNames(), Case.SelectedLeft);
    EXPECT_EQ(Status(), StatusBefore);
    Stand.DeleteResult = true;
    Stand.MoveAway = nullptr;
  }
}

TEST_F(ResultCommandsTest, DeleteActsOnlyOnTheDeleteKeyWithASelection) {
  SearchSample();
  MoveAwayNamed({"a.txt", "b.txt"});
  Select({});
  KeyInList(vkDelete);  // nothing selected
  Select({0, 1});
  KeyInList(vkReturn);
  KeyInList(vkSpace);
  EXPECT_TRUE(Stand.Deletes.empty());
  EXPECT_EQ(F().ListView1->Count(), 6);

  ShellDelete = nullptr;
  KeyInList(vkDelete);
  EXPECT_EQ(F().ListView1->Count(), 6);
  ShellDelete = &TStandIns::Delete;

  KeyInList(vkDelete, ssShift | ssCtrl);  // modifiers are not looked at
  ASSERT_EQ(Stand.Deletes.size(), 1u);
  EXPECT_EQ(Names(), (TNames{"c.txt", "d.txt", "e.txt", "f.dir"}));
}

TEST_F(ResultCommandsTest, DragStartsOnlyWithTheLeftButtonOverASelectedRow) {
  SearchSample();
  Select({1, 3});
  MouseOverRow(1, 0);        // no button
  MouseOverRow(1, ssRight);  // another button
  MouseOverRow(2, ssLeft);   // a row that is not selected
  MouseOverRow(6, ssLeft);   // empty space below the last row
  EXPECT_TRUE(Stand.Drags.empty());

  ShellDragFiles = nullptr;
  MouseOverRow(1, ssLeft);
  EXPECT_EQ(F().ListView1->Count(), 6);
  ShellDragFiles = &TStandIns::Drag;

  // The first move with the left button held starts it, with every selected row in list order.
  ASSERT_TRUE(Headless::ClickColumn(*F().ListView1, rcName));  // now descending
  ASSERT_EQ(SelectedNames(), (TNames{"d.txt", "b.txt"}));
  MouseOverRow(SelectedRows()[1], ssLeft | ssCtrl);
  ASSERT_EQ(Stand.Drags.size(), 1u);
  EXPECT_EQ(Stand.Drags[0], PathsOf({"d.txt", "b.txt"}));
}

TEST_F(ResultCommandsTest, AfterADragRowsLeaveOnlyWhenTheirItemsAreGone) {
  const struct {
    const char* Label;
    std::vector<int> Selected;
    TNames Moved;       // moved away by the receiver
    TNames GoneBefore;  // deleted by another program before the drag ends
    TNames Left, SelectedLeft;
  } Cases[] = {
      {"moved files leave; a folder still there stays",
       {1, 3, 5},
       {"b.txt"},
       {},
       {"a.txt", "c.txt", "d.txt", "e.txt", "f.dir"},
       {"d.txt", "f.dir"}},
      {"a moved folder leaves",
       {4, 5},
       {"f.dir"},
       {},
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {"e.txt"}},
      {"cancelled: every row stays, the folder too",
       {0, 5},
       {},
       {},
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.dir"},
       {"a.txt", "f.dir"}},
      // Rows that are not selected never leave; a selected row whose file went leaves even when
      // the drag was cancelled.
      {"gone elsewhere",
       {2},
       {},
       {"a.txt", "c.txt"},
       {"a.txt", "b.txt", "d.txt", "e.txt", "f.dir"},
       {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    SearchSample();
    for (const std::string& Name : Case.GoneBefore)
      ASSERT_TRUE(Tree.MoveToTrash(Tree.Narrow("data/" + Name)));
    Select(Case.Selected);
    const TNames Dragged = SelectedNames();
    MoveAwayNamed(Case.Moved);
    MouseOverRow(Case.Selected.front(), ssLeft);
    ASSERT_EQ(Stand.Drags.size(), 1u);
    EXPECT_EQ(Stand.Drags[0], PathsOf(Dragged));
    EXPECT_EQ(Names(), Case.Left);
    EXPECT_EQ(SelectedNames(), Case.SelectedLeft);
    Stand.MoveAway = nullptr;
  }
}

}  // namespace
