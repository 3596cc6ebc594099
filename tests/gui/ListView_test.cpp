// The list view: sorting, placement of rows whose data is set (one at a time and in batches),
// selection, hit testing and events, with the headless peer checking every notification.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gui/headless/HeadlessBackend.h"

namespace {

// A row's data in these tests: a key and the row's identity (its caption too).
struct TCell {
  int Key = 0;
  int Id = 0;
};

const TCell& CellOf(const TListItem& Item) {
  return *static_cast<const TCell*>(Item.Data());
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    List = Form->Add<TListView>();
    List->Name = "List";
    List->SetBounds(0, 0, 400, 300);
    List->AddColumn("Name", 150);
    List->AddColumn("Size", 75);
    List->OnCompare = [this](TComponent&, TListItem& A, TListItem& B, int, int& Compare) {
      ++Comparisons;
      const int KA = CellOf(A).Key, KB = CellOf(B).Key;
      Compare = Direction * ((KA > KB) - (KA < KB));
    };
  }
  void TearDown() override {
    if (THeadlessPeer* Peer = Headless::PeerOf(*List)) {
      EXPECT_EQ(Peer->Errors, std::vector<std::string>{});
      EXPECT_EQ(Peer->RowCount, List->Count());
    }
  }

  // Appends a row for a new cell; with data unless told otherwise.
  TListItem& Add(int Key, bool WithData = true) {
    Cells.push_back({Key, static_cast<int>(Cells.size())});
    TListItem& Item = List->AddItem();
    Item.SetCaption("row" + std::to_string(Cells.back().Id));
    Item.AddSubItem(std::to_string(Key));
    Rows[Cells.back().Id] = &Item;
    if (WithData) Item.SetData(&Cells.back());
    return Item;
  }
  // The row identities in display order.
  std::vector<int> Order() const {
    std::vector<int> Ids;
    for (int I = 0; I < List->Count(); ++I) {
      const TListItem& Item = List->Item(I);
      Ids.push_back(std::stoi(Item.Caption().substr(3)));
    }
    return Ids;
  }
  std::vector<int> Keys() const {
    std::vector<int> Out;
    for (int I = 0; I < List->Count(); ++I)
      Out.push_back(CellOf(List->Item(I)).Key);
    return Out;
  }

  THeadlessSession Session;
  TFormPtr<TForm> Form = CreateForm<TForm>();
  TListView* List = nullptr;
  std::deque<TCell> Cells;  // stable addresses
  std::map<int, TListItem*> Rows;
  int Direction = 1;
  long Comparisons = 0;
};

// ---------------------------------------------------------------------------------------------
// Sorting and placement

TEST_F(ListViewTest, SetDataPlacesARowAfterTheRowsThatCompareEqual) {
  struct TCase {
    std::vector<int> Existing;
    int Key;
    int ExpectedIndex;
  };
  const TCase Cases[] = {
      {{}, 5, 0},           {{1, 3, 3, 5}, 3, 3}, {{1, 3, 3, 5}, 0, 0}, {{1, 3, 3, 5}, 9, 4},
      {{1, 3, 3, 5}, 1, 1}, {{2, 2, 2}, 2, 3},    {{1, 3, 3, 5}, 4, 3},
  };
  for (const TCase& Case : Cases) {
    List->ClearItems();
    for (int Key : Case.Existing)
      Add(Key);
    TListItem& New = Add(Case.Key);
    std::string Existing;
    for (int Key : Case.Existing)
      Existing += std::to_string(Key) + " ";
    EXPECT_EQ(New.Index(), Case.ExpectedIndex) << "[" << Existing << "] + " << Case.Key;
  }
}

TEST_F(ListViewTest, RowsArriveInSortedOrderAndEqualKeysKeepTheirArrivalOrder) {
  const int Keys[] = {5, 3, 9, 3, 1, 5, 5, 0, 9};
  for (int Key : Keys)
    Add(Key);
  EXPECT_EQ(this->Keys(), (std::vector<int>{0, 1, 3, 3, 5, 5, 5, 9, 9}));
  // Ids by arrival: 5->0, 3->1, 9->2, 3->3, 1->4, 5->5, 5->6, 0->7, 9->8.
  EXPECT_EQ(Order(), (std::vector<int>{7, 4, 1, 3, 0, 5, 6, 2, 8}));
}

