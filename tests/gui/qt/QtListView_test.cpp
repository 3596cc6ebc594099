// The list view's Qt peer: the model shows the shared rows through inserts, deletes, sorts and
// batch placement; selection travels both ways; header clicks, double clicks, key releases
// and mouse moves reach the shared layer's events with the right arguments.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QToolTip>
#include <algorithm>
#include <deque>
#include <set>

#include "QtTestForm.h"

namespace {

class QtListView : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = CreateForm<TTestForm>();
    List = Form->List;
    View = Native<QTableView>(*List);
    ASSERT_NE(View, nullptr);
    Model = View->model();
    // Qt's own checker of the model contract: every notification must agree with the counts.
    Tester = std::make_unique<QAbstractItemModelTester>(
        Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Sorted by caption; SortOrder -1 gives descending order.
    List->OnCompare = [this](TComponent&, TListItem& A, TListItem& B, int, int& Result) {
      Result = SortOrder * CompareBytes(A.Caption(), B.Caption());
    };
    ShowAndWait(*Form);
  }

  // Appends a row with its cells; with data it takes its sorted place.
  TListItem& AddRow(const std::string& Name, bool WithData = true) {
    TListItem& Item = List->AddItem();
    Item.SetCaption(Name);
    Item.AddSubItem("/data/" + Name);
    Item.AddSubItem(std::to_string(Name.size()));
    Item.AddSubItem("type of " + Name);
    if (WithData) Item.SetData(&Records.emplace_back(Name));
    return Item;
  }

  std::string Cell(int Row, int Column) const {
    return Utf8(Model->data(Model->index(Row, Column)).toString());
  }

  // The model shows exactly the shared rows, cell by cell.
  void ExpectModelShowsRows() const {
    ASSERT_EQ(Model->rowCount(), List->Count());
    ASSERT_EQ(Model->columnCount(), List->ColumnCount());
    for (int Row = 0; Row < List->Count(); ++Row) {
      SCOPED_TRACE("row " + std::to_string(Row));
      TListItem& Item = List->Item(Row);
      EXPECT_EQ(Cell(Row, 0), Item.Caption());
      for (int Sub = 0; Sub < 3; ++Sub)
        EXPECT_EQ(Cell(Row, Sub + 1), Item.SubItems().at(Sub));
    }
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> Result;
    for (int Row = 0; Row < Model->rowCount(); ++Row)
      Result.push_back(Cell(Row, 0));
    return Result;
  }

  std::set<int> SharedSelection() const {
    std::set<int> Rows;
    for (int Row = 0; Row < List->Count(); ++Row)
      if (List->Item(Row).Selected()) Rows.insert(Row);
    return Rows;
  }

  std::set<int> ViewSelection() const {
    std::set<int> Rows;
    for (const QModelIndex& Index : View->selectionModel()->selectedRows())
      Rows.insert(Index.row());
    return Rows;
  }

  QPoint RowCenter(int Row) const { return View->visualRect(Model->index(Row, 0)).center(); }

  void Click(int Row, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::mouseClick(View->viewport(), Qt::LeftButton, Modifiers, RowCenter(Row));
  }

  int IndexOf(const std::string& Caption) const {
    for (int Row = 0; Row < List->Count(); ++Row)
      if (List->Item(Row).Caption() == Caption) return Row;
    return -1;
  }

  TFormPtr<TTestForm> Form;
  TListView* List = nullptr;
  QTableView* View = nullptr;
  QAbstractItemModel* Model = nullptr;
  std::unique_ptr<QAbstractItemModelTester> Tester;
  std::deque<std::string> Records;  // row data; stable addresses
  int SortOrder = 1;
};

