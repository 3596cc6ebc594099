// The contract of a backend's peers (gui/Backend.h), tested the same way on every native
// backend: the user's input through the platform reaches the shared layer's events, and the
// native widgets show the shared layer's state, also after reorders and layout changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conformance/NativeDriver.h"
#include "conformance/TestForm.h"
#include "gui/Backend.h"
#include "gui/Clipboard.h"

namespace {

// A row's caption, as the list view shows it first.
const std::string& CaptionOf(const TListItem& Item) {
  // The list view's first column is the row's caption, so the sort handlers compare rows by what
  // the user sees in that column.
  return Item.Caption();
}

// Fixture shared by every test: each test gets a freshly created TTestForm, shown through the
// backend's driver, so no test sees another's rows, handlers or focus. Compares counts calls to
// the sort handler installed by SortByCaption.
class Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = CreateForm<TTestForm>();
    // An assertion in SetUp ends the test before its body runs, so no test drives a window the
    // platform never showed; the driver's name in the message tells which backend failed.
    ASSERT_TRUE(Driver().ShowAndWait(*Form)) << Driver().Name();
  }
  void TearDown() override {
    // The form goes first and the events its destruction causes are pumped afterwards, so the
    // native windows are gone before the next test creates its form.
    Form.reset();
    Driver().Settle();
  }

  // Rows whose data is the row's own caption, ordered by caption with the given direction.
  void SortByCaption(int Direction = 1) {
    // Installing the handler does not reorder rows already in the list; the tests call AlphaSort
    // after changing the direction. The handler captures Direction by value, so each call to
    // SortByCaption replaces the order completely.
    Form->List->OnCompare = [this, Direction](TComponent&, TListItem& A, TListItem& B, int,
                                              int& Result) {
      ++Compares;
      // The sign of the string comparison is multiplied by Direction: for "a" against "b" compare
      // is negative, so with Direction -1 the result is positive and "b" comes first.
      Result = Direction * CaptionOf(A).compare(CaptionOf(B));
    };
  }
  // Fills the four columns in the order the header shows them (Name, Location, Size, Type): "m"
  // becomes {"m", "F", "1", "T"}, the size being the caption's length.
  void AddRow(const std::string& Caption, const std::string& Folder = "F") {
    TListItem& Row = Form->List->AddItem();
    Row.SetCaption(Caption);
    Row.AddSubItem(Folder);
    Row.AddSubItem(std::to_string(Caption.size()));
    Row.AddSubItem("T");
    // The row's data points at the row item itself.
    Row.SetData(&Row);
  }
  // The shared layer's rows in its own order, each as caption followed by subitems, in the same
  // shape that NativeRows returns, so the two compare directly with EXPECT_EQ.
  std::vector<std::vector<std::string>> LayerRows() const {
    std::vector<std::vector<std::string>> Rows;
    for (int I = 0; I < Form->List->Count(); ++I) {
      const TListItem& Item = Form->List->Item(I);
      std::vector<std::string> Row{Item.Caption()};
      Row.insert(Row.end(), Item.SubItems().begin(), Item.SubItems().end());
      Rows.push_back(Row);
    }
    return Rows;
  }
  // Indices of the layer's selected rows in ascending order, the same order NativeSelection
  // returns, so the two vectors compare directly.
  std::vector<int> LayerSelection() const {
    std::vector<int> Rows;
    for (int I = 0; I < Form->List->Count(); ++I)
      if (Form->List->Item(I).Selected()) Rows.push_back(I);
    return Rows;
  }
  // Captions of the selected rows, in row order; they show where selected rows went after a
  // reorder where indices alone would not.
  std::vector<std::string> SelectedCaptions() const {
    std::vector<std::string> Captions;
    for (int I : LayerSelection())
      Captions.push_back(Form->List->Item(I).Caption());
    return Captions;
  }
  // Index of the first row with this caption, or -1 when none has it; used to find a row again
  // after a sort has moved it.
  int IndexOf(const std::string& Caption) const {
    for (int I = 0; I < Form->List->Count(); ++I)
      if (Form->List->Item(I).Caption() == Caption) return I;
    return -1;
  }
  // The centre of the control in its own client coordinates, in design units, as the driver's
  // points expect.
  TDesignPoint Middle(const TControl& Control) const {
    return {Control.Width() / 2, Control.Height() / 2};
  }

  TFormPtr<TTestForm> Form;
  int Compares = 0;
};