TEST_F(ListViewTest, AlphaSortIsStableInBothDirections) {
  List->SortType = TSortType::stNone;  // rows stay in arrival order until sorted
  const int Keys[] = {2, 1, 2, 1, 3, 2};
  for (int Key : Keys)
    Add(Key);
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  List->AlphaSort();
  EXPECT_EQ(Order(), (std::vector<int>{1, 3, 0, 2, 5, 4}));
  Direction = -1;
  List->AlphaSort();  // equal keys keep the order they had
  EXPECT_EQ(Order(), (std::vector<int>{4, 0, 2, 5, 1, 3}));
  Direction = 1;
  List->AlphaSort();
  EXPECT_EQ(Order(), (std::vector<int>{1, 3, 0, 2, 5, 4}));
}

TEST_F(ListViewTest, RowsWithoutDataTakePartInNoSort) {
  List->SortType = TSortType::stNone;
  Add(3);
  Add(0, false);
  Add(1);
  Add(0, false);
  Add(2);
  List->AlphaSort();
  EXPECT_EQ(Order(), (std::vector<int>{2, 1, 4, 3, 0}));
  // A row given data later joins the sorted rows; the others stay put relative to them.
  List->SortType = TSortType::stData;
  Cells[1].Key = 0;
  Rows[1]->SetData(&Cells[1]);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 4, 3, 0}));
}

TEST_F(ListViewTest, NothingMovesWithoutCompareOrWithoutSortByData) {
  List->OnCompare = nullptr;
  for (int Key : {3, 1, 2})
    Add(Key);
  List->AlphaSort();
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));

  List->ClearItems();
  Cells.clear();
  List->SortType = TSortType::stNone;
  List->OnCompare = [](TComponent&, TListItem& A, TListItem& B, int, int& C) {
    C = CellOf(A).Key - CellOf(B).Key;
  };
  for (int Key : {3, 1, 2})
    Add(Key);
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ListViewTest, AnInconsistentCompareStillKeepsEveryRowOnce) {
  std::mt19937 Random(7);
  List->OnCompare = [&](TComponent&, TListItem&, TListItem&, int, int& C) {
    C = static_cast<int>(Random() % 3) - 1;
  };
  List->BeginUpdate();
  for (int I = 0; I < 500; ++I)
    Add(I);
  List->EndUpdate();
  for (int I = 0; I < 50; ++I)
    Add(I);
  List->AlphaSort();
  std::vector<int> Ids = Order();
  std::sort(Ids.begin(), Ids.end());
  for (int I = 0; I < 550; ++I)
    ASSERT_EQ(Ids[I], I);
}

TEST_F(ListViewTest, ABatchCostsLogarithmicComparisonsPerRow) {
  // 2000 rows placed in one batch: a stable sort of the batch and a merge by binary search,
  // far below the 2000 * 1000 comparisons of placing rows by linear search.
  for (int I = 0; I < 2000; ++I)
    Add((I * 7919) % 2003);
  const long Single = Comparisons;
  Comparisons = 0;
  List->BeginUpdate();
  for (int I = 0; I < 2000; ++I)
    Add((I * 104729) % 2011);
  List->EndUpdate();
  EXPECT_LT(Comparisons, 2000L * 2 * 13);
  EXPECT_LT(Single, 2000L * 12);
  const std::vector<int> Sorted = Keys();
  EXPECT_TRUE(std::is_sorted(Sorted.begin(), Sorted.end()));
}

