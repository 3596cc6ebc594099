// The window as it starts, its layout and keyboard order, and the folder list commands.
#include <functional>
#include <string>
#include <vector>

#include "FormHarness.h"

namespace {

std::vector<std::string> NamesOf(const std::vector<TControl*>& Controls) {
  std::vector<std::string> Names;
  for (const TControl* Control : Controls)
    Names.push_back(Control->Name);
  return Names;
}

TEST_F(MainFormTest, StartsEmptyAndIdle) {
  EXPECT_EQ(F().Caption(), "Corvantis Multi-file Search");
  EXPECT_EQ(F().ClientWidth(), 741);
  EXPECT_EQ(F().ClientHeight(), 484);
  EXPECT_EQ(F().Memo1->Text(), "");
  EXPECT_EQ(F().ListBox1->Count(), 0);
  EXPECT_EQ(F().ListView1->Count(), 0);
  EXPECT_EQ(Status(), "Search Results");
  EXPECT_EQ(F().ProgressBar1->Position(), 0);
  EXPECT_EQ(F().ProgressBar1->Min(), 0);
  EXPECT_EQ(F().ProgressBar1->Max(), 1000);
  EXPECT_TRUE(F().ProgressBar1->Smooth);
  EXPECT_FALSE(F().Timer1->Enabled());
  EXPECT_EQ(F().Timer1->Interval(), 250);
  EXPECT_EQ(Tick(), 0);

  EXPECT_EQ(F().SearchThread(), nullptr);
  ASSERT_NE(F().ShellUtils(), nullptr);
  EXPECT_NE(F().ShellUtils()->ShellInfo, nullptr);
  EXPECT_EQ(F().SortColumn(), 0);
  EXPECT_EQ(F().SortOrder(), 1);

  // What the widgets show agrees with the controls.
  EXPECT_EQ(PeerOf(*F().Label1).Caption, "Search Results");
  EXPECT_EQ(PeerOf(*F().ProgressBar1).Position, 0);
  EXPECT_EQ(PeerOf(*F().ListView1).RowCount, 0);
}

TEST_F(MainFormTest, ResultColumns) {
  const struct {
    const char* Caption;
    int Width;
  } Expected[] = {{"Name", 150}, {"Location", 150}, {"Size", 75}, {"Type", 50}};
  TListView& List = *F().ListView1;
  ASSERT_EQ(List.ColumnCount(), 4);
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(List.Column(I).Caption, Expected[I].Caption);
    EXPECT_EQ(List.Column(I).Width, Expected[I].Width);
    EXPECT_EQ(List.Column(I).Index, I);
  }
  EXPECT_EQ(PeerOf(List).Columns, (std::vector<std::string>{"Name", "Location", "Size", "Type"}));
  EXPECT_TRUE(List.MultiSelect);
  EXPECT_TRUE(List.RowSelect);
  EXPECT_EQ(List.SortType, TSortType::stData);
}

TEST_F(MainFormTest, LaysOutTheDesignRectangles) {
  const struct {
    TControl* Control;
    TWinControl* Parent;
    TRect Bounds;
  } Expected[] = {
      {F().Panel2, &F(), {0, 0, 305, 484}},
      {F().Splitter2, &F(), {305, 0, 5, 484}},
      {F().Panel3, &F(), {310, 0, 431, 484}},
      {F().Panel4, F().Panel2, {0, 0, 305, 247}},
      {F().Label3, F().Panel4, {8, 8, 56, 13}},
      {F().Memo1, F().Panel4, {8, 24, 297, 227}},
      {F().Splitter1, F().Panel2, {0, 247, 305, 6}},
      {F().Panel1, F().Panel2, {0, 253, 305, 231}},
      {F().Label2, F().Panel1, {8, 8, 74, 13}},
      {F().Button5, F().Panel1, {136, 8, 49, 17}},
      {F().Button3, F().Panel1, {192, 8, 49, 17}},
      {F().Button4, F().Panel1, {248, 8, 49, 17}},
      {F().ListBox1, F().Panel1, {8, 32, 289, 161}},
      {F().Button1, F().Panel1, {8, 200, 75, 25}},
      {F().Button2, F().Panel1, {88, 200, 75, 25}},
      {F().ListView1, F().Panel3, {0, 24, 423, 423}},
      {F().ProgressBar1, F().Panel3, {0, 459, 423, 16}},
  };
  for (const auto& E : Expected) {
    SCOPED_TRACE(E.Control->Name);
    EXPECT_EQ(E.Control->Parent(), E.Parent);
    EXPECT_EQ(E.Control->Bounds(), E.Bounds);
  }
  // The labels' widths follow their captions; their places are fixed.
  for (const TLabel* Label : {F().Label1, F().Label2, F().Label3}) {
    SCOPED_TRACE(Label->Name);
    EXPECT_EQ(Label->Left(), 8);
    EXPECT_EQ(Label->Top(), 8);
  }
  EXPECT_EQ(F().Label3->Caption(), "Files to Find");
  EXPECT_EQ(F().Label2->Caption(), "Search Folders:");
  EXPECT_EQ(F().ListBox1->ItemHeight, 13);
  EXPECT_EQ(F().Splitter2->ResizedControl(), F().Panel2);
  EXPECT_EQ(F().Splitter1->ResizedControl(), F().Panel1);
}