TEST_F(Conformance, EveryControlIsPlacedAtItsBounds) {
  // Compares each listed control's native rectangle with the layer's Bounds; When names the stage
  // (designed, resized, dragged) in the failure message.
  auto Check = [&](const char* When) {
    for (TControl* C : std::vector<TControl*>{
             Form->Left, Form->VSplit, Form->Right, Form->Names, Form->HSplit, Form->Folders,
             Form->NamesLabel, Form->Memo, Form->AddButton, Form->ListBox, Form->Search,
             Form->Cancel, Form->Status, Form->List, Form->Progress})
      EXPECT_EQ(Driver().NativeBounds(*C), C->Bounds()) << C->Name << " " << When;
  };
  Check("as designed");

  // The resize travels through the platform's events, so the test waits until the layer's client
  // width reflects it before checking anything.
  Driver().ResizeWindow(*Form, 640, 420);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Form->ClientWidth() == 640; }))
      << "the resize reached the layer: " << Form->ClientWidth();
  EXPECT_EQ(Form->ClientHeight(), 420);
  // Bounds are {left, top, width, height}: the list starts 24 down and ends at 24 + 372 = 396,
  // leaving 24 units below it in the 420-high client area.
  EXPECT_EQ(Form->List->Bounds(), (TRect{0, 24, 435, 372}));  // anchored on all sides
  EXPECT_EQ(Form->AddButton->Left(), 136);                    // the left pane kept its width
  Check("after a resize");

  // Dragging the vertical splitter 40 units to the right must widen the left pane from 200 to 240.
  Driver().DragSplitter(*Form->VSplit, 40);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Form->Left->Width() == 240; }))
      << Form->Left->Width();
  Driver().DragSplitter(*Form->HSplit, -30);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Form->Folders->Height() == 170; }))
      << Form->Folders->Height();
  // The button is anchored to its pane's right edge, so it follows the 40-unit widening: 136 + 40
  // = 176.
  EXPECT_EQ(Form->AddButton->Left(), 176);  // anchored right, with its pane
  Check("after splitter drags");
}

TEST_F(Conformance, AClickRaisesOnClickOnlyWhenEnabled) {
  int Clicks = 0;
  Form->Search->OnClick = [&](TComponent&) { ++Clicks; };
  // The click goes through the platform at the button's centre; besides raising OnClick it must
  // give the button the keyboard focus.
  Driver().Click(*Form->Search, Middle(*Form->Search));
  EXPECT_TRUE(Driver().WaitUntil([&] { return Clicks == 1; })) << Clicks;
  EXPECT_EQ(Driver().NativeFocus(*Form), Form->Search);

  Form->Search->SetEnabled(false);
  Driver().Click(*Form->Search, Middle(*Form->Search));
  // Nothing is awaited here because nothing should happen; Settle gives the platform time to
  // deliver a click if the disabled button wrongly passed one on.
  Driver().Settle();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(Conformance, TextTravelsBothWaysWithCrLf) {
  Driver().Click(*Form->Memo, {20, 10});
  ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->Memo; }));
  // The driver sends '\n' as the Enter key; the layer keeps line breaks as CR LF, so the typed
  // "abc\ndef" arrives as "abc\r\ndef".
  Driver().TypeText("abc\ndef");
  EXPECT_TRUE(Driver().WaitUntil([&] { return Form->Memo->Text() == "abc\r\ndef"; }))
      << Form->Memo->Text();

  // The other direction: text set in the layer must appear in the widget at once, with no pumping.
  Form->Memo->SetText("one\r\ntwo, three");
  EXPECT_EQ(Driver().NativeText(*Form->Memo), "one\r\ntwo, three");
  Form->Status->SetCaption("Searching... 3 file(s) found");
  EXPECT_EQ(Driver().NativeText(*Form->Status), "Searching... 3 file(s) found");
}