// Placing rows in a batch at EndUpdate gives the order that placing each at once gives, for any
// mix of rows with and without data, re-set data, deletes and sorts. Checked against a plain
// reference of the placement rule: a row goes right after the last row with data that does not
// compare greater, or first.
class TReferenceList {
 public:
  explicit TReferenceList(const std::deque<TCell>& Cells, const int& Direction)
      : FCells(Cells), FDirection(Direction) {}
  void Add(int Id, int Cell = -1) { FRows.push_back({Id, Cell}); }
  void SetData(int Id, int Cell) {
    auto It = Find(Id);
    TRow Row = *It;
    FRows.erase(It);
    Row.Cell = Cell;
    int After = -1;
    for (int I = 0; I < static_cast<int>(FRows.size()); ++I)
      if (FRows[I].Cell >= 0 && !Less(Row, FRows[I])) After = I;
    FRows.insert(FRows.begin() + (After + 1), Row);
  }
  void Delete(int Id) { FRows.erase(Find(Id)); }
  void Sort() {
    std::vector<TRow> Keyed;
    std::vector<size_t> Slots;
    for (size_t I = 0; I < FRows.size(); ++I)
      if (FRows[I].Cell >= 0) Keyed.push_back(FRows[I]), Slots.push_back(I);
    std::stable_sort(Keyed.begin(), Keyed.end(),
                     [&](const TRow& A, const TRow& B) { return Less(A, B); });
    for (size_t K = 0; K < Keyed.size(); ++K)
      FRows[Slots[K]] = Keyed[K];
  }
  std::vector<int> Order() const {
    std::vector<int> Ids;
    for (const TRow& Row : FRows)
      Ids.push_back(Row.Id);
    return Ids;
  }

 private:
  struct TRow {
    int Id;
    int Cell;  // index into the cells, -1: no data
  };
  std::vector<TRow>::iterator Find(int Id) {
    return std::find_if(FRows.begin(), FRows.end(), [Id](const TRow& R) { return R.Id == Id; });
  }
  bool Less(const TRow& A, const TRow& B) const {
    const int KA = FCells[A.Cell].Key, KB = FCells[B.Cell].Key;
    return FDirection * ((KA > KB) - (KA < KB)) < 0;
  }
  const std::deque<TCell>& FCells;
  const int& FDirection;
  std::vector<TRow> FRows;
};

