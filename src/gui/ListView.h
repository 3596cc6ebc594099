// The report-style list view of the GUI class library (see Controls.h for the controls' common
// contract): columns, rows that keep their identity while sorting moves them, whole-row
// multi-selection, sorting through OnCompare, and the context menu that the list shows.
//
// Threads: the main thread only.
#pragma once

#include <string>
#include <vector>

#include "gui/Controls.h"

class TListView;
class TListItem;
class TListColumn;

// Compare: negative puts Item1 first, positive Item2, zero leaves them to the sort.
using TLVCompareEvent = std::function<void(TComponent& Sender, TListItem& Item1, TListItem& Item2,
                                           int Data, int& Compare)>;
using TLVColumnClickEvent = std::function<void(TComponent& Sender, TListColumn& Column)>;

class TListColumn {
 public:
  std::string Caption;
  int Width = 50;
  int Index = 0;
};

// One row of a report-style list view. Owned by its list view; the reference stays valid until
// the row is deleted, whatever sorting does.
class TListItem {
 public:
  explicit TListItem(TListView* Owner) : FOwner(Owner) {}
  TListView* Owner() const { return FOwner; }
  // Current position in the list. O(1), except the first call after the order changed (a
  // placement, sort or delete), which renumbers every row.
  int Index() const;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const TStringList& SubItems() const { return FSubItems; }
  void AddSubItem(const std::string& Value);

  // The row's data: a reference the row does not own. Setting it on a list sorted by data moves
  // the row to its sorted place (before its data is set a row takes part in no sort).
  void* Data() const { return FData; }
  void SetData(void* Value);
  bool HasData() const { return FHasData; }  // SetData was called (even with null)

  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);

 private:
  friend class TListView;
  TListView* FOwner;
  std::string FCaption;
  TStringList FSubItems;
  void* FData = nullptr;
  bool FSelected = false;
  bool FHasData = false;
  bool FPending = false;  // data set inside an update, not placed yet
  // The row's position, valid while FIndexGeneration equals the list's generation (which any
  // reordering or delete advances, so that indices are renumbered only when asked for).
  mutable int FIndex = 0;
  mutable unsigned FIndexGeneration = 0;
  size_t FSlot = 0;  // its place in the list's store
};

enum class TSortType { stNone, stData };

// One command of a pop-up menu, or a separator line (an empty caption).
struct TMenuItem {
  std::string Name;  // for tests and diagnostics
  std::string Caption;
  bool Enabled = true;
  TNotifyEvent OnClick;  // raised with the menu as the sender, once the menu has closed
};

// A context menu that a control shows (TListView::PopupMenu). The backend shows it natively at
// a place in the control and answers which command the user chose; the shared layer then raises
// that command's OnClick. Not owned by the control.
class TPopupMenu : public TComponent {
 public:
  // The item stays at its address for the menu's life.
  TMenuItem& AddItem(const std::string& ItemName, const std::string& Caption, TNotifyEvent OnClick);
  void AddSeparator();
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem& Item(int Index) { return *FItems.at(Index); }
  const TMenuItem& Item(int Index) const { return *FItems.at(Index); }
  // Raised before the menu shows, so that the owner can enable the commands that apply now.
  TNotifyEvent OnPopup;
  // Raises the OnClick of the item at Index when it is an enabled command; false otherwise.
  bool Choose(int Index);

 private:
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

// Report-style list view: columns; rows with caption, sub-items and data; multi-selection of
// whole rows; sorting through OnCompare.
//
// Sorting (SortType stData). Rows whose data has been set are kept in the order OnCompare gives;
// rows without data take part in no sort. Setting a row's data places it right after the last
// row with data that does not compare greater (upper bound: rows with equal keys keep their
// order of arrival), or first when every row with data compares greater. Without OnCompare all
// rows compare equal and nothing moves. OnCompare must be a consistent order and must not
// change the list; an inconsistent one gives some order, never undefined behaviour.
//
// Updates. Between BeginUpdate and EndUpdate, rows whose data is set stay where they are and are
// placed together at the outermost EndUpdate: a stable sort of the batch and one merge, the same
// order that placing each in turn gives, in O(k log n) comparisons for k rows instead of O(n)
// moves each. Setting the data of a row that was already placed, deleting such a row, or
// AlphaSort, places the waiting rows first. Peers hear of rows appended during an update in one
// RowsInserted, of the placement in one RowsReordered and of selection changes in one
// SelectionChanged, at EndUpdate.
class TListView : public TControl {
 public:
  explicit TListView(TWinControl* Parent);
  ~TListView() override;
  bool CanFocus() const override { return Visible() && Enabled(); }