TEST_F(QtListView, ColumnsComeFromTheSharedColumns) {
  const std::pair<const char*, int> Expected[] = {
      {"Name", 100}, {"Location", 90}, {"Size", 60}, {"Type", 40}};
  ASSERT_EQ(Model->columnCount(), 4);
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Utf8(Model->headerData(I, Qt::Horizontal).toString()), Expected[I].first);
    EXPECT_EQ(View->horizontalHeader()->sectionSize(I), Expected[I].second);
  }
  // No sorting of Qt's own, no Qt drag, whole rows, several at a time.
  EXPECT_FALSE(View->isSortingEnabled());
  EXPECT_FALSE(View->dragEnabled());
  EXPECT_EQ(View->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(View->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(View->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(QtListView, ModelShowsRowsThroughInsertsDeletesSortsAndBatches) {
  struct TStep {
    const char* What;
    std::function<void()> Act;
    std::vector<std::string> Expected;
  };
  const TStep Steps[] = {
      {"rows without data stay where they were added",
       [&] {
         AddRow("zeta", false);
         AddRow("alpha", false);
       },
       {"zeta", "alpha"}},
      {"rows with data take their sorted place",
       [&] {
         List->ClearItems();
         for (const char* Name : {"m.txt", "B.txt", "a.txt", "readme", "readme.txt"})
           AddRow(Name);
       },
       {"B.txt", "a.txt", "m.txt", "readme", "readme.txt"}},
      {"deleting rows",
       [&] {
         List->DeleteItem(1);
         List->DeleteItem(3);
       },
       {"B.txt", "m.txt", "readme"}},
      {"sorting again in the other direction",
       [&] {
         SortOrder = -1;
         List->AlphaSort();
       },
       {"readme", "m.txt", "B.txt"}},
      {"a batch placed at the end of an update",
       [&] {
         List->BeginUpdate();
         for (const char* Name : {"c", "x", "a"})
           AddRow(Name);
         List->EndUpdate();
       },
       {"x", "readme", "m.txt", "c", "a", "B.txt"}},
      {"changing a row's cells",
       [&] { List->Item(2).SetCaption("n.txt"); },
       {"x", "readme", "n.txt", "c", "a", "B.txt"}},
      {"clearing", [&] { List->ClearItems(); }, {}},
  };
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.What);
    Step.Act();
    QApplication::processEvents();
    EXPECT_EQ(Captions(), Step.Expected);
    ExpectModelShowsRows();
  }
}

TEST_F(QtListView, ManyRowsInBatchesUnderADescendingSort) {
  SortOrder = -1;
  for (int Batch = 0; Batch < 4; ++Batch) {
    List->BeginUpdate();
    for (int I = 0; I < 500; ++I)
      AddRow("file" + std::to_string((I * 7919 + Batch * 13) % 100000));
    List->EndUpdate();
    QApplication::processEvents();
  }
  ExpectModelShowsRows();
  const std::vector<std::string> Shown = Captions();
  EXPECT_TRUE(std::is_sorted(Shown.rbegin(), Shown.rend()));
}

TEST_F(QtListView, SelectionTravelsBothWays) {
  for (const char* Name : {"a", "b", "c", "d", "e"})
    AddRow(Name);

  // The program selects.
  List->Item(1).SetSelected(true);
  List->Item(3).SetSelected(true);
  EXPECT_EQ(ViewSelection(), (std::set<int>{1, 3}));

  // The user selects: click, control-click, shift-click.
  struct TCase {
    const char* What;
    int Row;
    Qt::KeyboardModifiers Modifiers;
    std::set<int> Expected;
  };
  const TCase Cases[] = {
      {"click", 2, Qt::NoModifier, {2}},
      {"control-click adds", 4, Qt::ControlModifier, {2, 4}},
      {"control-click removes", 2, Qt::ControlModifier, {4}},
      {"click", 1, Qt::NoModifier, {1}},
      {"shift-click extends", 3, Qt::ShiftModifier, {1, 2, 3}},
      {"click on one of several selected rows", 2, Qt::NoModifier, {2}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Click(Case.Row, Case.Modifiers);
    EXPECT_EQ(SharedSelection(), Case.Expected);
    EXPECT_EQ(ViewSelection(), Case.Expected);
  }

  // The selection belongs to the rows: after a sort the same rows are shown selected.
  List->Item(3).SetSelected(true);  // "d", with "c" still selected
  SortOrder = -1;
  List->AlphaSort();
  const std::set<int> Moved{IndexOf("c"), IndexOf("d")};
  EXPECT_EQ(SharedSelection(), Moved);
  EXPECT_EQ(ViewSelection(), Moved);

  // A row placed on its own (outside an update) moves past the selected ones; they stay
  // selected where they went.
  AddRow("ca");
  const std::set<int> Placed{IndexOf("c"), IndexOf("d")};
  EXPECT_EQ(SharedSelection(), Placed);
  EXPECT_EQ(ViewSelection(), Placed);

  // Removing a selected row keeps the others selected, in both.
  List->DeleteItem(IndexOf("d"));
  EXPECT_EQ(SharedSelection(), std::set<int>{IndexOf("c")});
  EXPECT_EQ(ViewSelection(), std::set<int>{IndexOf("c")});

  List->ClearSelection();
  EXPECT_TRUE(ViewSelection().empty());
}

TEST_F(QtListView, ItemAtUsesTheCoordinatesOfMouseMoves) {
  for (const char* Name : {"a", "b", "c"})
    AddRow(Name);
  for (int Row = 0; Row < 3; ++Row) {
    SCOPED_TRACE(Row);
    const QPoint At = RowCenter(Row);
    EXPECT_EQ(List->GetItemAt(At.x(), At.y()), &List->Item(Row));
  }
  const QRect Last = View->visualRect(Model->index(2, 0));
  EXPECT_EQ(List->GetItemAt(5, Last.bottom() + 20), nullptr);  // empty space below the rows
}

TEST_F(QtListView, HeaderClicksReportTheColumn) {
  std::vector<int> Clicked;
  List->OnColumnClick = [&](TComponent& Sender, TListColumn& Column) {
    EXPECT_EQ(&Sender, List);
    Clicked.push_back(Column.Index);
  };
  for (const char* Name : {"b", "a"})
    AddRow(Name);
  List->Item(1).SetSelected(true);
  QHeaderView* Header = View->horizontalHeader();
  for (int Column : {2, 0, 3, 1}) {
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Header->sectionViewportPosition(Column) + 5, Header->height() / 2));
  }
  EXPECT_EQ(Clicked, (std::vector<int>{2, 0, 3, 1}));
  // Qt sorted nothing by itself, and selected no column either.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SharedSelection(), std::set<int>{1});
  EXPECT_EQ(ViewSelection(), std::set<int>{1});
}