TEST(ListViewBatch, BatchPlacementEqualsPlacingEachAtOnce) {
  THeadlessSession Session;
  for (unsigned Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Random(Seed);
    auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
    auto Form = CreateForm<TForm>();
    std::deque<TCell> Cells;
    int Direction = 1;
    TReferenceList Reference(Cells, Direction);
    // Two lists: one gets its rows in batches, the other one at a time.
    TListView* Lists[2];
    std::map<int, TListItem*> Rows[2];
    for (TListView*& L : Lists) {
      L = Form->Add<TListView>();
      L->SetBounds(0, 0, 300, 300);
      L->OnCompare = [&Direction](TComponent&, TListItem& A, TListItem& B, int, int& C) {
        const int KA = CellOf(A).Key, KB = CellOf(B).Key;
        C = Direction * ((KA > KB) - (KA < KB));
      };
    }
    auto OrderOf = [](const TListView& L) {
      std::vector<int> Ids;
      for (int I = 0; I < L.Count(); ++I)
        Ids.push_back(std::stoi(L.Item(I).Caption()));
      return Ids;
    };
    int NextId = 0;
    std::vector<int> Live, WithoutData, WithData;
    auto Forget = [](std::vector<int>& V, int Id) {
      V.erase(std::remove(V.begin(), V.end(), Id), V.end());
    };
    auto NewCell = [&](int Id) {
      Cells.push_back({Pick(8), Id});  // few keys: many ties
      return static_cast<int>(Cells.size()) - 1;
    };
    auto SetData = [&](int Id, int Cell) {
      for (int L = 0; L < 2; ++L)
        Rows[L][Id]->SetData(&Cells[Cell]);
      Reference.SetData(Id, Cell);
    };

    // Start from rows sorted once without placement, so that rows without data stand between
    // rows with data (rows arriving later leave such rows at the end).
    for (TListView* L : Lists)
      L->SortType = TSortType::stNone;
    for (int I = 0; I < 12; ++I) {
      const int Id = NextId++;
      const bool Data = Pick(3) != 0;
      const int Cell = NewCell(Id);
      for (int L = 0; L < 2; ++L) {
        TListItem& Item = Lists[L]->AddItem();
        Item.SetCaption(std::to_string(Id));
        if (Data) Item.SetData(&Cells[Cell]);
        Rows[L][Id] = &Item;
      }
      Reference.Add(Id, Data ? Cell : -1);
      Live.push_back(Id);
      (Data ? WithData : WithoutData).push_back(Id);
    }
    for (TListView* L : Lists) {
      L->SortType = TSortType::stData;
      L->AlphaSort();
    }
    Reference.Sort();
    ASSERT_EQ(OrderOf(*Lists[0]), Reference.Order());

    for (int Batch = 0; Batch < 12; ++Batch) {
      Lists[0]->BeginUpdate();
      const int Ops = 1 + Pick(40);
      for (int Op = 0; Op < Ops; ++Op) {
        const int What = Pick(100);
        if (What < 65 || Live.empty()) {  // a new row with data, as the tick adds them
          const int Id = NextId++;
          const int Cell = NewCell(Id);
          const bool Data = What % 10 != 0;  // now and then a row left without data
          for (int L = 0; L < 2; ++L) {
            TListItem& Item = Lists[L]->AddItem();
            Item.SetCaption(std::to_string(Id));
            Item.AddSubItem("sub");
            Rows[L][Id] = &Item;
          }
          Reference.Add(Id);
          Live.push_back(Id);
          if (Data) {
            SetData(Id, Cell);
            WithData.push_back(Id);
          } else {
            WithoutData.push_back(Id);
          }
        } else if (What < 72 && !WithoutData.empty()) {  // data for a row that had none
          const int Id = WithoutData[Pick(static_cast<int>(WithoutData.size()))];
          SetData(Id, NewCell(Id));
          Forget(WithoutData, Id);
          WithData.push_back(Id);
        } else if (What < 80 && !WithData.empty()) {  // new data for a row that had some
          const int Id = WithData[Pick(static_cast<int>(WithData.size()))];
          SetData(Id, NewCell(Id));
        } else if (What < 92) {  // a row deleted
          const int Id = Live[Pick(static_cast<int>(Live.size()))];
          for (int L = 0; L < 2; ++L) {
            Lists[L]->DeleteItem(Rows[L][Id]->Index());
            Rows[L].erase(Id);
          }
          Reference.Delete(Id);
          Forget(Live, Id);
          Forget(WithData, Id);
          Forget(WithoutData, Id);
        } else if (What < 96) {  // the text of a row changed: no move
          const int Id = Live[Pick(static_cast<int>(Live.size()))];
          for (int L = 0; L < 2; ++L)
            Rows[L][Id]->AddSubItem("more");
        } else {  // the whole list sorted (a header click inside a batch places the batch first)
          for (TListView* L : Lists)
            L->AlphaSort();
          Reference.Sort();
        }
      }
      Lists[0]->EndUpdate();
      ASSERT_EQ(OrderOf(*Lists[1]), Reference.Order()) << "one at a time, batch " << Batch;
      ASSERT_EQ(OrderOf(*Lists[0]), Reference.Order()) << "batched, batch " << Batch;
      if (Pick(4) == 0) {  // a header click between batches: the other direction
        Direction = -Direction;
        for (TListView* L : Lists)
          L->AlphaSort();
        Reference.Sort();
        ASSERT_EQ(OrderOf(*Lists[0]), Reference.Order()) << "sorted after batch " << Batch;
      }
    }
    for (TListView* L : Lists) {
      const THeadlessPeer* Peer = Headless::PeerOf(*L);
      ASSERT_NE(Peer, nullptr);
      EXPECT_EQ(Peer->Errors, std::vector<std::string>{});
      EXPECT_EQ(Peer->RowCount, L->Count());
      EXPECT_EQ(static_cast<int>(Peer->Rows().size()), L->Count());
    }
  }
}