  // Read when the peer is made. Captions are never edited in place: the list is read-only.
  bool MultiSelect = true;
  bool RowSelect = true;  // the whole row is highlighted, not only the first cell
  TSortType SortType = TSortType::stData;
  // A cell whose text is cut off shows the whole text in a tooltip under the pointer.
  bool CellTips = false;

  // The sort arrow in the column headers: the column it stands on (-1: none) and its
  // direction. Only shown: the rows are ordered by OnCompare, whatever the arrow says, so the
  // program sets both together. A column out of range is taken as none.
  void SetSortIndicator(int Column, bool Ascending);
  int SortIndicatorColumn() const { return FSortIndicatorColumn; }
  bool SortIndicatorAscending() const { return FSortIndicatorAscending; }

  TListColumn& AddColumn(const std::string& Caption, int Width);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  TListColumn& Column(int Index) { return *FColumns.at(Index); }
  const TListColumn& Column(int Index) const { return *FColumns.at(Index); }

  int Count() const { return static_cast<int>(FItems.size()); }
  TListItem& Item(int Index) { return *FItems.at(Index); }
  const TListItem& Item(int Index) const { return *FItems.at(Index); }
  int Index(const TListItem& Item) const;  // the row's position (Item.Index())
  // Appends a row with no data at the end.
  TListItem& AddItem();
  // Removes the row at Index (selection of the others kept). Does not touch the row's data.
  // An index out of range is ignored.
  void DeleteItem(int Index);
  void ClearItems();
  // Within an update, rows whose data is set are placed in one batch at EndUpdate; the order is
  // the same as placing each at once. Nests.
  void BeginUpdate();
  void EndUpdate();

  int SelCount() const;
  TListItem* Selected() const;  // the first selected row in the current order, or null
  void ClearSelection();

  // Sorts every row with data by OnCompare (stable); rows without data keep their positions.
  void AlphaSort();
  // The row at a point of the client area (the backend's hit test), or null.
  TListItem* GetItemAt(int X, int Y) const;
  // Selects every row (also Ctrl+A in the list).
  void SelectAll();

  // Shown on a right click, the Menu key or Shift+F10 (null: no menu). A right click on a row
  // that is not selected selects it alone first, as the native widgets do.
  TPopupMenu* PopupMenu = nullptr;

  TLVCompareEvent OnCompare;
  TLVColumnClickEvent OnColumnClick;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;  // the key went down or repeats; set Key to 0 to keep it from the widget
  TKeyEvent OnKeyUp;
  TMouseMoveEvent OnMouseMove;

  // Backend entry points: what the user did.
  void NativeColumnClick(int Index);
  void NativeDblClick();
  void NativeSelect(const std::vector<int>& Rows);  // the new set of selected rows
  void NativeKeyUp(uint16_t Key, TShiftState Shift) override;
  void NativeMouseMove(TShiftState Shift, int X, int Y) override;
  // The user asked for the context menu: with the mouse at X, Y of the client area (the row
  // there already selected as the widget does it), or with the keyboard (X and Y -1: the peer
  // places the menu at the focused row). Shows PopupMenu through the peer and raises the
  // chosen command. False when there is no menu to show.
  bool NativeContextMenu(int X, int Y);

 protected:
  void CreatePeer() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& Backend) override;

 private:
  friend class TListItem;
  int Compare(TListItem& A, TListItem& B);
  bool Less(TListItem& A, TListItem& B) { return Compare(A, B) < 0; }
  void PlaceItem(TListItem& Item);  // moves one row with data to its sorted place
  void FlushPending();
  void DataSet(TListItem& Item, void* Value);
  void OrderChanged() { ++FGeneration; }  // every row's index must be renumbered
  void RemoveFromStore(TListItem* Item);
  void SetItemSelected(TListItem& Item, bool Value);
  void ItemTextChanged(TListItem& Item);
  // Tells the peer of rows appended and not yet announced (coalesced within an update).
  void AnnounceRows();
  void SelectionChangedByProgram();

  std::vector<std::unique_ptr<TListColumn>> FColumns;
  // The rows in display order. Plain pointers, so that placing a row moves pointers with
  // memmove; FStore owns the rows, in no particular order.
  std::vector<TListItem*> FItems;
  std::vector<std::unique_ptr<TListItem>> FStore;
  std::vector<TListItem*> FPending;    // rows whose data was set during an update, in that order
  std::vector<TListItem*> FSpareRows;  // storage for the next placement's new order
  int FUpdateCount = 0;
  int FSelCount = 0;
  int FAnnounced = 0;  // rows the peer has been told of: always a prefix of FItems
  bool FSelectionDirty = false;
  unsigned FGeneration = 1;
  int FLooseCount = 0;  // rows without data
  int FSortIndicatorColumn = -1;
  bool FSortIndicatorAscending = true;
};