TEST_F(MainFormTest, EnlargingTheWindowStretchesTheResultsPane) {
  Headless::Resize(F(), 941, 584);  // 200 wider, 100 higher
  const struct {
    TControl* Control;
    TRect Bounds;
  } Expected[] = {
      // The left panes keep their widths and the folders pane its height.
      {F().Panel2, {0, 0, 305, 584}},        {F().Panel4, {0, 0, 305, 347}},
      {F().Memo1, {8, 24, 297, 327}},  // still 4 below Panel4's bottom
      {F().Splitter1, {0, 347, 305, 6}},     {F().Panel1, {0, 353, 305, 231}},
      {F().Button5, {136, 8, 49, 17}},       {F().Button3, {192, 8, 49, 17}},
      {F().Button4, {248, 8, 49, 17}},       {F().Button1, {8, 200, 75, 25}},
      {F().Button2, {88, 200, 75, 25}},      {F().ListBox1, {8, 32, 289, 161}},
      {F().Panel3, {310, 0, 631, 584}},      {F().ListView1, {0, 24, 623, 523}},
      {F().ProgressBar1, {0, 559, 623, 16}},
  };
  for (const auto& E : Expected) {
    SCOPED_TRACE(E.Control->Name);
    EXPECT_EQ(E.Control->Bounds(), E.Bounds);
  }

  // Dragging the splitters gives the space to the pane on their aligned side.
  Headless::DragSplitter(*F().Splitter2, 40);
  EXPECT_EQ(F().Panel2->Width(), 345);
  EXPECT_EQ(F().Panel3->Bounds(), (TRect{350, 0, 591, 584}));
  EXPECT_EQ(F().Button4->Left(), 288);  // kept at the right edge of the folders pane
  Headless::DragSplitter(*F().Splitter1, -50);
  EXPECT_EQ(F().Panel1->Height(), 281);
  EXPECT_EQ(F().Button1->Top(), 250);  // kept at the bottom edge of the folders pane
}

TEST_F(MainFormTest, KeyboardOrder) {
  EXPECT_EQ(NamesOf(F().TabOrderList()),
            (std::vector<std::string>{"ListView1", "Memo1", "Button1", "Button2", "Button5",
                                      "Button4", "Button3", "ListBox1"}));
  // Tab walks that order and wraps.
  F().SetActiveControl(F().ListBox1);
  Headless::PressTab(F());
  EXPECT_EQ(F().ActiveControl(), F().ListView1);
  Headless::PressTab(F());
  EXPECT_EQ(F().ActiveControl(), F().Memo1);
  Headless::PressTab(F(), false);
  Headless::PressTab(F(), false);
  EXPECT_EQ(F().ActiveControl(), F().ListBox1);
}

