// A backend without a display, for tests and benchmarks: each peer keeps what a native widget
// would show, learnt only from the notifications of Backend.h, and checks that those
// notifications agree with the control (a list view told of rows it cannot have, say). The
// functions in namespace Headless drive a form as a user would: type, click, select rows, press
// keys, move the mouse, let timers fire, resize the window, drag a splitter, press Tab.
//
// Install it for a test:
//   THeadlessSession Session;   // sets the backend, restores the previous one when it ends
//   auto Form = CreateForm<TMyForm>();
//
// Geometry: design units, no scaling. A list view has a header of HeaderHeight and rows of
// RowHeight; it does not scroll, so row R lies at Y = HeaderHeight + R * RowHeight.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/Backend.h"
#include "gui/ListView.h"

// What the native widget of one control shows.
class THeadlessPeer : public TControlPeer {
 public:
  static constexpr int HeaderHeight = 17, RowHeight = 17;

  explicit THeadlessPeer(TControl& Control);
  TControl& Control() const { return FControl; }

  // Every control.
  TRect Bounds;
  std::string Caption;
  bool Visible = true, Enabled = true;
  std::string AccessibleName;
  int FocusRequests = 0;  // times the program gave it the focus

  // List box.
  TStringList Items;
  int ItemIndex = -1;
  bool AcceptsDrops = false;

  // Progress bar.
  int Position = 0, Min = 0, Max = 0;

  // List view: the column headers, the number of rows the widget knows of, and counts of the
  // notifications it got.
  std::vector<std::string> Columns;
  int RowCount = 0;
  struct TRowCounts {
    int Inserted = 0, Removed = 0, Reordered = 0, Moved = 0, Changed = 0, Selection = 0;
  } Notified;
  int AnchorRow = -1;   // the row a shift-click extends from (Headless::ClickRow)
  int SortColumn = -1;  // the header's sort arrow: its column (-1: none) and direction
  bool SortAscending = true;
  bool CellTips = false;
  // Context menus the peer showed, in order: the items it offered and where (-1, -1: from the
  // keyboard). MenuChoice is the caption of the item the user picks in the next menu (empty:
  // the menu is dismissed); it applies to one menu only.
  struct TShownMenu {
    std::vector<std::string> Captions;  // "" for a separator (never enabled)
    std::vector<bool> Enabled;
    int X = 0, Y = 0;
    bool IsEnabled(const std::string& Caption) const;  // false when there is no such item
  };
  std::vector<TShownMenu> MenusShown;
  std::string MenuChoice;

  // Form.
  bool Showing = false, CloseRequested = false;
  int MinClientWidth = 0, MinClientHeight = 0;  // the window's sizing limit

  // Notifications that did not agree with the control's state, in words. Tests expect none.
  std::vector<std::string> Errors;

  // The rows of a list view as the widget would paint them now, in display order: caption, then
  // sub-items. Read from the control on demand, as a model-based view does.
  std::vector<std::vector<std::string>> Rows() const;

  void BoundsChanged() override;
  void CaptionChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void FocusChanged() override;
  void AccessibilityChanged() override;
  void ItemsChanged() override;
  void ItemIndexChanged() override;
  void PositionChanged() override;
  void ColumnsChanged() override;
  void RowsInserted(int First, int Count) override;
  void RowsRemoved(int First, int Count) override;
  void RowsReordered() override;
  void RowMoved(int From, int To) override;
  void RowChanged(int Index) override;
  void SelectionChanged() override;
  void SortIndicatorChanged() override;
  int ItemAt(int X, int Y) const override;
  int PopupMenu(const TPopupMenu& Menu, int X, int Y) override;
  void Show() override;
  void Close() override;
  void ConstraintsChanged() override;

 private:
  void Error(const std::string& What);
  void CheckRowCount(const char* After);  // the rows told of are the rows the list has
  int ControlRowCount() const;            // rows of the list view (0 for other controls)
  TControl& FControl;
};

class THeadlessTimerPeer : public TTimerPeer {
 public:
  explicit THeadlessTimerPeer(TTimer& Timer);
  TTimer& Timer;
  bool Enabled;
  int Interval;
  void Changed() override;
};

