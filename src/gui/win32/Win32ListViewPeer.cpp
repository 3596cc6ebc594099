// The owner-data ListView peer: rows read on demand, and the selection, focus and Shift-click
// anchor that the control keeps by index put back from the shared layer's rows.
#include <windows.h>

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "gui/win32/Win32ListViewPeer.h"
#include "platform/Text.h"
#include "platform/winScoped.h"

namespace {

// Posted to a list view to put the shared layer's selection on it once the current handler is
// done: the posted message comes before the next input, and many changes cost one re-apply.
constexpr UINT ApplySelectionMessage = WM_APP + 1;

// Holds a window's painting for a scope, then repaints it once.
class THoldPainting {
 public:
  explicit THoldPainting(HWND Handle) : FHandle(Handle) {
    SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
  }
  ~THoldPainting() {
    SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(FHandle, nullptr, FALSE);
  }
  THoldPainting(const THoldPainting&) = delete;
  THoldPainting& operator=(const THoldPainting&) = delete;

 private:
  HWND FHandle;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// List view

TWinListViewPeer::TWinListViewPeer(TWin32Backend& Backend, TListView& List)
    : TWinPeer(Backend, List) {
  DWORD Style = WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS;
  if (!List.MultiSelect) Style |= LVS_SINGLESEL;
  Make(WC_LISTVIEWW, Style, WS_EX_CLIENTEDGE);
  if (!FHandle) return;
  if (List.RowSelect)
    SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // The control unfolds a cut-off label in a tooltip of its own.
  if (List.CellTips)
    SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_LABELTIP, LVS_EX_LABELTIP);
  ColumnsChanged();
}

void TWinListViewPeer::ColumnsChanged() {
  THoldPainting Hold(FHandle);
  while (SendMessageW(FHandle, LVM_DELETECOLUMN, 0, 0)) {
  }
  FColumnPixels.clear();
  for (int I = 0; I < List().ColumnCount(); ++I) {
    const TListColumn& Column = List().Column(I);
    WideString Caption = NarrowToWide(Column.Caption);
    LVCOLUMNW Col{};
    Col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    Col.fmt = LVCFMT_LEFT;
    Col.cx = FBackend.Scale(Column.Width);
    Col.pszText = WinBuffer(Caption);
    Col.iSubItem = I;
    SendMessageW(FHandle, LVM_INSERTCOLUMNW, static_cast<WPARAM>(I),
                 reinterpret_cast<LPARAM>(&Col));
  }
  SetItemCount();
  ApplySelection();
  SortIndicatorChanged();
}

void TWinListViewPeer::SortIndicatorChanged() {
  auto Header = reinterpret_cast<HWND>(SendMessageW(FHandle, LVM_GETHEADER, 0, 0));
  if (!Header) return;
  const int Sorted = List().SortIndicatorColumn();
  const int Arrow = List().SortIndicatorAscending() ? HDF_SORTUP : HDF_SORTDOWN;
  const int Columns = static_cast<int>(SendMessageW(Header, HDM_GETITEMCOUNT, 0, 0));
  for (int I = 0; I < Columns; ++I) {
    HDITEMW Item{};
    Item.mask = HDI_FORMAT;
    if (!SendMessageW(Header, HDM_GETITEMW, static_cast<WPARAM>(I),
                      reinterpret_cast<LPARAM>(&Item)))
      continue;
    const int Wanted = (Item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN)) | (I == Sorted ? Arrow : 0);
    if (Wanted == Item.fmt) continue;
    Item.fmt = Wanted;
    SendMessageW(Header, HDM_SETITEMW, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Item));
  }
}

void TWinListViewPeer::DpiChanged() {
  TWinPeer::DpiChanged();
  for (int I = 0; I < List().ColumnCount(); ++I)
    SendMessageW(FHandle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(I),
                 FBackend.Scale(List().Column(I).Width));
}

