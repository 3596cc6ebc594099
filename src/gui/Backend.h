// The seam between the shared widget layer (Controls.h) and a backend that shows it.
//
// A backend makes one peer per control when the form creates its handles, places the native
// widget at the control's bounds (scaled from 96 dpi to the screen), mirrors the control's state
// when the shared layer says it changed, and reports what the user did through the control's
// Native* entry points. Layout, row order, selection, sorting and focus order are decided by the
// shared layer; a peer never decides them.
//
// Peers are owned by their control and die before it; the children's peers die before their
// container's. A new peer reads the control's whole state when it is made; afterwards each
// notification below comes after the change it reports. Main thread only.
//
// What every backend honours:
// - Units. Everything at this seam is in design units, pixels at 96 dpi: bounds, font heights,
//   column widths, ItemHeight, and the coordinates a peer reports (mouse positions, ItemAt, a
//   splitter's drag). A backend scales to its screen (Win32: by the window's dpi / 96; Qt 6
//   works in device-independent pixels already) and scales what it reports back.
// - Read once, when the peer is made: a form's Font and Color, TListView::MultiSelect, RowSelect,
//   SortType (the layer sorts; a peer never does) and CellTips, TListBox::ItemHeight and
//   AcceptFiles, TProgressBar::Smooth, TSplitter::MinSize (the layer applies it). Changing them
//   later does not reach a peer that exists.
// - A form's Bounds() are its outer rectangle on the screen (frame and title bar included); its
//   ClientWidth and ClientHeight are the client area that the children are laid out in. A
//   backend places the window by its client size (the frame is the platform's, not the design
//   frame TForm::FrameWidth/FrameHeight) and at Bounds' Left and Top, and reports a resize by
//   the user with TForm::NativeResize (client size) and a close with TForm::NativeClosed.
// - Splitters: a peer reports only the mouse (TSplitter::NativeDragStart/Move/End) and shows
//   the resize cursor that TSplitter::Vertical gives; the layer moves the bar.
// - Keyboard order is TForm::TabOrderList; a peer reports focus it took with NativeFocus.
// - Keys: a peer reports every key going down (auto-repeats too) in its control with
//   TControl::NativeKeyDown before its widget handles it, and drops the key when that answers
//   true (the form or the control acted on it: Enter on a button, Escape during a search). Key
//   releases go to NativeKeyUp where a control has a use for them (the list view).
// - A form's minimum client size (MinClientWidth, MinClientHeight) is enforced natively: the
//   user cannot size the window below it.
// - Context menus: a list view's peer reports a right click with TListView::NativeContextMenu
//   (the Menu key and Shift+F10 reach the layer as keys; a peer leaves the keyboard's context
//   menu event alone) and shows the menu with PopupMenu.
// - Drops on a list box with AcceptFiles: a peer offers copy or link (never move, which would
//   let the source delete what it dropped), and reports the local paths, exactly as the file
//   system names them, with TListBox::NativeDropFiles. A memo with AcceptFiles does the same
//   for drops that carry files (TMemo::NativeDropFiles); dragged text it inserts as before.
// - The clipboard is reached through gui/Clipboard.h, not through a peer.
#pragma once

#include <memory>
#include <string>

#include "gui/ListView.h"

class TControlPeer {
 public:
  virtual ~TControlPeer() = default;

  // Every control.
  virtual void BoundsChanged() {}   // Bounds() (and for a form, its client size) changed
  virtual void CaptionChanged() {}  // Caption() changed (label, button, form, memo text)
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  virtual void FocusChanged() {}          // the control became the form's active control
  virtual void AccessibilityChanged() {}  // AccessibleName() changed

  // TListBox.
  virtual void ItemsChanged() {}      // items added, deleted or cleared
  virtual void ItemIndexChanged() {}  // selection changed by the program

  // TProgressBar.
  virtual void PositionChanged() {}