TEST_F(Conformance, ListBoxItemsAndSelectionTravelBothWays) {
  for (const char* Folder : {"C:\\one", "C:\\two", "C:\\three"})
    Form->ListBox->AddItem(Folder);
  EXPECT_EQ(Driver().NativeItems(*Form->ListBox),
            (std::vector<std::string>{"C:\\one", "C:\\two", "C:\\three"}));

  Form->ListBox->SetItemIndex(2);
  EXPECT_EQ(Driver().NativeItemIndex(*Form->ListBox), 2);

  // The second entry: items are ItemHeight high from the top of the list box.
  Driver().Click(*Form->ListBox, {30, Form->ListBox->ItemHeight + Form->ListBox->ItemHeight / 2});
  EXPECT_TRUE(Driver().WaitUntil([&] { return Form->ListBox->ItemIndex() == 1; }))
      << Form->ListBox->ItemIndex();

  // The entry deleted is the selected one, so afterwards the widget must report no selection (-1),
  // not a neighbour.
  Form->ListBox->DeleteItem(1);
  EXPECT_EQ(Driver().NativeItems(*Form->ListBox),
            (std::vector<std::string>{"C:\\one", "C:\\three"}));
  EXPECT_EQ(Driver().NativeItemIndex(*Form->ListBox), -1);
  Form->Progress->SetPosition(625);
  EXPECT_EQ(Driver().NativePosition(*Form->Progress), 625);
}

TEST_F(Conformance, RowsShownAreTheLayersRowsThroughBatchesSortsAndDeletes) {
  EXPECT_EQ(Driver().NativeColumns(*Form->List),
            (std::vector<std::string>{"Name", "Location", "Size", "Type"}));
  // The sort handler goes in before any row is added, so each batch's rows are placed in sorted
  // order when its update ends.
  SortByCaption();
  // Batches as the window's timer adds them: appended and placed at the end of each update.
  const std::vector<std::vector<std::string>> Batches = {
      {"m", "c", "x"}, {"a", "q"}, {"d", "z", "b", "k"}};
  for (const auto& Batch : Batches) {
    Form->List->BeginUpdate();
    for (const std::string& Caption : Batch)
      AddRow(Caption);
    Form->List->EndUpdate();
    Driver().Settle();
    // Checked after every batch, not only the last, so a widget that only catches up at the end
    // still fails.
    EXPECT_EQ(Driver().NativeRows(*Form->List), LayerRows());
  }
  // After the three batches the nine rows are a b c d k m q x z, so row 0 is "a" and row 8 is "z".
  EXPECT_EQ(Form->List->Item(0).Caption(), "a");
  EXPECT_EQ(Form->List->Item(8).Caption(), "z");

  AddRow("e");  // a single row outside an update: placed at once
  // No Settle before this check: a row added outside an update must be in the widget immediately.
  EXPECT_EQ(Driver().NativeRows(*Form->List), LayerRows());
  // Then a deletion from the middle and a change of caption, both of which the widget must show
  // without a Settle.
  Form->List->DeleteItem(3);
  Form->List->Item(0).SetCaption("a renamed");
  EXPECT_EQ(Driver().NativeRows(*Form->List), LayerRows());
  Form->List->ClearItems();
  // Clearing every row must leave the widget empty.
  EXPECT_TRUE(Driver().NativeRows(*Form->List).empty());
}