// The header's arrow is the shared layer's: Qt turns it on a click of its own accord, and the
// peer puts the layer's back before the click's handler sets a new one.
TEST_F(QtListView, TheSortArrowShowsTheSharedLayersSort) {
  QHeaderView* Header = View->horizontalHeader();
  auto Arrow = [&] {
    return std::pair<int, Qt::SortOrder>(Header->sortIndicatorSection(),
                                         Header->sortIndicatorOrder());
  };
  auto ClickHeader = [&](int Column) {
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Header->sectionViewportPosition(Column) + 5, Header->height() / 2));
  };
  EXPECT_TRUE(Header->isSortIndicatorShown());
  EXPECT_EQ(Arrow().first, -1);  // no sort set: no arrow

  List->SetSortIndicator(2, false);
  EXPECT_EQ(Arrow(), std::make_pair(2, Qt::DescendingOrder));
  // Clicks whose handler leaves the sort alone leave the arrow alone.
  List->OnColumnClick = [](TComponent&, TListColumn&) {};
  ClickHeader(1);
  EXPECT_EQ(Arrow(), std::make_pair(2, Qt::DescendingOrder));
  ClickHeader(2);
  EXPECT_EQ(Arrow(), std::make_pair(2, Qt::DescendingOrder));
  // A handler that sorts moves it.
  List->OnColumnClick = [&](TComponent&, TListColumn& Column) {
    List->SetSortIndicator(Column.Index, Column.Index != 3);
  };
  ClickHeader(3);
  EXPECT_EQ(Arrow(), std::make_pair(3, Qt::DescendingOrder));
  ClickHeader(0);
  EXPECT_EQ(Arrow(), std::make_pair(0, Qt::AscendingOrder));
  List->SetSortIndicator(-1, true);
  EXPECT_EQ(Arrow().first, -1);
}