  // TListView. Rows are read from the control (Count, Item) when shown: a backend with a model
  // reads them on demand, so a hundred thousand rows cost nothing until seen. After each of
  // RowsInserted, RowsRemoved, RowsReordered, RowMoved and SelectionChanged the control's
  // Count() is the number of rows the peer has been told of; rows appended inside an update are
  // told of in one RowsInserted (at EndUpdate, or before another of these notifications), and a
  // RowChanged comes only for rows already told of.
  virtual void ColumnsChanged() {}
  virtual void RowsInserted(int First, int Count) { (void)First, (void)Count; }
  virtual void RowsRemoved(int First, int Count) { (void)First, (void)Count; }
  virtual void RowsReordered() {}  // same rows, new order (a sort or a batch placement)
  // One row moved from index From to index To (a placement outside an update); the rows in
  // between shifted by one. By default a reorder.
  virtual void RowMoved(int From, int To) { (void)From, (void)To, RowsReordered(); }
  virtual void RowChanged(int Index) { (void)Index; }  // caption or sub-items of one row
  virtual void SelectionChanged() {}                   // selected states changed by the program
  virtual void SortIndicatorChanged() {}  // SortIndicatorColumn() or SortIndicatorAscending()
  // The row index at a point of the list's client area (design units), or -1.
  virtual int ItemAt(int X, int Y) const {
    (void)X, (void)Y;
    return -1;
  }
  // Shows Menu natively at X, Y of the control's client area (design units; -1, -1: at the
  // focused row, or the top left when there is none) and waits until the user chose or
  // dismissed it. Returns the index of the chosen item, or -1. Items disabled or separators
  // cannot be chosen. The menu and the control outlive the call.
  virtual int PopupMenu(const TPopupMenu& Menu, int X, int Y) {
    (void)Menu, (void)X, (void)Y;
    return -1;
  }

  // TForm.
  virtual void Show() {}
  virtual void Close() {}
  virtual void ConstraintsChanged() {}  // MinClientWidth() or MinClientHeight()
};

class TTimerPeer {
 public:
  virtual ~TTimerPeer() = default;
  virtual void Changed() {}  // Enabled() or Interval() changed
};

// One factory per control class; TControl::MakePeer picks the one for its class.
class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual std::unique_ptr<TControlPeer> CreateFormPeer(TForm& Form) = 0;
  virtual std::unique_ptr<TControlPeer> CreatePanelPeer(TPanel& Panel) = 0;
  virtual std::unique_ptr<TControlPeer> CreateSplitterPeer(TSplitter& Splitter) = 0;
  virtual std::unique_ptr<TControlPeer> CreateLabelPeer(TLabel& Label) = 0;
  virtual std::unique_ptr<TControlPeer> CreateButtonPeer(TButton& Button) = 0;
  virtual std::unique_ptr<TControlPeer> CreateMemoPeer(TMemo& Memo) = 0;
  virtual std::unique_ptr<TControlPeer> CreateListBoxPeer(TListBox& ListBox) = 0;
  virtual std::unique_ptr<TControlPeer> CreateProgressBarPeer(TProgressBar& Bar) = 0;
  virtual std::unique_ptr<TControlPeer> CreateListViewPeer(TListView& List) = 0;
  virtual std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) = 0;
  // The width of a line of text in design units in the given font, or -1 to leave it to the
  // shared estimate. May be called before any peer exists (labels measure while a form loads).
  virtual int TextWidth(const TFont& Font, const std::string& Text) const {
    (void)Font, (void)Text;
    return -1;
  }
};

// Where a window of Window's size goes so that all of it lies inside Area (a screen's work area):
// Window's own place where it fits, else moved left and up just as far as needed; a window larger
// than Area keeps its title bar and left edge on it (Area's top left corner).
TRect KeepOnScreen(const TRect& Window, const TRect& Area);

// The backend every form uses from now on. Set once at start-up (the program's entry, or a
// test's main) before the first form is created; not owned.
void SetBackend(TBackend* Backend);
TBackend* CurrentBackend();