void TWinListViewPeer::SetItemCount() {
  SendMessageW(FHandle, LVM_SETITEMCOUNT, static_cast<WPARAM>(List().Count()),
               LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void TWinListViewPeer::RetrackIndices() {
  FFocusIndex = FFocusItem ? FFocusItem->Index() : -1;
  FMarkIndex = FMarkItem ? FMarkItem->Index() : -1;
}

void TWinListViewPeer::TrackedRowsRemoved(int First, int Count) {
  auto Adjust = [&](TListItem*& Item, int& Index) {
    if (!Item) return;
    if (Index >= First && Index < First + Count)
      Item = nullptr, Index = -1;
    else if (Index >= First + Count)
      Index -= Count;
  };
  Adjust(FFocusItem, FFocusIndex);
  Adjust(FMarkItem, FMarkIndex);
}

void TWinListViewPeer::ApplySelection() {
  const TListView& L = List();
  const int Rows = L.Count();
  FSyncing = true;
  LVITEMW State{};
  State.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Clearing an empty selection costs a walk of every row: skip it when nothing can be there.
  if (L.SelCount() > 0 || SendMessageW(FHandle, LVM_GETSELECTEDCOUNT, 0, 0) > 0 ||
      SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) >= 0) {
    State.state = 0;
    SendMessageW(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&State));
  }
  if (L.SelCount() > 0) {
    State.stateMask = LVIS_SELECTED;
    State.state = LVIS_SELECTED;
    for (int I = 0; I < Rows; ++I)
      if (L.Item(I).Selected())
        SendMessageW(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(I),
                     reinterpret_cast<LPARAM>(&State));
  }
  if (FFocusIndex >= 0 && FFocusIndex < Rows) {
    State.stateMask = LVIS_FOCUSED;
    State.state = LVIS_FOCUSED;
    SendMessageW(FHandle, LVM_SETITEMSTATE, static_cast<WPARAM>(FFocusIndex),
                 reinterpret_cast<LPARAM>(&State));
  }
  SendMessageW(FHandle, LVM_SETSELECTIONMARK, 0, FMarkIndex < Rows ? FMarkIndex : -1);
  FSyncing = false;
}

void TWinListViewPeer::ReadSelection() {
  // The user acted on what the control showed; a re-apply still waiting would undo it.
  FApplyPending = false;
  std::vector<int> Rows;
  const int Count = List().Count();
  int I = -1;
  while ((I = static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(I),
                                            LVNI_SELECTED))) >= 0 &&
         I < Count)
    Rows.push_back(I);
  List().NativeSelect(Rows);
  ReadAnchors();
}

void TWinListViewPeer::ScheduleApply() {
  if (FApplyPending) return;
  FApplyPending = true;
  PostMessageW(FHandle, ApplySelectionMessage, 0, 0);
}

void TWinListViewPeer::ApplyIfPending() {
  if (!FApplyPending) return;
  FApplyPending = false;
  // Nothing selected, focused or anchored on either side (rows streaming in before the user
  // touched the list): nothing to put back, and no repaint.
  if (List().SelCount() == 0 && FFocusIndex < 0 && FMarkIndex < 0 &&
      SendMessageW(FHandle, LVM_GETSELECTEDCOUNT, 0, 0) == 0 &&
      SendMessageW(FHandle, LVM_GETSELECTIONMARK, 0, 0) < 0)
    return;
  THoldPainting Hold(FHandle);
  ApplySelection();
}

void TWinListViewPeer::RowsInserted(int, int) {
  // Rows are only ever appended: the rows shown keep their indices and states.
  THoldPainting Hold(FHandle);
  SetItemCount();
}

void TWinListViewPeer::RowsRemoved(int First, int Count) {
  TrackedRowsRemoved(First, Count);
  {
    THoldPainting Hold(FHandle);
    SetItemCount();
  }
  ScheduleApply();
}