// A tooltip shows a cell's whole text only where the cell shows it cut off.
TEST_F(QtListView, CutOffCellsShowTheirWholeTextInATooltip) {
  const std::string Long = "a-name-much-too-long-for-a-column-a-hundred-wide.txt";
  AddRow("a.txt");
  AddRow(Long);
  auto TipAt = [&](int Row, int Column) {
    const QPoint At = View->visualRect(Model->index(Row, Column)).center();
    QHelpEvent Event(QEvent::ToolTip, At, View->viewport()->mapToGlobal(At));
    QApplication::sendEvent(View->viewport(), &Event);
    return QToolTip::isVisible() ? Utf8(QToolTip::text()) : std::string();
  };
  // Cells that fit first: once shown, a tooltip takes a moment to go.
  EXPECT_EQ(TipAt(IndexOf("a.txt"), 0), "");
  EXPECT_EQ(TipAt(IndexOf("a.txt"), 1), "");
  EXPECT_EQ(TipAt(IndexOf(Long), 2), "");
  EXPECT_EQ(TipAt(IndexOf(Long), 0), Long);
  EXPECT_EQ(TipAt(IndexOf(Long), 1), "/data/" + Long);
  // Widened, the column shows the whole name: no tooltip for it any more.
  View->horizontalHeader()->resizeSection(0, 700);
  TipAt(IndexOf(Long), 0);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
  QToolTip::hideText();
}