TEST_F(Conformance, SelectionTravelsBothWaysAndSurvivesReorders) {
  SortByCaption();
  Form->List->BeginUpdate();
  for (const char* Caption : {"b", "d", "f", "h", "j"})
    AddRow(Caption);
  Form->List->EndUpdate();
  Driver().Settle();

  // The user: a click, a Shift-click for a range, a Ctrl-click to take one out.
  Driver().Click(*Form->List, Driver().RowPoint(*Form->List, 1));
  // A plain click on row 1 ("d") selects it alone; the Shift-click on row 3 then selects 1 to 3 (d
  // f h); the Ctrl-click on row 2 removes "f", leaving d and h.
  ASSERT_TRUE(Driver().WaitUntil([&] { return LayerSelection() == std::vector<int>{1}; }));
  Driver().Click(*Form->List, Driver().RowPoint(*Form->List, 3), ssShift);
  ASSERT_TRUE(Driver().WaitUntil([&] {
    return LayerSelection() == std::vector<int>{1, 2, 3};
  })) << ::testing::PrintToString(LayerSelection());
  Driver().Click(*Form->List, Driver().RowPoint(*Form->List, 2), ssCtrl);
  ASSERT_TRUE(Driver().WaitUntil([&] {
    return LayerSelection() == std::vector<int>{1, 3};
  })) << ::testing::PrintToString(LayerSelection());
  EXPECT_EQ(SelectedCaptions(), (std::vector<std::string>{"d", "h"}));

  // A reorder keeps the selected rows selected in the widget, at their new places.
  SortByCaption(-1);
  // Descending order is j h f d b, so "h" moves to index 1 and "d" to index 3; the layer must keep
  // both selected and the widget must follow them there.
  Form->List->AlphaSort();
  EXPECT_EQ(SelectedCaptions(), (std::vector<std::string>{"h", "d"}));
  Driver().Settle();
  EXPECT_EQ(Driver().NativeSelection(*Form->List), LayerSelection());
  EXPECT_EQ(Driver().NativeRows(*Form->List), LayerRows());

  // Rows arriving in their sorted places move the selected rows down.
  Form->List->BeginUpdate();
  // With the descending order the list becomes z j i h f d b, so "h" moves to 3 and "d" to 5 while
  // staying selected.
  AddRow("z");
  AddRow("i");
  Form->List->EndUpdate();
  Driver().Settle();
  EXPECT_EQ(SelectedCaptions(), (std::vector<std::string>{"h", "d"}));
  Driver().Settle();
  EXPECT_EQ(Driver().NativeSelection(*Form->List), LayerSelection());

  // A Shift-click after a reorder extends from the row last clicked, wherever it went.
  Driver().Click(*Form->List, Driver().RowPoint(*Form->List, IndexOf("f")));
  // A plain click on "f" makes it the only selected row and the anchor for the Shift-click below.
  ASSERT_TRUE(
      Driver().WaitUntil([&] { return SelectedCaptions() == std::vector<std::string>{"f"}; }));
  SortByCaption(1);
  // Ascending order moves "f" to index 2 and "i" to 4; the Shift-click on "i" must extend from "f"
  // wherever it went, giving f h i, three rows.
  Form->List->AlphaSort();  // b d f h i j z
  Driver().Click(*Form->List, Driver().RowPoint(*Form->List, IndexOf("i")), ssShift);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Form->List->SelCount() == 3; }))
      << ::testing::PrintToString(SelectedCaptions());
  EXPECT_EQ(SelectedCaptions(), (std::vector<std::string>{"f", "h", "i"}));
  Driver().Settle();
  EXPECT_EQ(Driver().NativeSelection(*Form->List), LayerSelection());

  // The program's selection shows in the widget.
  Form->List->ClearSelection();
  // A selection set by the program, with no user input, must reach the widget.
  Form->List->Item(0).SetSelected(true);
  Driver().Settle();
  EXPECT_EQ(Driver().NativeSelection(*Form->List), (std::vector<int>{0}));
  // Deleting the only selected row must leave the widget with nothing selected.
  Form->List->DeleteItem(0);
  Driver().Settle();
  EXPECT_TRUE(Driver().NativeSelection(*Form->List).empty());
}