TEST_F(ListViewTest, DeletingAPlacedRowInsideAnUpdatePlacesTheWaitingRowsFirst) {
  // A (1), a row without data, N (5), G (9); then, inside an update, P (6) arrives and N goes.
  // Placed at once, P went right after N, behind the row without data, and stays there.
  List->SortType = TSortType::stNone;
  Add(1);
  Add(0, false);
  Add(5);
  Add(9);
  List->SortType = TSortType::stData;
  List->BeginUpdate();
  Add(6);
  List->DeleteItem(Rows[2]->Index());
  List->EndUpdate();
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 4, 3}));
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST_F(ListViewTest, SelectedIsTheFirstSelectedRowInTheCurrentOrder) {
  for (int Key : {1, 2, 3, 4})
    Add(Key);
  EXPECT_EQ(List->Selected(), nullptr);
  Rows[3]->SetSelected(true);
  Rows[1]->SetSelected(true);
  EXPECT_EQ(List->Selected(), Rows[1]);
  EXPECT_EQ(List->SelCount(), 2);
  Direction = -1;
  List->AlphaSort();
  EXPECT_EQ(List->Selected(), Rows[3]);
  EXPECT_TRUE(Rows[1]->Selected());
}

TEST_F(ListViewTest, DeletingRowsKeepsTheOthersOrderAndSelection) {
  for (int Key : {10, 20, 30, 40, 50})
    Add(Key);
  Headless::SelectRows(*List, {1, 2, 4});
  EXPECT_EQ(List->SelCount(), 3);
  List->BeginUpdate();
  List->DeleteItem(2);  // selected
  List->DeleteItem(0);  // not selected
  List->EndUpdate();
  EXPECT_EQ(Keys(), (std::vector<int>{20, 40, 50}));
  EXPECT_EQ(List->SelCount(), 2);
  EXPECT_TRUE(List->Item(0).Selected());
  EXPECT_FALSE(List->Item(1).Selected());
  EXPECT_TRUE(List->Item(2).Selected());
  EXPECT_EQ(List->Item(2).Index(), 2);
  List->DeleteItem(7);  // out of range: ignored
  List->DeleteItem(-1);
  EXPECT_EQ(List->Count(), 3);
}

TEST_F(ListViewTest, ArrivingRowsLeaveTheSelectionAlone) {
  for (int Key : {10, 30})
    Add(Key);
  Headless::SelectRows(*List, {1});
  List->BeginUpdate();
  for (int Key : {5, 20, 40})
    Add(Key);
  List->EndUpdate();
  EXPECT_EQ(Keys(), (std::vector<int>{5, 10, 20, 30, 40}));
  EXPECT_EQ(List->SelCount(), 1);
  EXPECT_EQ(List->Selected(), &List->Item(3));
}

TEST_F(ListViewTest, SingleSelectionKeepsOneRow) {
  List->MultiSelect = false;
  for (int Key : {1, 2, 3})
    Add(Key);
  Rows[0]->SetSelected(true);
  Rows[2]->SetSelected(true);
  EXPECT_EQ(List->SelCount(), 1);
  EXPECT_TRUE(Rows[2]->Selected());
  List->NativeSelect({0, 1});
  EXPECT_EQ(List->SelCount(), 1);
  EXPECT_TRUE(Rows[0]->Selected());
}

TEST_F(ListViewTest, UserSelectionIgnoresRowsThatDoNotExist) {
  for (int Key : {1, 2, 3})
    Add(Key);
  List->NativeSelect({-1, 2, 2, 9});
  EXPECT_EQ(List->SelCount(), 1);
  EXPECT_EQ(List->Selected(), Rows[2]);
  List->ClearSelection();
  EXPECT_EQ(List->SelCount(), 0);
  EXPECT_EQ(List->Selected(), nullptr);
}