void TWinListViewPeer::RowsReordered() {
  RetrackIndices();
  InvalidateRect(FHandle, nullptr, FALSE);
  ScheduleApply();
}

void TWinListViewPeer::RowMoved(int, int) {
  RowsReordered();
}

void TWinListViewPeer::RowChanged(int Index) {
  SendMessageW(FHandle, LVM_REDRAWITEMS, static_cast<WPARAM>(Index), Index);
}

void TWinListViewPeer::SelectionChanged() {
  ScheduleApply();
}

bool TWinListViewPeer::OnHeader(POINT ClientPoint) const {
  HWND Header = reinterpret_cast<HWND>(SendMessageW(FHandle, LVM_GETHEADER, 0, 0));
  RECT R;
  return Header && IsWindowVisible(Header) && GetWindowRect(Header, &R) &&
         ClientPoint.y < R.bottom - R.top;
}

int TWinListViewPeer::PopupMenu(const TPopupMenu& Menu, int X, int Y) {
  HMENU Native = CreatePopupMenu();
  if (!Native) return -1;
  for (int I = 0; I < Menu.Count(); ++I) {
    const TMenuItem& Item = Menu.Item(I);
    if (Item.Caption.empty()) {
      AppendMenuW(Native, MF_SEPARATOR, 0, nullptr);
    } else {
      // Command ids start at 1: TrackPopupMenu answers 0 for no choice.
      AppendMenuW(Native, MF_STRING | (Item.Enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(I) + 1,
                  WinText(NarrowToWide(Item.Caption)));
    }
  }
  POINT At{FBackend.Scale(X), FBackend.Scale(Y)};
  if (X < 0 || Y < 0) {
    // From the keyboard: below the focused row's label, or at the top left of the rows.
    At = POINT{0, 0};
    const int Focus = static_cast<int>(
        SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    RECT Row{};
    Row.left = LVIR_LABEL;
    RECT Client{};
    GetClientRect(FHandle, &Client);
    if (Focus >= 0 &&
        SendMessageW(FHandle, LVM_GETITEMRECT, static_cast<WPARAM>(Focus),
                     reinterpret_cast<LPARAM>(&Row)) &&
        Row.bottom > 0 && Row.top < Client.bottom)
      At = POINT{Row.left + (Row.bottom - Row.top), Row.bottom};
  }
  ClientToScreen(FHandle, &At);
  // The menu's owner must be a window of this thread; the form's window is.
  const int Chosen = TrackPopupMenu(Native, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, At.x,
                                    At.y, 0, GetAncestor(FHandle, GA_ROOT), nullptr);
  DestroyMenu(Native);
  return Chosen - 1;
}

int TWinListViewPeer::ItemAt(int X, int Y) const {
  POINT At{FBackend.Scale(X), FBackend.Scale(Y)};
  // The hit test answers row 0 on the header band: the header is not a row.
  if (OnHeader(At)) return -1;
  LVHITTESTINFO Hit{};
  Hit.pt = At;
  const int Row = static_cast<int>(
      SendMessageW(FHandle, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&Hit)));
  if (Row < 0 || !(Hit.flags & LVHT_ONITEM) || Row >= List().Count()) return -1;
  return Row;
}

LRESULT TWinListViewPeer::Notify(NMHDR& Header) {
  switch (Header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& Item = reinterpret_cast<NMLVDISPINFOW&>(Header).item;
      if (!(Item.mask & LVIF_TEXT) || !Item.pszText || Item.cchTextMax <= 0) break;
      Item.pszText[0] = L'\0';
      if (Item.iItem < 0 || Item.iItem >= List().Count()) break;
      const TListItem& Row = List().Item(Item.iItem);
      const std::string* Text = nullptr;
      if (Item.iSubItem == 0)
        Text = &Row.Caption();
      else if (static_cast<std::size_t>(Item.iSubItem) <= Row.SubItems().size())
        Text = &Row.SubItems()[static_cast<std::size_t>(Item.iSubItem) - 1];
      if (!Text) break;
      NarrowToWide(*Text, FCell);
      const std::size_t N = std::min(FCell.size(), static_cast<std::size_t>(Item.cchTextMax - 1));
      std::copy_n(FCell.data(), N, reinterpret_cast<char16_t*>(Item.pszText));
      Item.pszText[N] = L'\0';
      break;
    }
    case LVN_ITEMCHANGED: {
      const auto& Change = reinterpret_cast<NMLISTVIEW&>(Header);
      if (!FSyncing && (Change.uChanged & LVIF_STATE) &&
          ((Change.uNewState ^ Change.uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)))
        ReadSelection();
      break;
    }
    case LVN_ODSTATECHANGED:
      if (!FSyncing) ReadSelection();
      break;
    case LVN_COLUMNCLICK:
      List().NativeColumnClick(reinterpret_cast<NMLISTVIEW&>(Header).iSubItem);
      break;
    case NM_DBLCLK:
      List().NativeDblClick();
      break;
    case LVN_BEGINDRAG: {
      // Only one left-button move reaches the control before it reports a drag: the drag
      // starts here, at the point where the button went down.
      const POINT At = reinterpret_cast<NMLISTVIEW&>(Header).ptAction;
      List().NativeMouseMove(Win32ShiftState() | ssLeft, FBackend.Unscale(At.x),
                             FBackend.Unscale(At.y));
      break;
    }
    default:
      break;
  }
  return 0;
}