TEST_F(Conformance, HeaderClicksDoubleClicksAndKeysReachTheLayer) {
  SortByCaption();
  for (const char* Caption : {"b", "a", "c"})
    AddRow(Caption);
  std::vector<int> Columns;
  // The column click handler records the column and re-sorts: column 2 gives descending order, any
  // other column ascending.
  Form->List->OnColumnClick = [&](TComponent&, TListColumn& Column) {
    Columns.push_back(Column.Index);
    SortByCaption(Column.Index == 2 ? -1 : 1);
    Form->List->AlphaSort();
  };
  Driver().ClickHeader(*Form->List, 2);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Columns == std::vector<int>{2}; }));
  // Column 2 sorts descending, so "c" is on top; column 0 below sorts ascending and puts "a"
  // first.
  EXPECT_EQ(Driver().NativeRows(*Form->List)[0][0], "c");  // re-sorted, descending
  Driver().ClickHeader(*Form->List, 0);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Columns == std::vector<int>{2, 0}; }));
  EXPECT_EQ(Driver().NativeRows(*Form->List)[0][0], "a");

  std::vector<std::string> Opened;
  // The handler reads the layer's current selection, so the double click must have selected the
  // row before OnDblClick runs.
  Form->List->OnDblClick = [&](TComponent&) {
    if (TListItem* Item = Form->List->Selected()) Opened.push_back(Item->Caption());
  };
  Driver().DoubleClick(*Form->List, Driver().RowPoint(*Form->List, 1));
  ASSERT_TRUE(Driver().WaitUntil([&] { return !Opened.empty(); }));
  // Row 1 in the order a b c is "b".
  EXPECT_EQ(Opened, (std::vector<std::string>{"b"}));

  std::vector<std::pair<uint16_t, TShiftState>> Keys;
  Form->List->OnKeyUp = [&](TComponent&, uint16_t& Key, TShiftState Shift) {
    // Only Shift, Ctrl and Alt are kept from the shift state, so other bits the platform may add
    // do not break the comparison.
    Keys.push_back({Key, Shift & (ssShift | ssCtrl | ssAlt)});
  };
  Driver().PressKey(vkDelete);
  Driver().PressKey(vkDelete, ssShift);
  // Counts, not equality: each of the two Delete presses must arrive exactly once, whatever other
  // key releases are recorded around them.
  ASSERT_TRUE(Driver().WaitUntil([&] {
    return std::count(Keys.begin(), Keys.end(), std::pair<uint16_t, TShiftState>{vkDelete, 0}) ==
               1 &&
           std::count(Keys.begin(), Keys.end(),
                      std::pair<uint16_t, TShiftState>{vkDelete, ssShift}) == 1;
  })) << Keys.size();
}

// A key going down reaches the form first (KeyPreview) and, unless kept there, the focused
// control: Enter clicks a focused button, Ctrl+C is the list's handler's. A kept key is neither
// typed nor seen twice, and no key ends the window.
TEST_F(Conformance, KeysGoingDownReachTheFormThenTheFocusedControl) {
  std::vector<uint16_t> Previewed;
  Form->KeyPreview = true;
  // The form's handler records only Escape, 'X' and Enter, and setting Key to 0 keeps 'X' from
  // reaching the memo.
  Form->OnKeyDown = [&](TComponent&, uint16_t& Key, TShiftState) {
    if (Key == vkEscape || Key == 'X' || Key == vkReturn) Previewed.push_back(Key);
    if (Key == 'X') Key = 0;
  };
  Form->Memo->SetFocus();
  ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->Memo; }));
  Driver().TypeText("a");
  Driver().PressKey('X');
  Driver().PressKey(vkEscape);  // the memo's to ignore
  Driver().TypeText("b");
  // 'X' is kept by the form and the memo ignores Escape, so only "a" and "b" end up typed.
  EXPECT_TRUE(Driver().WaitUntil([&] { return Form->Memo->Text() == "ab"; })) << Form->Memo->Text();
  // 'a' and 'b' pass through the form's handler without being recorded, so only 'X' and Escape
  // appear, each once.
  EXPECT_EQ(Previewed, (std::vector<uint16_t>{'X', vkEscape}));

  int Clicks = 0;
  Form->Cancel->OnClick = [&](TComponent&) { ++Clicks; };
  Form->Cancel->SetFocus();
  ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->Cancel; }));
  // With the button focused, Enter must click it exactly once.
  Driver().PressKey(vkReturn);
  EXPECT_TRUE(Driver().WaitUntil([&] { return Clicks == 1; })) << Clicks;

  int Copies = 0;
  Form->List->OnKeyDown = [&](TComponent&, uint16_t& Key, TShiftState Shift) {
    // Ctrl+C is handled by the list's own handler, which sets Key to 0 after counting it.
    if (Key == 'C' && (Shift & ssCtrl)) ++Copies, Key = 0;
  };
  Form->List->SetFocus();
  ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->List; }));
  Driver().PressKey('C', ssCtrl);
  EXPECT_TRUE(Driver().WaitUntil([&] { return Copies == 1; })) << Copies;

  // Neither Escape nor Enter may close the form while the list has the focus.
  Driver().PressKey(vkEscape);
  Driver().PressKey(vkReturn);
  Driver().Settle();
  EXPECT_FALSE(Form->Closed());
}