TEST_F(ListViewTest, ClicksSelectLikeAUser) {
  for (int Key : {1, 2, 3, 4, 5, 6})
    Add(Key);
  auto SelectedRows = [&] {
    std::vector<int> Out;
    for (int I = 0; I < List->Count(); ++I)
      if (List->Item(I).Selected()) Out.push_back(I);
    return Out;
  };
  struct TStep {
    int Row;
    TShiftState Shift;
    std::vector<int> Expected;
  };
  const TStep Steps[] = {
      {1, 0, {1}},
      {3, ssCtrl, {1, 3}},
      {1, ssCtrl, {3}},
      {5, ssShift, {1, 2, 3, 4, 5}},  // from the last plain or ctrl click (row 1)
      {4, 0, {4}},
      {2, ssShift, {2, 3, 4}},
      {0, ssCtrl | ssShift, {0, 1, 2, 3, 4}},
  };
  for (const TStep& Step : Steps) {
    ASSERT_TRUE(Headless::ClickRow(*List, Step.Row, Step.Shift));
    EXPECT_EQ(SelectedRows(), Step.Expected) << "click on " << Step.Row << " shift " << Step.Shift;
  }
  EXPECT_TRUE(List->Focused());
}

// ---------------------------------------------------------------------------------------------
// What the widget is told

TEST_F(ListViewTest, AnUpdateTellsThePeerOnceOfEachKindOfChange) {
  THeadlessPeer& Peer = *Headless::PeerOf(*List);
  for (int Key : {50, 10})
    Add(Key);
  Peer.Notified = {};
  List->BeginUpdate();
  for (int Key : {30, 20, 60, 0})
    Add(Key);
  Rows[0]->SetSelected(true);
  Rows[3]->SetSelected(true);
  EXPECT_EQ(Peer.RowCount, 2);  // nothing told before EndUpdate
  List->EndUpdate();
  EXPECT_EQ(Peer.Notified.Inserted, 1);
  EXPECT_EQ(Peer.Notified.Reordered, 1);
  EXPECT_EQ(Peer.Notified.Selection, 1);
  EXPECT_EQ(Peer.Notified.Changed, 0);  // the new rows were read whole
  EXPECT_EQ(Peer.RowCount, 6);
  const std::vector<std::vector<std::string>> Shown = Peer.Rows();
  ASSERT_EQ(Shown.size(), 6u);
  EXPECT_EQ(Shown[0], (std::vector<std::string>{"row5", "0"}));
  EXPECT_EQ(Shown[5], (std::vector<std::string>{"row4", "60"}));
}

TEST_F(ListViewTest, ADeleteInsideAnUpdateFirstTellsOfTheAppendedRows) {
  THeadlessPeer& Peer = *Headless::PeerOf(*List);
  for (int Key : {10, 20})
    Add(Key);
  List->BeginUpdate();
  Add(30, false);
  Add(5, false);
  List->DeleteItem(Rows[0]->Index());  // told of: the appended rows first, then the removal
  EXPECT_EQ(Peer.RowCount, List->Count());
  Add(7);
  List->DeleteItem(Rows[4]->Index());  // a row still waiting for its place
  List->EndUpdate();
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Peer.RowCount, 3);
}

TEST_F(ListViewTest, RowsOutsideAnUpdateAreToldOneByOne) {
  THeadlessPeer& Peer = *Headless::PeerOf(*List);
  Add(20);
  Add(10);  // appended at 1, moved to 0
  EXPECT_EQ(Peer.Notified.Inserted, 2);
  EXPECT_EQ(Peer.Notified.Moved, 1);
  EXPECT_EQ(Peer.Notified.Changed, 4);  // caption and sub-item of each
  Rows[0]->SetCaption("renamed");
  EXPECT_EQ(Peer.Notified.Changed, 5);
  List->DeleteItem(0);
  EXPECT_EQ(Peer.Notified.Removed, 1);
  List->ClearItems();
  EXPECT_EQ(Peer.RowCount, 0);
}

TEST_F(ListViewTest, WithoutAFormThereIsNoPeerAndNoHit) {
  auto Free = std::make_unique<TPanel>(nullptr);  // no form: no peers
  TListView* Late = Free->Add<TListView>();
  Late->AddItem().SetCaption("a");
  Late->AddItem().SetCaption("b");
  EXPECT_EQ(Late->Peer(), nullptr);
  EXPECT_EQ(Late->GetItemAt(10, 20), nullptr);
  EXPECT_EQ(Late->Item(1).Index(), 1);
}

// ---------------------------------------------------------------------------------------------
// Hit testing and events