TEST_F(MainFormTest, EnterOnAFocusedButtonClicksItAndNeverClosesTheWindow) {
  const std::string Docs = Tree.Folder("docs");
  Stand.Picks.push_back(NarrowToWide(Docs));
  F().Button5->SetFocus();
  EXPECT_TRUE(Headless::PressKey(F(), vkReturn));  // Add
  EXPECT_EQ(Stand.PickCalls, 1);
  EXPECT_EQ(F().ListBox1->Items(), TStringList{Docs});

  // In the memo Enter is the memo's: a new line, no click anywhere.
  F().Memo1->SetFocus();
  EXPECT_FALSE(Headless::PressKey(F(), vkReturn));
  EXPECT_EQ(Stand.PickCalls, 1);
  // With Ctrl or Alt held it is not a click either.
  F().Button4->SetFocus();
  EXPECT_FALSE(Headless::PressKey(F(), vkReturn, ssCtrl));
  EXPECT_EQ(F().ListBox1->Count(), 1);
  EXPECT_TRUE(Headless::PressKey(F(), vkReturn));  // Clear
  EXPECT_EQ(F().ListBox1->Count(), 0);

  // Neither Enter nor Escape anywhere ends the window.
  for (TControl* Control : F().TabOrderList()) {
    if (Control == F().Button5) continue;  // would ask the picker again
    Control->SetFocus();
    Headless::PressKey(F(), vkReturn);
    Headless::PressKey(F(), vkEscape);
  }
  EXPECT_FALSE(F().Closed());
  EXPECT_FALSE(PeerOf(F()).CloseRequested);
}

TEST_F(MainFormTest, AccessibleNames) {
  const struct {
    TControl* Control;
    const char* Name;
  } Expected[] = {
      {F().Memo1, "Files to Find"},
      {F().ListBox1, "Search Folders:"},
      {F().ListView1, "Search Results"},
      {F().Button1, "Search"},
      {F().Button2, "Cancel"},
      {F().Button3, "Remove"},
      {F().Button4, "Clear"},
      {F().Button5, "Add"},
      {F().ProgressBar1, "Search progress"},
  };
  for (const auto& E : Expected) {
    SCOPED_TRACE(E.Control->Name);
    EXPECT_EQ(E.Control->AccessibleName(), E.Name);
    EXPECT_EQ(PeerOf(*E.Control).AccessibleName, E.Name);
  }
  // Buttons are named by their captions.
  for (const TButton* B : {F().Button1, F().Button2, F().Button3, F().Button4, F().Button5})
    EXPECT_EQ(B->Caption(), B->AccessibleName());
}

// ---------------------------------------------------------------------------------------------
// Folder list: Add, Remove, Clear

TEST_F(MainFormTest, AddAppendsTheConfirmedFolderAndIgnoresACancel) {
  const std::string Docs = Tree.Folder("Données/docs");  // a non-ASCII name, converted exactly
  AddFolder(Docs);
  EXPECT_EQ(F().ListBox1->Items(), (TStringList{Docs}));

  Stand.Picks.push_back(std::nullopt);  // the user cancels the picker
  ASSERT_TRUE(Headless::Click(*F().Button5));
  EXPECT_EQ(F().ListBox1->Items(), (TStringList{Docs}));

  AddFolder(Docs);  // no test: the same folder twice gives two equal entries
  AddFolder(Tree.Narrow());
  EXPECT_EQ(F().ListBox1->Items(), (TStringList{Docs, Docs, Tree.Narrow()}));
  EXPECT_EQ(PeerOf(*F().ListBox1).Items, F().ListBox1->Items());
  EXPECT_EQ(Stand.PickCalls, 4);
}

TEST_F(MainFormTest, AddWithoutAPickerDoesNothing) {
  BrowseForFolder = nullptr;
  ASSERT_TRUE(Headless::Click(*F().Button5));
  EXPECT_EQ(F().ListBox1->Count(), 0);
}