TEST_F(Conformance, TheHeaderShowsTheLayersSortArrow) {
  // A fresh list shows no sort arrow.
  EXPECT_EQ(Driver().NativeSortArrow(*Form->List).first, -1);
  // Column 2, pointing the descending way.
  Form->List->SetSortIndicator(2, false);
  EXPECT_EQ(Driver().NativeSortArrow(*Form->List), std::make_pair(2, false));
  // A header click moves the ascending arrow to the clicked column.
  Form->List->OnColumnClick = [&](TComponent&, TListColumn& Column) {
    Form->List->SetSortIndicator(Column.Index, true);
  };
  Driver().ClickHeader(*Form->List, 1);
  EXPECT_TRUE(Driver().WaitUntil(
      [&] { return Driver().NativeSortArrow(*Form->List) == std::make_pair(1, true); }));
  // A column of -1 removes the arrow, whatever the direction passed.
  Form->List->SetSortIndicator(-1, true);
  EXPECT_EQ(Driver().NativeSortArrow(*Form->List).first, -1);
}

TEST_F(Conformance, TabWalksTheSharedKeyboardOrderBothWays) {
  // The order Tab must follow, taken from the layer and pinned here so a change to the form shows
  // up as this failure and not as focus mismatches.
  const std::vector<TControl*> Order = Form->TabOrderList();
  ASSERT_EQ(Order, (std::vector<TControl*>{Form->List, Form->Memo, Form->Search, Form->Cancel,
                                           Form->AddButton, Form->ListBox}));
  Form->List->SetFocus();
  ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->List; }));
  for (std::size_t I = 1; I <= Order.size(); ++I) {
    Driver().PressKey(vkTab);
    TControl* Expected = Order[I % Order.size()];
    EXPECT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Expected; }))
        << "Tab " << I << " should reach " << Expected->Name;
    // Focus moved by the platform must also reach the layer's ActiveControl.
    EXPECT_EQ(Form->ActiveControl(), Expected);
  }
  // From the list, where the wrap ended, Shift+Tab must go back to the last control in the order.
  Driver().PressKey(vkTab, ssShift);
  EXPECT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Order.back(); }));
  EXPECT_EQ(Form->Memo->Text(), "");  // Tab is never typed into the memo
}