// Keys going down reach the shared layer before the view: Ctrl+C is the handler's, and Qt's own
// copy of the current cell does not run; keys the handler leaves alone are the view's.
TEST_F(QtListView, KeysGoingDownReachTheLayerFirst) {
  for (const char* Name : {"a", "b", "c"})
    AddRow(Name);
  QWidget* Window = QtWidgetOf(*Form);
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  Click(0);
  ASSERT_EQ(QApplication::focusWidget(), View);

  std::vector<std::pair<uint16_t, TShiftState>> Downs;
  List->OnKeyDown = [&](TComponent&, uint16_t& Key, TShiftState Shift) {
    Downs.emplace_back(Key, Shift & (ssShift | ssCtrl | ssAlt));
    if (Key == 'C' && (Shift & ssCtrl)) Key = 0;
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
  EXPECT_NE(std::find(Downs.begin(), Downs.end(), std::make_pair(uint16_t('C'), ssCtrl)),
            Downs.end());
  EXPECT_EQ(Utf8(QGuiApplication::clipboard()->text()), "before");

  Downs.clear();
  QTest::keyClick(View, Qt::Key_Down);
  EXPECT_EQ(Downs, (std::vector<std::pair<uint16_t, TShiftState>>{{0x28, 0}}));
  EXPECT_EQ(SharedSelection(), std::set<int>{1});
}

TEST_F(QtListView, KeyReleasesArriveAsVirtualKeys) {
  AddRow("a");
  struct TKeyUp {
    uint16_t Key;
    TShiftState Shift;
  };
  std::vector<TKeyUp> Seen;
  List->OnKeyUp = [&](TComponent&, uint16_t& Key, TShiftState Shift) {
    Seen.push_back({Key, Shift});
  };
  struct TCase {
    Qt::Key QtKey;
    Qt::KeyboardModifiers Modifiers;
    uint16_t Key;
    TShiftState Shift;
  };
  const TCase Cases[] = {
      {Qt::Key_Delete, Qt::NoModifier, vkDelete, 0},
      {Qt::Key_Delete, Qt::ShiftModifier, vkDelete, ssShift},
      {Qt::Key_Return, Qt::ControlModifier, vkReturn, ssCtrl},
      {Qt::Key_Escape, Qt::AltModifier, vkEscape, ssAlt},
      {Qt::Key_A, Qt::NoModifier, 'A', 0},
      {Qt::Key_7, Qt::NoModifier, '7', 0},
      {Qt::Key_F5, Qt::NoModifier, 0x74, 0},
      {Qt::Key_Down, Qt::NoModifier, 0x28, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(QKeySequence(Case.QtKey).toString().toStdString());
    Seen.clear();
    QTest::keyRelease(View, Case.QtKey, Case.Modifiers);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen[0].Key, Case.Key);
    EXPECT_EQ(Seen[0].Shift & (ssShift | ssCtrl | ssAlt), Case.Shift);
    // QtTest then lets go of the modifier keys, which arrive as their own releases.
    for (std::size_t I = 1; I < Seen.size(); ++I)
      EXPECT_TRUE(Seen[I].Key >= 0x10 && Seen[I].Key <= 0x12) << Seen[I].Key;
  }
  // Holding Delete down repeats the key; only the real release counts.
  Seen.clear();
  QKeyEvent Repeat(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(View, &Repeat);
  EXPECT_TRUE(Seen.empty());
}

TEST_F(QtListView, MouseMovesReachTheSharedLayerWithTheLeftButtonState) {
  for (const char* Name : {"a", "b", "c", "d"})
    AddRow(Name);
  struct TMove {
    TShiftState Shift;
    int X, Y;
    bool OverSelectedRow;
  };
  std::vector<TMove> Moves;
  List->OnMouseMove = [&](TComponent&, TShiftState Shift, int X, int Y) {
    TListItem* Item = List->GetItemAt(X, Y);
    Moves.push_back({Shift, X, Y, Item && Item->Selected()});
  };
  QWidget* Viewport = View->viewport();

  // Without a button: reported, without ssLeft.
  SendMouse(Viewport, QEvent::MouseMove, RowCenter(0), Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_EQ(Moves[0].Shift & ssLeft, 0u);
  EXPECT_EQ(QPoint(Moves[0].X, Moves[0].Y), RowCenter(0));

  // Rows b and d selected; the user presses on d and moves: the first move already reports the
  // left button over a selected row, and the selection being dragged stays as it was.
  List->Item(1).SetSelected(true);
  List->Item(3).SetSelected(true);
  Moves.clear();
  const QPoint Press = RowCenter(3);
  SendMouse(Viewport, QEvent::MouseButtonPress, Press, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(SharedSelection(), (std::set<int>{1, 3}));
  SendMouse(Viewport, QEvent::MouseMove, Press + QPoint(3, 1), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_NE(Moves[0].Shift & ssLeft, 0u);
  EXPECT_TRUE(Moves[0].OverSelectedRow);
  // Dragging on across other rows selects nothing of Qt's own.
  SendMouse(Viewport, QEvent::MouseMove, RowCenter(0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(SharedSelection(), (std::set<int>{1, 3}));
  EXPECT_EQ(ViewSelection(), (std::set<int>{1, 3}));
  SendMouse(Viewport, QEvent::MouseButtonRelease, RowCenter(0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(SharedSelection(), ViewSelection());

  // A press on a row that was not selected selects it first, so the move that follows can drag
  // it.
  List->ClearSelection();
  Moves.clear();
  SendMouse(Viewport, QEvent::MouseButtonPress, RowCenter(2), Qt::LeftButton, Qt::LeftButton);
  SendMouse(Viewport, QEvent::MouseMove, RowCenter(2) + QPoint(2, 0), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_TRUE(Moves[0].OverSelectedRow);
  SendMouse(Viewport, QEvent::MouseButtonRelease, RowCenter(2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(SharedSelection(), std::set<int>{2});
}

TEST_F(QtListView, RowsRemovedByTheMouseMoveHandlerLeaveTheViewConsistent) {
  // The drag handler removes the dragged rows when the drop is over, from inside the move.
  for (const char* Name : {"a", "b", "c", "d"})
    AddRow(Name);
  List->OnMouseMove = [&](TComponent&, TShiftState Shift, int X, int Y) {
    TListItem* Item = List->GetItemAt(X, Y);
    if (!(Shift & ssLeft) || !Item || !Item->Selected()) return;
    for (int Row = List->Count() - 1; Row >= 0; --Row)
      if (List->Item(Row).Selected()) List->DeleteItem(Row);
  };
  List->Item(0).SetSelected(true);
  List->Item(2).SetSelected(true);
  QWidget* Viewport = View->viewport();
  SendMouse(Viewport, QEvent::MouseButtonPress, RowCenter(2), Qt::LeftButton, Qt::LeftButton);
  SendMouse(Viewport, QEvent::MouseMove, RowCenter(2) + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
  SendMouse(Viewport, QEvent::MouseButtonRelease, RowCenter(2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "d"}));
  ExpectModelShowsRows();
  EXPECT_EQ(SharedSelection(), ViewSelection());
}

}  // namespace