void TWinListViewPeer::ReadAnchors() {
  const int Count = List().Count();
  const int Focus = static_cast<int>(
      SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  const int Mark = static_cast<int>(SendMessageW(FHandle, LVM_GETSELECTIONMARK, 0, 0));
  FFocusItem = Focus >= 0 && Focus < Count ? &List().Item(Focus) : nullptr;
  FFocusIndex = FFocusItem ? Focus : -1;
  FMarkItem = Mark >= 0 && Mark < Count ? &List().Item(Mark) : nullptr;
  FMarkIndex = FMarkItem ? Mark : -1;
}

LRESULT TWinListViewPeer::Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) {
  if (Msg == ApplySelectionMessage) {
    ApplyIfPending();
    Handled = true;
    return 0;
  }
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
      if (Msg == WM_KEYDOWN && W == VK_TAB) break;
      if (Msg == WM_KEYDOWN && KeyDown(W)) {
        Handled = true;
        return 0;
      }
      // The control moves the focused row and the Shift-click anchor after it has reported the
      // selection: they are read once it has handled the click or the key.
      {
        const LRESULT Result = DefSubclassProc(FHandle, Msg, W, L);
        ReadAnchors();
        Handled = true;
        return Result;
      }
    case WM_SYSKEYDOWN:
      // F10 is a system key: Shift+F10 asks for the context menu.
      if (W == VK_F10 && KeyDown(W)) {
        Handled = true;
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      // The Menu key and Shift+F10 (no point: -1) reached the shared layer as keys already.
      Handled = true;
      if (L == -1) return 0;
      POINT At{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
      ScreenToClient(FHandle, &At);
      if (!OnHeader(At)) List().NativeContextMenu(FBackend.Unscale(At.x), FBackend.Unscale(At.y));
      return 0;
    }
    case WM_KEYUP:
      // Holding a key down repeats WM_KEYDOWN only: the release comes once.
      List().NativeKeyUp(static_cast<uint16_t>(W), Win32ShiftState());
      break;
    case WM_MOUSEMOVE:
      // Moves with the left button held are the control's (a drag starts with LVN_BEGINDRAG).
      if (!(W & MK_LBUTTON))
        List().NativeMouseMove(Win32ShiftState(), FBackend.Unscale(GET_X_LPARAM(L)),
                               FBackend.Unscale(GET_Y_LPARAM(L)));
      break;
    default:
      break;
  }
  return TWinPeer::Message(Msg, W, L, Handled);
}