// The context menu: asked for with the right button, the Menu key or Shift+F10; the platform
// shows the layer's items (separators, disabled ones) and the chosen command runs once.
TEST_F(Conformance, TheContextMenuShowsTheItemsAndRunsTheChosenCommand) {
  SortByCaption();
  for (const char* Caption : {"a", "b", "c"})
    AddRow(Caption);
  Driver().Settle();
  std::vector<std::string> Ran;
  int Popups = 0;
  TPopupMenu Menu;
  Menu.AddItem("First", "First", [&](TComponent&) { Ran.push_back("First"); });
  Menu.AddSeparator();
  // A disabled item: the menu shows it, but choosing it must run nothing.
  Menu.AddItem("Grey", "Grey", [&](TComponent&) { Ran.push_back("Grey"); }).Enabled = false;
  Menu.AddItem("Second", "Second", [&](TComponent&) { Ran.push_back("Second"); });
  Menu.OnPopup = [&](TComponent&) { ++Popups; };
  // Menu is a local, so the list's pointer to it is cleared at the end of the test, before the
  // form is destroyed in TearDown.
  Form->List->PopupMenu = &Menu;

  // A right click on a row that is not selected selects it alone first.
  Driver().PlanMenuChoice("Second");
  // The choice is planned before the menu opens because the driver acts from inside the menu while
  // it is shown.
  Driver().RightClick(*Form->List, Driver().RowPoint(*Form->List, 1));
  ASSERT_TRUE(Driver().WaitUntil([&] { return Ran.size() == 1; })) << Driver().Name();
  EXPECT_EQ(Ran.back(), "Second");
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(LayerSelection(), (std::vector<int>{1}));
  const TNativeMenu Shown = Driver().LastMenu();
  // The separator shows as an empty caption, and both the separator and the disabled item count as
  // not choosable.
  EXPECT_EQ(Shown.Captions, (std::vector<std::string>{"First", "", "Grey", "Second"}));
  EXPECT_EQ(Shown.Enabled, (std::vector<bool>{true, false, false, true}));

  // On a selected row the selection stays as it is.
  Driver().Click(*Form->List, Driver().RowPoint(*Form->List, 2), ssCtrl);
  // Ctrl-click adds row 2, so rows 1 and 2 are selected before the right click on row 2.
  ASSERT_TRUE(Driver().WaitUntil([&] { return LayerSelection() == std::vector<int>{1, 2}; }));
  Driver().PlanMenuChoice("First");
  Driver().RightClick(*Form->List, Driver().RowPoint(*Form->List, 2));
  ASSERT_TRUE(Driver().WaitUntil([&] { return Ran.size() == 2; }));
  EXPECT_EQ(Ran.back(), "First");
  EXPECT_EQ(LayerSelection(), (std::vector<int>{1, 2}));

  // The keyboard's ways, and a menu dismissed or a grey item: nothing runs.
  const struct {
    // Key and Shift open the menu, Choice is the caption planned for the driver, and Runs is the
    // command expected to run, or nullptr when nothing may run.
    uint16_t Key;
    TShiftState Shift;
    const char* Choice;
    const char* Runs;
  } Keys[] = {
      {vkApps, 0, "First", "First"},
      {vkF10, ssShift, "Second", "Second"},
      {vkApps, 0, "", nullptr},
      {vkApps, 0, "Grey", nullptr},
  };
  // Apps and Shift+F10 each run their chosen command; an empty choice dismisses the menu, and the
  // disabled "Grey" cannot be chosen, so neither of those runs anything.
  for (const auto& Key : Keys) {
    SCOPED_TRACE(::testing::Message() << Key.Key << " choosing '" << Key.Choice << "'");
    // Snapshots before the key press, so each case checks only its own popup and its own command.
    const std::size_t Before = Ran.size();
    const int PopupsBefore = Popups;
    // Focus is set again on every round, since the menu just shown may have taken it away from the
    // list.
    Form->List->SetFocus();
    ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->List; }));
    Driver().PlanMenuChoice(Key.Choice);
    Driver().PressKey(Key.Key, Key.Shift);
    // Waiting for the popup count proves the menu opened even when nothing may run; afterwards all
    // four items must have been shown.
    ASSERT_TRUE(Driver().WaitUntil([&] { return Popups == PopupsBefore + 1; }));
    Driver().Settle();
    EXPECT_EQ(Driver().LastMenu().Captions.size(), 4u);
    if (Key.Runs) {
      ASSERT_TRUE(Driver().WaitUntil([&] { return Ran.size() == Before + 1; }));
      EXPECT_EQ(Ran.back(), Key.Runs);
    } else {
      EXPECT_EQ(Ran.size(), Before);
    }
  }
  // Opening the menu from the keyboard must not change the selection left by the mouse part above.
  EXPECT_EQ(LayerSelection(), (std::vector<int>{1, 2}));
  Form->List->PopupMenu = nullptr;
}