TEST_F(MainFormTest, RemoveDeletesOnlyTheSelectedEntry) {
  const struct {
    int Selected;
    TStringList Left;
  } Cases[] = {
      {-1, {"a", "b", "c"}},  // none selected: nothing changes
      {2, {"a", "b"}},        // the last
      {0, {"b", "c"}},        // the first
      {1, {"a", "c"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Selected);
    ASSERT_TRUE(Headless::Click(*F().Button4));
    for (const char* Entry : {"a", "b", "c"})
      AddFolder(Entry);
    ASSERT_TRUE(Headless::SelectItem(*F().ListBox1, Case.Selected));
    ASSERT_TRUE(Headless::Click(*F().Button3));
    EXPECT_EQ(F().ListBox1->Items(), Case.Left);
    EXPECT_EQ(PeerOf(*F().ListBox1).Items, Case.Left);
  }
}

TEST_F(MainFormTest, ClearEmptiesTheFolderList) {
  ASSERT_TRUE(Headless::Click(*F().Button4));  // empty: nothing to do
  EXPECT_EQ(F().ListBox1->Count(), 0);
  AddFolder("x");
  AddFolder("y");
  ASSERT_TRUE(Headless::Click(*F().Button4));
  EXPECT_EQ(F().ListBox1->Count(), 0);
  EXPECT_EQ(PeerOf(*F().ListBox1).Items, TStringList{});
}

TEST_F(MainFormTest, FoldersDroppedOnTheFolderListAreAddedAsAddAddsThem) {
  const std::string Docs = Tree.Folder("docs");
  const std::string Src = Tree.Folder("src");
  const std::string Notes = Tree.File("notes.txt");
  AddFolder(Src);
  EXPECT_TRUE(PeerOf(*F().ListBox1).AcceptsDrops);

  // Folders in the order dropped, after what was there; files and what does not exist are left
  // out; a folder listed already is listed again, as Add would list it.
  ASSERT_TRUE(Headless::DropFiles(*F().ListBox1, {Notes, Docs, Tree.Narrow("gone"), Src}));
  const TStringList Expected{Src, Docs, Src};
  EXPECT_EQ(F().ListBox1->Items(), Expected);
  EXPECT_EQ(PeerOf(*F().ListBox1).Items, Expected);

  ASSERT_TRUE(Headless::DropFiles(*F().ListBox1, {Notes}));  // only a file: nothing changes
  EXPECT_EQ(F().ListBox1->Items(), Expected);
  EXPECT_EQ(Stand.PickCalls, 1);  // the picker is never asked
}

// Every control keeps a usable size: inside its container, clear of its neighbours, and large
// enough for a few lines, rows or folders.
void ExpectUsable(TForm1& F) {
  std::function<void(const TWinControl&)> InsideItsContainer = [&](const TWinControl& Container) {
    for (const auto& Child : Container.Controls()) {
      SCOPED_TRACE(Child->Name);
      const TRect& R = Child->Bounds();
      // The memo's bottom edge lies 4 below its pane's by design (clipped there).
      const int Overhang = Child.get() == F.Memo1 ? 4 : 0;
      EXPECT_GE(R.Left, 0);
      EXPECT_GE(R.Top, 0);
      EXPECT_LE(R.Left + R.Width, Container.ClientWidth());
      EXPECT_LE(R.Top + R.Height, Container.ClientHeight() + Overhang);
      EXPECT_GT(R.Width, 0);
      EXPECT_GT(R.Height, 0);
      if (auto* Inner = dynamic_cast<const TWinControl*>(Child.get())) InsideItsContainer(*Inner);
    }
  };
  InsideItsContainer(F);

  auto Right = [](const TControl* C) { return C->Left() + C->Width(); };
  auto Bottom = [](const TControl* C) { return C->Top() + C->Height(); };
  EXPECT_LE(Right(F.Label2), F.Button5->Left());
  EXPECT_LE(Right(F.Button5), F.Button3->Left());
  EXPECT_LE(Right(F.Button3), F.Button4->Left());
  EXPECT_LE(Bottom(F.Label3), F.Memo1->Top());
  EXPECT_LE(Bottom(F.Button4), F.ListBox1->Top());
  EXPECT_LE(Bottom(F.ListBox1), F.Button1->Top());
  EXPECT_LE(Bottom(F.Label1), F.ListView1->Top());
  EXPECT_LE(Bottom(F.ListView1), F.ProgressBar1->Top());

  constexpr int Line = 13;  // a line of the design font
  EXPECT_GE(F.Memo1->Height() - 4, 3 * Line);
  EXPECT_GE(F.ListBox1->Height(), 3 * F.ListBox1->ItemHeight);
  EXPECT_GE(F.ListView1->Width(), F.ListView1->Column(0).Width);
  EXPECT_GE(F.ListView1->Height(), THeadlessPeer::HeaderHeight + 3 * THeadlessPeer::RowHeight);
  // The longest status line the window shows fits its pane.
  EXPECT_LE(Right(F.Label1) + 8, F.Panel3->Width())
      << TextWidth(F.Font, "Search complete. 1000000 file(s) found");
}

TEST_F(MainFormTest, TheWindowCannotShrinkBelowUsableControls) {
  // The design size lies above the limit, and the native window knows the limit.
  EXPECT_LE(F().MinClientWidth(), 741);
  EXPECT_LE(F().MinClientHeight(), 484);
  EXPECT_EQ(PeerOf(F()).MinClientWidth, F().MinClientWidth());
  EXPECT_EQ(PeerOf(F()).MinClientHeight, F().MinClientHeight());
  F().Label1->SetCaption("Search complete. 1000000 file(s) found");

  // The limit follows the panes that the splitters size.
  const struct {
    const char* What;
    TSplitter* Splitter;
    int Delta;
  } Cases[] = {
      {"design panes", nullptr, 0},
      {"folders pane widened to the limit", F().Splitter2, 2000},
      {"folders pane narrowed to the limit", F().Splitter2, -2000},
      {"folders pane raised to the limit", F().Splitter1, -2000},
      {"folders pane lowered to the limit", F().Splitter1, 2000},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Headless::Resize(F(), 1400, 1000);
    if (Case.Splitter) Headless::DragSplitter(*Case.Splitter, Case.Delta);
    Headless::Resize(F(), 100, 50);
    EXPECT_EQ(F().ClientWidth(), F().MinClientWidth());
    EXPECT_EQ(F().ClientHeight(), F().MinClientHeight());
    EXPECT_EQ(PeerOf(F()).MinClientWidth, F().MinClientWidth());
    EXPECT_EQ(PeerOf(F()).MinClientHeight, F().MinClientHeight());
    ExpectUsable(F());
    // A platform that reports a smaller window still gets the layout of the limit.
    F().NativeResize(10, 10);
    EXPECT_EQ(F().ClientWidth(), F().MinClientWidth());
    EXPECT_EQ(F().ClientHeight(), F().MinClientHeight());
  }
}

TEST_F(MainFormTest, FolderCommandsDuringASearchDoNotReachIt) {
  Tree.File("one/hit.txt");
  Tree.File("two/hit.txt");
  AddFolder(Tree.Narrow("one"));
  AddFolder(Tree.Narrow("two"));
  SearchGated("hit.txt");
  ASSERT_TRUE(F().Timer1->Enabled());

  ASSERT_TRUE(Headless::SelectItem(*F().ListBox1, 1));
  ASSERT_TRUE(Headless::Click(*F().Button3));
  EXPECT_EQ(F().ListBox1->Items(), (TStringList{Tree.Narrow("one")}));
  ASSERT_TRUE(Headless::Click(*F().Button4));
  EXPECT_EQ(F().ListBox1->Count(), 0);

  F().Gate->Open();
  Finish();
  EXPECT_EQ(ColumnTexts(1), (std::vector<std::string>{Tree.Narrow("one"), Tree.Narrow("two")}));
  EXPECT_EQ(Status(), "Search complete. 2 file(s) found");
}

// ---------------------------------------------------------------------------------------------

TEST(ProgressBarPositionTest, RoundsToNearestWithTiesToEven) {
  const struct {
    float Progress;
    int Position;
  } Cases[] = {
      {0.0f, 0},      {0.0625f, 62}, {0.1875f, 188},  {0.5f, 500}, {1.0f, 1000}, {0.3125f, 312},
      {0.4375f, 438}, {0.3f, 300},   {0.9999f, 1000}, {-0.5f, 0},  {1.5f, 1000},  // held to the
                                                                                  // bar's range
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Progress);
    EXPECT_EQ(ProgressBarPosition(Case.Progress, 1000), Case.Position);
  }
}

}  // namespace