TEST_F(ListViewTest, GetItemAtUsesTheWidgetsHitTest) {
  for (int Key : {30, 10, 20})
    Add(Key);  // shown as 10, 20, 30
  struct TCase {
    int X, Y;
    int ExpectedKey;  // -1: no row
  };
  const TCase Cases[] = {
      {5, 5, -1},     // header
      {5, 17, 10},    // first row, top edge
      {5, 33, 10},    // first row, bottom edge
      {5, 34, 20},    // second row
      {399, 60, 30},  // third row, right edge
      {400, 60, -1},  // right of the list
      {-1, 20, -1},   // left of it
      {5, 68, -1},    // below the last row
  };
  for (const TCase& Case : Cases) {
    TListItem* Item = List->GetItemAt(Case.X, Case.Y);
    if (Case.ExpectedKey < 0) {
      EXPECT_EQ(Item, nullptr) << Case.X << ", " << Case.Y;
    } else {
      ASSERT_NE(Item, nullptr) << Case.X << ", " << Case.Y;
      EXPECT_EQ(CellOf(*Item).Key, Case.ExpectedKey) << Case.X << ", " << Case.Y;
    }
  }
  const Headless::TPoint P = Headless::RowPoint(*List, 2);
  EXPECT_EQ(List->GetItemAt(P.X, P.Y), &List->Item(2));
  Direction = -1;
  List->AlphaSort();
  EXPECT_EQ(CellOf(*List->GetItemAt(P.X, P.Y)).Key, 10);
}

TEST_F(ListViewTest, TheSortArrowIsShownAsTheProgramSetsIt) {
  THeadlessPeer& Peer = *Headless::PeerOf(*List);
  EXPECT_EQ(List->SortIndicatorColumn(), -1);  // none until the program sets one
  EXPECT_EQ(Peer.SortColumn, -1);
  const struct {
    int Column;
    bool Ascending;
    int Shown;  // columns out of range show none
  } Cases[] = {{1, false, 1}, {1, true, 1}, {0, true, 0}, {2, true, -1}, {-3, false, -1}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Column);
    List->SetSortIndicator(Case.Column, Case.Ascending);
    EXPECT_EQ(List->SortIndicatorColumn(), Case.Shown);
    EXPECT_EQ(List->SortIndicatorAscending(), Case.Ascending);
    EXPECT_EQ(Peer.SortColumn, Case.Shown);
    EXPECT_EQ(Peer.SortAscending, Case.Ascending);
  }
}

TEST_F(ListViewTest, UserActionsReachTheHandlers) {
  for (int Key : {1, 2})
    Add(Key);
  std::vector<std::string> Log;
  List->OnColumnClick = [&](TComponent& Sender, TListColumn& Column) {
    EXPECT_EQ(&Sender, List);
    Log.push_back("column " + std::to_string(Column.Index) + " " + Column.Caption);
  };
  List->OnDblClick = [&](TComponent&) {
    Log.push_back("double click, selected " + List->Selected()->Caption());
  };
  List->OnKeyUp = [&](TComponent&, uint16_t& Key, TShiftState Shift) {
    Log.push_back("key " + std::to_string(Key) + " shift " + std::to_string(Shift));
  };
  List->OnMouseMove = [&](TComponent&, TShiftState Shift, int X, int Y) {
    TListItem* Under = List->GetItemAt(X, Y);
    Log.push_back("move " + std::to_string(Shift) + " " + (Under ? Under->Caption() : "none"));
  };
  Headless::ClickColumn(*List, 1);
  Headless::ClickColumn(*List, 5);  // no such column
  Headless::DoubleClickRow(*List, 1);
  Headless::PressKey(*Form, vkDelete, ssCtrl);
  const Headless::TPoint P = Headless::RowPoint(*List, 0);
  Headless::MouseMove(*List, ssLeft, P.X, P.Y);
  Headless::MouseMove(*List, 0, P.X, 200);
  EXPECT_EQ(Log, (std::vector<std::string>{"column 1 Size", "double click, selected row1",
                                           "key 46 shift 4", "move 8 row0", "move 0 none"}));
}

}  // namespace