class THeadlessBackend : public TBackend {
 public:
  std::unique_ptr<TControlPeer> CreateFormPeer(TForm& Form) override;
  std::unique_ptr<TControlPeer> CreatePanelPeer(TPanel& Panel) override;
  std::unique_ptr<TControlPeer> CreateSplitterPeer(TSplitter& Splitter) override;
  std::unique_ptr<TControlPeer> CreateLabelPeer(TLabel& Label) override;
  std::unique_ptr<TControlPeer> CreateButtonPeer(TButton& Button) override;
  std::unique_ptr<TControlPeer> CreateMemoPeer(TMemo& Memo) override;
  std::unique_ptr<TControlPeer> CreateListBoxPeer(TListBox& ListBox) override;
  std::unique_ptr<TControlPeer> CreateProgressBarPeer(TProgressBar& Bar) override;
  std::unique_ptr<TControlPeer> CreateListViewPeer(TListView& List) override;
  std::unique_ptr<TTimerPeer> CreateTimerPeer(TTimer& Timer) override;
  // Text measurement: Measure when set, else the shared estimate.
  std::function<int(const TFont& Font, const std::string& Text)> Measure;
  int TextWidth(const TFont& Font, const std::string& Text) const override;
};

// Installs a headless backend for its lifetime and puts back the one that was current.
class THeadlessSession {
 public:
  THeadlessSession();
  ~THeadlessSession();
  THeadlessSession(const THeadlessSession&) = delete;
  THeadlessSession& operator=(const THeadlessSession&) = delete;
  THeadlessBackend Backend;

 private:
  TBackend* FPrevious;
};

namespace Headless {

struct TPoint {
  int X = 0, Y = 0;
};

// The control's headless peer, or null (no peer yet, or another backend made it).
THeadlessPeer* PeerOf(const TControl& Control);
THeadlessTimerPeer* PeerOf(const TTimer& Timer);

// Replaces the memo's whole text, as select-all and typing would, and focuses it.
bool TypeText(TMemo& Memo, const std::string& Text);
// Focuses the button and raises OnClick. False (and nothing happens) when it cannot be reached.
bool Click(TButton& Button);
// Selects the entry at Index of a list box (-1: none), as a click would.
bool SelectItem(TListBox& List, int Index);

// List view. Rows are indices in the current display order.
bool SelectRows(TListView& List, const std::vector<int>& Rows);  // exactly these rows
// A click on a row: alone it selects only that row; with ssCtrl it toggles the row; with ssShift
// it selects the range from the last clicked row (added to the selection with ssCtrl too).
bool ClickRow(TListView& List, int Row, TShiftState Shift = 0);
bool DoubleClickRow(TListView& List, int Row);  // a click on the row, then a double click
bool ClickColumn(TListView& List, int Column);
// A right click on a row (selecting it alone first unless it is selected), then the pick of the
// item with the caption Choice in the context menu (empty: dismissed). True when a command was
// chosen; the menu's items are in the peer's MenusShown.
bool RightClickRow(TListView& List, int Row, const std::string& Choice);
// The caption the user picks in the next context menu of the list (see THeadlessPeer).
void ChooseInNextMenu(TListView& List, const std::string& Choice);
// The middle of a row's first cell, in the list's client coordinates.
TPoint RowPoint(const TListView& List, int Row);
void MouseMove(TControl& Control, TShiftState Shift, int X, int Y);

// Presses and releases a key in the form's focused control (the form itself when none has the
// focus), as a native peer reports it: the key going down (NativeKeyDown: the form's preview,
// then the control), then, unless that consumed it, Tab (Shift+Tab backwards) moves the focus;
// then the release in the focused control (its KeyUp event). True when the key going down was
// consumed.
bool PressKey(TForm& Form, uint16_t Key, TShiftState Shift = 0);
void PressTab(TForm& Form, bool Forward = true);

// Timers of the form that are enabled now, and one tick of each (in creation order; a timer that
// an earlier one disabled does not fire). Returns how many fired.
std::vector<TTimer*> EnabledTimers(const TForm& Form);
int FireTimers(TForm& Form);

// Files dropped on a list box from another program (its peer accepts them only with
// AcceptFiles). False when it would refuse the drop.
bool DropFiles(TListBox& List, const TStringList& Paths);
bool DropFiles(TMemo& Memo, const TStringList& Paths);

// The user resizes the window to this client size, drags a splitter, closes the window. The
// window is not sized below the form's minimum, as a native one is not.
void Resize(TForm& Form, int ClientWidth, int ClientHeight);
void DragSplitter(TSplitter& Splitter, int Delta);
void CloseWindow(TForm& Form);

}  // namespace Headless
