// The report-style list view: rows in display order, selection, sorting through OnCompare, and
// batch placement of rows whose data is set inside an update.
//
// Order invariant (SortType stData): the rows with data, read in display order, are sorted by
// OnCompare. A placement keeps it: the row goes right after the last row with data that does
// not compare greater than it, or to index 0 when there is none. A row without data therefore
// always stays just before the same row with data (the first one after it), whatever is placed,
// which is what lets a batch of placements be done as one merge with the same result.
#include <algorithm>

#include "gui/Backend.h"
#include "gui/ListView.h"

namespace {

// A stable merge sort that stays in bounds whatever the comparison answers: OnCompare is the
// program's code, and std::stable_sort may read out of range when the order is inconsistent.
template <class TLess>
void StableSort(std::vector<TListItem*>& Rows, TLess Less) {
  const size_t N = Rows.size();
  if (N < 2) return;
  constexpr size_t Run = 16;
  for (size_t Start = 0; Start < N; Start += Run) {
    const size_t End = std::min(N, Start + Run);
    for (size_t I = Start + 1; I < End; ++I) {
      TListItem* Row = Rows[I];
      size_t J = I;
      for (; J > Start && Less(*Row, *Rows[J - 1]); --J)
        Rows[J] = Rows[J - 1];
      Rows[J] = Row;
    }
  }
  std::vector<TListItem*> Merged(N);
  for (size_t Width = Run; Width < N; Width *= 2) {
    for (size_t Lo = 0; Lo < N; Lo += 2 * Width) {
      const size_t Mid = std::min(N, Lo + Width), Hi = std::min(N, Lo + 2 * Width);
      size_t I = Lo, J = Mid, K = Lo;
      // Runs already in order (common: rows arriving in order) cost one comparison.
      if (Mid < Hi && Less(*Rows[Mid], *Rows[Mid - 1]))
        while (I < Mid && J < Hi)
          Merged[K++] = Less(*Rows[J], *Rows[I]) ? Rows[J++] : Rows[I++];
      while (I < Mid)
        Merged[K++] = Rows[I++];
      while (J < Hi)
        Merged[K++] = Rows[J++];
    }
    Rows.swap(Merged);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TListItem

int TListItem::Index() const {
  return FOwner ? FOwner->Index(*this) : -1;
}

void TListItem::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  if (FOwner) FOwner->ItemTextChanged(*this);
}

void TListItem::AddSubItem(const std::string& Value) {
  // Room for a sub-item per column but the first at once: a list of a million rows holds no
  // spare slots, and a row is not moved three times as its sub-items arrive.
  if (FSubItems.empty() && FOwner && FOwner->ColumnCount() > 2)
    FSubItems.reserve(static_cast<std::size_t>(FOwner->ColumnCount() - 1));
  FSubItems.push_back(Value);
  if (FOwner) FOwner->ItemTextChanged(*this);
}

void TListItem::SetData(void* Value) {
  if (FOwner) {
    FOwner->DataSet(*this, Value);
    return;
  }
  FData = Value;
  FHasData = true;
}

void TListItem::SetSelected(bool Value) {
  if (FOwner)
    FOwner->SetItemSelected(*this, Value);
  else
    FSelected = Value;
}

// ---------------------------------------------------------------------------------------------
// TListView

TListView::TListView(TWinControl* Parent) : TControl(Parent) {}

// The peer goes before the rows it may still read.
TListView::~TListView() {
  FPeer.reset();
}

std::unique_ptr<TControlPeer> TListView::MakePeer(TBackend& Backend) {
  return Backend.CreateListViewPeer(*this);
}

void TListView::CreatePeer() {
  TControl::CreatePeer();
  FAnnounced = Count();  // a new peer reads every row
}

TListColumn& TListView::AddColumn(const std::string& Caption, int Width) {
  auto Column = std::make_unique<TListColumn>();
  Column->Caption = Caption;
  Column->Width = Width;
  Column->Index = ColumnCount();
  FColumns.push_back(std::move(Column));
  if (FPeer) FPeer->ColumnsChanged();
  return *FColumns.back();
}

int TListView::Index(const TListItem& Item) const {
  if (Item.FIndexGeneration != FGeneration) {
    for (int I = 0; I < Count(); ++I) {
      FItems[I]->FIndex = I;
      FItems[I]->FIndexGeneration = FGeneration;
    }
  }
  return Item.FIndex;
}

TListItem& TListView::AddItem() {
  FStore.push_back(std::make_unique<TListItem>(this));
  TListItem* Item = FStore.back().get();
  Item->FSlot = FStore.size() - 1;
  Item->FIndex = Count();
  Item->FIndexGeneration = FGeneration;  // an appended row knows its index at once
  FItems.push_back(Item);
  ++FLooseCount;
  if (FUpdateCount == 0) AnnounceRows();
  return *Item;
}

void TListView::RemoveFromStore(TListItem* Item) {
  const size_t Slot = Item->FSlot;
  if (Slot + 1 != FStore.size()) {
    FStore[Slot].swap(FStore.back());
    FStore[Slot]->FSlot = Slot;
  }
  FStore.pop_back();  // frees Item
}

void TListView::DeleteItem(int Index) {
  if (Index < 0 || Index >= Count()) return;
  TListItem* Item = FItems[Index];
  // Waiting rows may have been placed next to a placed row that goes now: place them first, so
  // that the rows without data end where placing each row at once would have left them.
  if (!FPending.empty() && Item->FHasData && !Item->FPending) {
    AnnounceRows();
    FlushPending();
    Index = Item->Index();
  }
  // The peer hears of rows appended in this update first, so that after the removal it knows
  // exactly the rows the list has.
  if (Index < FAnnounced) AnnounceRows();
  if (Item->FSelected) --FSelCount;
  if (!Item->FHasData) --FLooseCount;
  if (Item->FPending) FPending.erase(std::find(FPending.begin(), FPending.end(), Item));
  FItems.erase(FItems.begin() + Index);
  RemoveFromStore(Item);
  if (Index < Count()) OrderChanged();
  if (Index < FAnnounced) {
    --FAnnounced;
    if (FPeer) FPeer->RowsRemoved(Index, 1);
  }
}

void TListView::ClearItems() {
  if (FItems.empty()) return;
  const int Announced = FAnnounced;
  FPending.clear();
  FItems.clear();
  FSpareRows = {};
  FStore.clear();
  FSelCount = 0;
  FLooseCount = 0;
  FAnnounced = 0;
  OrderChanged();
  if (Announced > 0 && FPeer) FPeer->RowsRemoved(0, Announced);
}

void TListView::BeginUpdate() {
  ++FUpdateCount;
}

void TListView::EndUpdate() {
  if (FUpdateCount == 0 || --FUpdateCount > 0) return;
  AnnounceRows();
  FlushPending();
  if (FSelectionDirty) {
    FSelectionDirty = false;
    if (FPeer) FPeer->SelectionChanged();
  }
}

int TListView::SelCount() const {
  return FSelCount;
}

TListItem* TListView::Selected() const {
  if (FSelCount == 0) return nullptr;
  for (TListItem* Item : FItems)
    if (Item->FSelected) return Item;
  return nullptr;
}

void TListView::ClearSelection() {
  if (FSelCount == 0) return;
  for (TListItem* Item : FItems)
    Item->FSelected = false;
  FSelCount = 0;
  SelectionChangedByProgram();
}

void TListView::SetItemSelected(TListItem& Item, bool Value) {
  if (Item.FSelected == Value) return;
  if (Value && !MultiSelect && FSelCount > 0) {
    for (TListItem* Other : FItems)
      Other->FSelected = false;
    FSelCount = 0;
  }
  Item.FSelected = Value;
  FSelCount += Value ? 1 : -1;
  SelectionChangedByProgram();
}

void TListView::SelectionChangedByProgram() {
  if (FUpdateCount > 0) {
    FSelectionDirty = true;
    return;
  }
  if (FPeer) FPeer->SelectionChanged();
}

void TListView::ItemTextChanged(TListItem& Item) {
  if (!FPeer) return;
  // A row the peer has not been told of yet is read whole when it is.
  const int Index = Item.Index();
  if (Index < FAnnounced) FPeer->RowChanged(Index);
}

void TListView::AnnounceRows() {
  if (FAnnounced >= Count()) return;
  const int First = FAnnounced;
  FAnnounced = Count();
  if (FPeer) FPeer->RowsInserted(First, Count() - First);
}

int TListView::Compare(TListItem& A, TListItem& B) {
  int Result = 0;
  if (OnCompare) OnCompare(*this, A, B, 0, Result);
  return Result;
}

void TListView::DataSet(TListItem& Item, void* Value) {
  const bool Sorted = SortType == TSortType::stData;
  const bool WasPlaced = Item.FHasData && !Item.FPending;
  // A row placed before moves at once. The rows waiting in the batch were set before it: they
  // go in first, while it still has the data they would have been compared with.
  if (Sorted && WasPlaced) {
    AnnounceRows();
    FlushPending();
  }
  Item.FData = Value;
  if (!Item.FHasData) {
    Item.FHasData = true;
    --FLooseCount;
  }
  if (!Sorted) return;
  if (FUpdateCount > 0 && !WasPlaced) {
    // Its turn in the batch is that of its latest SetData.
    if (Item.FPending) FPending.erase(std::find(FPending.begin(), FPending.end(), &Item));
    Item.FPending = true;
    FPending.push_back(&Item);
    return;
  }
  PlaceItem(Item);
}

void TListView::PlaceItem(TListItem& Item) {
  const int From = Item.Index();
  auto IsKey = [&](int I) {
    const TListItem* Row = FItems[I];
    return Row != &Item && Row->FHasData;
  };
  // Binary search for the first other row with data that compares greater than Item. Rows
  // without data are stepped over (there are rarely any but Item itself). The search ends just
  // after the last row with data that is not greater, or at 0 when there is none.
  int Lo = 0, Hi = Count();
  while (Lo < Hi) {
    const int Mid = Lo + (Hi - Lo) / 2;
    int M = Mid;
    while (M < Hi && !IsKey(M))
      ++M;
    if (M == Hi)
      Hi = Mid;
    else if (Less(Item, *FItems[M]))
      Hi = M;
    else
      Lo = M + 1;
  }
  // Lo counts Item itself when Item stood before it.
  const int To = Lo > From ? Lo - 1 : Lo;
  if (To == From) return;
  auto Base = FItems.begin();
  if (To < From)
    std::rotate(Base + To, Base + From, Base + From + 1);
  else
    std::rotate(Base + From, Base + From + 1, Base + To + 1);
  OrderChanged();
  Item.FIndex = To;
  Item.FIndexGeneration = FGeneration;
  if (FPeer) FPeer->RowMoved(From, To);
}

void TListView::FlushPending() {
  if (FPending.empty()) return;
  std::vector<TListItem*> Batch;
  Batch.swap(FPending);
  if (SortType != TSortType::stData) {
    for (TListItem* Row : Batch)
      Row->FPending = false;
    return;
  }
  StableSort(Batch, [this](TListItem& A, TListItem& B) { return Less(A, B); });

  // The rows that stay: those with data (sorted) and those without, each of the latter kept
  // just before the row with data that follows it (LooseBefore[k]: how many come before
  // Keyed[k]). When every row has data and the batch is the tail of the list (rows appended in
  // this update, the usual case), the rows that stay are simply the head: no row is visited.
  const size_t N = FItems.size(), B = Batch.size();
  bool Tail = FLooseCount == 0;
  for (size_t I = N - B; Tail && I < N; ++I)
    Tail = FItems[I]->FPending;
  std::vector<TListItem*> Keyed, Loose, OldTail;
  std::vector<size_t> LooseBefore;
  if (Tail) {
    OldTail.assign(FItems.end() - static_cast<std::ptrdiff_t>(B), FItems.end());
    FItems.resize(N - B);
    Keyed.swap(FItems);
  } else {
    Keyed.reserve(N);
    LooseBefore.reserve(N);
    for (TListItem* Row : FItems) {
      if (Row->FPending) continue;
      if (Row->FHasData) {
        LooseBefore.push_back(Loose.size());
        Keyed.push_back(Row);
      } else {
        Loose.push_back(Row);
      }
    }
  }

  // Merge: each batch row goes right after the rows with data that do not compare greater
  // (existing rows first on ties). The batch is sorted, so the place of each is searched from
  // where the previous one went: galloping (steps of 1, 2, 4...) to bracket it, then binary
  // search within the bracket, O(log gap) comparisons on rows close to each other.
  std::vector<TListItem*> Out;
  Out.swap(FSpareRows);
  Out.clear();
  Out.reserve(N);
  size_t K = 0, X = 0;
  auto EmitKeyedUpTo = [&](size_t End) {
    if (Tail) {
      Out.insert(Out.end(), Keyed.begin() + K, Keyed.begin() + End);
      K = End;
      return;
    }
    for (; K < End; ++K) {
      for (; X < LooseBefore[K]; ++X)
        Out.push_back(Loose[X]);
      Out.push_back(Keyed[K]);
    }
  };
  for (TListItem* Row : Batch) {
    size_t Lo = K, Hi = Keyed.size();
    for (size_t Step = 1; Lo < Hi; Step *= 2) {
      const size_t Probe = std::min(Hi, Lo + Step) - 1;
      if (Less(*Row, *Keyed[Probe])) {
        Hi = Probe;
        break;
      }
      Lo = Probe + 1;
    }
    while (Lo < Hi) {
      const size_t Mid = Lo + (Hi - Lo) / 2;
      if (Less(*Row, *Keyed[Mid]))
        Hi = Mid;
      else
        Lo = Mid + 1;
    }
    EmitKeyedUpTo(Lo);
    Out.push_back(Row);
  }
  EmitKeyedUpTo(Keyed.size());
  for (; X < Loose.size(); ++X)
    Out.push_back(Loose[X]);

  for (TListItem* Row : Batch)
    Row->FPending = false;
  // The order before: FItems, or in the tail case the head (now in Keyed) and the old tail.
  const bool Moved =
      Tail ? !std::equal(Keyed.begin(), Keyed.end(), Out.begin()) ||
                 !std::equal(OldTail.begin(), OldTail.end(), Out.begin() + Keyed.size())
           : Out != FItems;
  FItems.swap(Out);
  // The order before keeps its storage for the next placement's.
  FSpareRows.swap(Tail ? Keyed : Out);
  FSpareRows.clear();
  OrderChanged();
  if (Moved && FPeer) FPeer->RowsReordered();
}

void TListView::AlphaSort() {
  AnnounceRows();
  FlushPending();
  std::vector<TListItem*> Keyed;
  std::vector<int> Slots;  // the positions of the rows with data; the others stay put
  for (int I = 0; I < Count(); ++I) {
    if (!FItems[I]->FHasData) continue;
    Keyed.push_back(FItems[I]);
    Slots.push_back(I);
  }
  StableSort(Keyed, [this](TListItem& A, TListItem& B) { return Less(A, B); });
  bool Moved = false;
  for (size_t K = 0; K < Keyed.size(); ++K) {
    Moved = Moved || FItems[Slots[K]] != Keyed[K];
    FItems[Slots[K]] = Keyed[K];
  }
  if (!Moved) return;
  OrderChanged();
  if (FPeer) FPeer->RowsReordered();
}

TListItem* TListView::GetItemAt(int X, int Y) const {
  if (!FPeer) return nullptr;
  const int Index = FPeer->ItemAt(X, Y);
  return Index >= 0 && Index < Count() ? FItems[Index] : nullptr;
}

void TListView::NativeColumnClick(int Index) {
  if (Index < 0 || Index >= ColumnCount()) return;
  if (OnColumnClick) OnColumnClick(*this, *FColumns[Index]);
}

void TListView::NativeDblClick() {
  if (OnDblClick) OnDblClick(*this);
}

void TListView::NativeSelect(const std::vector<int>& Rows) {
  for (auto& Item : FItems)
    Item->FSelected = false;
  FSelCount = 0;
  for (const int Row : Rows) {
    if (Row < 0 || Row >= Count() || FItems[Row]->FSelected) continue;
    FItems[Row]->FSelected = true;
    ++FSelCount;
    if (!MultiSelect) break;
  }
}

void TListView::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(*this, Key, Shift);
  const TShiftState Mods = Shift & (ssShift | ssCtrl | ssAlt);
  if (Key == 'A' && Mods == ssCtrl && MultiSelect) {
    Key = 0;
    SelectAll();
  } else if ((Key == vkApps && Mods == 0) || (Key == vkF10 && Mods == ssShift)) {
    if (NativeContextMenu(-1, -1)) Key = 0;
  }
}

void TListView::SelectAll() {
  if (FSelCount == Count() || (!MultiSelect && Count() > 1)) return;
  for (TListItem* Item : FItems)
    Item->FSelected = true;
  FSelCount = Count();
  SelectionChangedByProgram();
}

bool TListView::NativeContextMenu(int X, int Y) {
  if (!PopupMenu) return false;
  // The menu is the owner's for the call: its OnPopup or a command may change the list.
  TPopupMenu& Menu = *PopupMenu;
  if (Menu.OnPopup) Menu.OnPopup(Menu);
  const int Chosen = FPeer ? FPeer->PopupMenu(Menu, X, Y) : -1;
  if (Chosen >= 0) Menu.Choose(Chosen);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TPopupMenu

TMenuItem& TPopupMenu::AddItem(const std::string& ItemName, const std::string& Caption,
                               TNotifyEvent OnClick) {
  auto Item = std::make_unique<TMenuItem>();
  Item->Name = ItemName;
  Item->Caption = Caption;
  Item->OnClick = std::move(OnClick);
  FItems.push_back(std::move(Item));
  return *FItems.back();
}

void TPopupMenu::AddSeparator() {
  FItems.push_back(std::make_unique<TMenuItem>());
}

bool TPopupMenu::Choose(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  TMenuItem& Chosen = Item(Index);
  if (Chosen.Caption.empty() || !Chosen.Enabled) return false;
  if (Chosen.OnClick) Chosen.OnClick(*this);
  return true;
}

void TListView::SetSortIndicator(int Column, bool Ascending) {
  if (Column < 0 || Column >= ColumnCount()) Column = -1;
  if (Column == FSortIndicatorColumn && Ascending == FSortIndicatorAscending) return;
  FSortIndicatorColumn = Column;
  FSortIndicatorAscending = Ascending;
  if (FPeer) FPeer->SortIndicatorChanged();
}

void TListView::NativeKeyUp(uint16_t Key, TShiftState Shift) {
  if (!OnKeyUp) return;
  uint16_t K = Key;
  OnKeyUp(*this, K, Shift);
}

void TListView::NativeMouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(*this, Shift, X, Y);
}