TEST_F(Conformance, CtrlASelectsEveryRowInTheWidget) {
  SortByCaption();
  for (const char* Caption : {"a", "b", "c", "d"})
    AddRow(Caption);
  Form->List->SetFocus();
  ASSERT_TRUE(Driver().WaitUntil([&] { return Driver().NativeFocus(*Form) == Form->List; }));
  // Ctrl+A must select every row, both in the layer (four rows) and in the widget.
  Driver().PressKey('A', ssCtrl);
  ASSERT_TRUE(Driver().WaitUntil([&] { return Form->List->SelCount() == 4; }))
      << Form->List->SelCount();
  Driver().Settle();
  EXPECT_EQ(Driver().NativeSelection(*Form->List), (std::vector<int>{0, 1, 2, 3}));
}

// Copied files reach the clipboard as a file manager pastes them (as a copy) and as text.
TEST_F(Conformance, CopiedFilesAreOnTheClipboardAsFilesAndAsText) {
  namespace fs = std::filesystem;
  const fs::path Folder = fs::temp_directory_path() / "sf conformance clipboard";
  fs::create_directories(Folder);
  std::vector<WideString> Paths;
  // One name has a space and one a percent sign, characters that must be escaped in a file URI and
  // unescaped when read back.
  for (const char* Name : {"one file.txt", "two%.txt"}) {
    std::ofstream(Folder / Name) << "x";
    Paths.push_back(NarrowToWide((Folder / Name).string()));
  }
  // The folder itself goes in as the third entry, after the two files.
  Paths.push_back(NarrowToWide(Folder.string()));  // a folder is copied like a file

  PlatformClipboardSetFiles(Paths);
  Driver().Settle();
  const TNativeClipboard Files = Driver().ReadClipboard();
  std::vector<std::string> Expected;
  for (const WideString& Path : Paths)
    Expected.push_back(WideToNarrow(Path));
  EXPECT_EQ(Files.Files, Expected);
  EXPECT_TRUE(Files.Copy);
  // The text form is the three paths joined by LF, with no line break after the last one.
  EXPECT_EQ(Files.Text, Expected[0] + "\n" + Expected[1] + "\n" + Expected[2]);

  // Text alone replaces the files.
  PlatformClipboardSetText(u"just\r\ntext");
  Driver().Settle();
  const TNativeClipboard Text = Driver().ReadClipboard();
  EXPECT_TRUE(Text.Files.empty());
  EXPECT_EQ(Text.Text, "just\ntext");
  fs::remove_all(Folder);
}

// Files dropped on a memo that accepts them reach the layer and are not typed into it.
TEST_F(Conformance, FilesDroppedOnTheMemoReachTheLayer) {
  namespace fs = std::filesystem;
  const fs::path Folder = fs::temp_directory_path() / "sf conformance drop";
  fs::create_directories(Folder);
  std::vector<std::string> Paths;
  for (const char* Name : {"names.txt", "more names.txt"}) {
    std::ofstream(Folder / Name) << "x";
    Paths.push_back((Folder / Name).string());
  }
  std::vector<TStringList> Drops;
  Form->Memo->OnDropFiles = [&](TComponent&, const TStringList& Dropped) {
    Drops.push_back(Dropped);
  };
  // The memo already holds text, so the test can check that the drop left it unchanged, in both
  // the layer and the widget.
  Form->Memo->SetText("typed");
  Driver().DropFiles(*Form->Memo, Paths);
  ASSERT_TRUE(Driver().WaitUntil([&] { return !Drops.empty(); })) << Driver().Name();
  // Both files must arrive together in a single drop event, in the order they were dropped.
  EXPECT_EQ(Drops, (std::vector<TStringList>{Paths}));
  EXPECT_EQ(Form->Memo->Text(), "typed");
  EXPECT_EQ(Driver().NativeText(*Form->Memo), "typed");
  fs::remove_all(Folder);
}

}  // namespace
