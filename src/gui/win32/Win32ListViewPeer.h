// The Win32 peer of the shared list view. Internal to the backend, like Win32Peers.h.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "gui/ListView.h"
#include "gui/win32/Win32Peers.h"

// The owner-data ListView. It holds no rows: it knows their number (LVM_SETITEMCOUNT) and asks
// for the cells it paints (LVN_GETDISPINFOW). It keeps selection, focus and the Shift-click
// anchor by index, so after every change of order the peer puts them back from the shared
// layer's rows; the focused and anchor rows are followed by identity. Painting is held around
// every bulk change: selection changes with painting on are very slow at 100,000 rows. The
// selection is put back once per turn of the message loop (a posted message, handled before
// the next input), however many changes the program made meanwhile.
class TWinListViewPeer : public TWinPeer {
 public:
  TWinListViewPeer(TWin32Backend& Backend, TListView& List);
  LRESULT Notify(NMHDR& Header) override;
  LRESULT Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) override;
  void DpiChanged() override;

  void ColumnsChanged() override;
  void RowsInserted(int First, int Count) override;
  void RowsRemoved(int First, int Count) override;
  void RowsReordered() override;
  void RowMoved(int From, int To) override;
  void RowChanged(int Index) override;
  void SelectionChanged() override;
  void SortIndicatorChanged() override;  // HDF_SORTUP / HDF_SORTDOWN on the header
  int ItemAt(int X, int Y) const override;
  int PopupMenu(const TPopupMenu& Menu, int X, int Y) override;  // TrackPopupMenu

  TListView& List() const { return static_cast<TListView&>(FControl); }

 private:
  void SetItemCount();
  void ScheduleApply();  // ApplySelection once the current handler is done
  void ApplyIfPending();
  void ApplySelection();  // the shared layer's selection, focus and anchor onto the control
  void ReadSelection();   // the control's selection into the shared layer
  void ReadAnchors();     // which rows are focused and the Shift-click anchor
  void TrackedRowsRemoved(int First, int Count);
  void RetrackIndices();  // indices of the focused and anchor rows after a change of order
  bool OnHeader(POINT ClientPoint) const;  // the point lies on the header band
  std::vector<int> FColumnPixels;
  bool FApplyPending = false;
  std::u16string FCell;
  // The focused row and the Shift-click anchor, by identity and by their last known index.
  TListItem* FFocusItem = nullptr;
  int FFocusIndex = -1;
  TListItem* FMarkItem = nullptr;
  int FMarkIndex = -1;
};
