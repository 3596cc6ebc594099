/*
 * A headless backend that stands in for a native one. Its peers copy each control's state into
 * plain fields and count every notification they receive. They check the row counts the list view
 * announces against the list's real count and log any mismatch in Errors, without throwing. The
 * backend makes one such peer for every control kind, and a session installs the backend for its
 * lifetime. The Headless functions play the user: they drive controls through the same Native
 * entry points a real backend calls, then read back what the peers recorded.
 */
#include "gui/headless/HeadlessBackend.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// THeadlessPeer

THeadlessPeer::THeadlessPeer(TControl& Control) : FControl(Control) {
  // Each mirrored property is pulled once, so a peer made after the control was configured starts
  // from its current state; every Changed method quietly ignores controls of other kinds.
  BoundsChanged();
  CaptionChanged();
  VisibleChanged();
  EnabledChanged();
  AccessibilityChanged();
  ItemsChanged();
  ItemIndexChanged();
  PositionChanged();
  ColumnsChanged();
  SortIndicatorChanged();
  ConstraintsChanged();
  // RowCount is the list's count when the peer is made; after that only RowsInserted and
  // RowsRemoved move it, so CheckRowCount catches changes the list did not announce.
  RowCount = ControlRowCount();
  if (const auto* List = dynamic_cast<const TListView*>(&FControl)) CellTips = List->CellTips;
  if (const auto* Box = dynamic_cast<const TListBox*>(&FControl)) AcceptsDrops = Box->AcceptFiles;
  if (const auto* Memo = dynamic_cast<const TMemo*>(&FControl)) AcceptsDrops = Memo->AcceptFiles;
}

// The first item with that caption decides; a caption the menu does not hold counts as disabled.
bool THeadlessPeer::TShownMenu::IsEnabled(const std::string& Caption) const {
  for (std::size_t I = 0; I < Captions.size(); ++I)
    if (Captions[I] == Caption) return Enabled[I];
  return false;
}

// Records the menu as shown at X, Y and answers with the index of the first enabled item whose
// caption equals MenuChoice, or -1. MenuChoice is cleared either way, so one choice answers one
// menu only.
int THeadlessPeer::PopupMenu(const TPopupMenu& Menu, int X, int Y) {
  TShownMenu Shown;
  Shown.X = X;
  Shown.Y = Y;
  int Chosen = -1;
  for (int I = 0; I < Menu.Count(); ++I) {
    const TMenuItem& Item = Menu.Item(I);
    Shown.Captions.push_back(Item.Caption);
    // Separators are recorded as disabled whatever their Enabled flag says.
    Shown.Enabled.push_back(Item.Enabled && !Item.Caption.empty());
    // A disabled item or a separator cannot be picked.
    if (Chosen < 0 && !MenuChoice.empty() && Item.Caption == MenuChoice && Item.Enabled) Chosen = I;
  }
  MenusShown.push_back(std::move(Shown));
  MenuChoice.clear();
  return Chosen;
}

// The control's Name prefixes each message so a test can tell which peer complained.
void THeadlessPeer::Error(const std::string& What) {
  Errors.push_back(FControl.Name + ": " + What);
}

// Controls other than list views count as zero rows, so their RowCount checks always agree.
int THeadlessPeer::ControlRowCount() const {
  const auto* List = dynamic_cast<const TListView*>(&FControl);
  return List ? List->Count() : 0;
}

// Only the first RowCount rows are returned, the ones the peer was told of, so rows appended but
// not yet announced stay unseen. Each row is its caption followed by its sub-items.
std::vector<std::vector<std::string>> THeadlessPeer::Rows() const {
  std::vector<std::vector<std::string>> Out;
  auto* List = dynamic_cast<TListView*>(&FControl);
  if (!List) return Out;
  for (int I = 0; I < RowCount && I < List->Count(); ++I) {
    TListItem& Item = List->Item(I);
    std::vector<std::string> Cells{Item.Caption()};
    Cells.insert(Cells.end(), Item.SubItems().begin(), Item.SubItems().end());
    Out.push_back(std::move(Cells));
  }
  return Out;
}

void THeadlessPeer::BoundsChanged() {
  Bounds = FControl.Bounds();
}

void THeadlessPeer::CaptionChanged() {
  Caption = FControl.Caption();
}

void THeadlessPeer::VisibleChanged() {
  Visible = FControl.Visible();
}

void THeadlessPeer::EnabledChanged() {
  Enabled = FControl.Enabled();
}

void THeadlessPeer::FocusChanged() {
  ++FocusRequests;
}

void THeadlessPeer::AccessibilityChanged() {
  AccessibleName = FControl.AccessibleName();
}

void THeadlessPeer::ItemsChanged() {
  if (const auto* List = dynamic_cast<const TListBox*>(&FControl)) Items = List->Items();
}

void THeadlessPeer::ItemIndexChanged() {
  const auto* List = dynamic_cast<const TListBox*>(&FControl);
  if (!List) return;
  ItemIndex = List->ItemIndex();
  // An index at or past the shown items is logged, and -1 passes. For example, with three items
  // shown, ItemIndex 3 is an error.
  if (ItemIndex >= static_cast<int>(Items.size()))
    Error("item index " + std::to_string(ItemIndex) + " beyond the items shown");
}

void THeadlessPeer::PositionChanged() {
  if (const auto* Bar = dynamic_cast<const TProgressBar*>(&FControl)) {
    Position = Bar->Position();
    Min = Bar->Min();
    Max = Bar->Max();
  }
}

void THeadlessPeer::ColumnsChanged() {
  auto* List = dynamic_cast<TListView*>(&FControl);
  if (!List) return;
  Columns.clear();
  for (int I = 0; I < List->ColumnCount(); ++I)
    Columns.push_back(List->Column(I).Caption);
}

// First may equal RowCount, which is an append. For example, RowCount 5 with First 5 and Count 2
// gives 7. A non-positive count is logged and then adds nothing.
void THeadlessPeer::RowsInserted(int First, int Count) {
  ++Notified.Inserted;
  if (First < 0 || First > RowCount || Count <= 0)
    Error("rows inserted at " + std::to_string(First) + " (+" + std::to_string(Count) + ") into " +
          std::to_string(RowCount));
  RowCount += std::max(Count, 0);
  CheckRowCount("rows inserted");
}

void THeadlessPeer::CheckRowCount(const char* After) {
  if (RowCount != ControlRowCount())
    Error(std::string(After) + ": told of " + std::to_string(RowCount) + " rows, the list has " +
          std::to_string(ControlRowCount()));
}

// For example, RowCount 5 with First 3 and Count 2 leaves 3. A bad count is logged, and the result
// never goes below zero.
void THeadlessPeer::RowsRemoved(int First, int Count) {
  ++Notified.Removed;
  if (First < 0 || Count <= 0 || First + Count > RowCount)
    Error("rows removed at " + std::to_string(First) + " (" + std::to_string(Count) + ") of " +
          std::to_string(RowCount));
  RowCount = std::max(0, RowCount - std::max(Count, 0));
  CheckRowCount("rows removed");
}

// A reorder keeps the count, but the check still catches an insert or delete that was never
// announced.
void THeadlessPeer::RowsReordered() {
  ++Notified.Reordered;
  CheckRowCount("rows reordered");
}

// A move to the same place is logged as an error, as is an index outside the announced rows.
void THeadlessPeer::RowMoved(int From, int To) {
  ++Notified.Moved;
  if (From < 0 || From >= RowCount || To < 0 || To >= RowCount || From == To)
    Error("row moved from " + std::to_string(From) + " to " + std::to_string(To) + " of " +
          std::to_string(RowCount));
  CheckRowCount("row moved");
}

// Only checks the bounds; a changed row leaves the count alone.
void THeadlessPeer::RowChanged(int Index) {
  ++Notified.Changed;
  if (Index < 0 || Index >= RowCount)
    Error("row " + std::to_string(Index) + " changed of " + std::to_string(RowCount));
}

void THeadlessPeer::SelectionChanged() {
  ++Notified.Selection;
  CheckRowCount("selection changed");
}

void THeadlessPeer::SortIndicatorChanged() {
  if (const auto* List = dynamic_cast<const TListView*>(&FControl)) {
    SortColumn = List->SortIndicatorColumn();
    SortAscending = List->SortIndicatorAscending();
  }
}

void THeadlessPeer::ConstraintsChanged() {
  if (const auto* Form = dynamic_cast<const TForm*>(&FControl)) {
    MinClientWidth = Form->MinClientWidth();
    MinClientHeight = Form->MinClientHeight();
  }
}

// Rows stack below a header of HeaderHeight pixels, RowHeight pixels each, with no scrolling. For
// example, Y = HeaderHeight + 2 * RowHeight + 1 hits row 2. Points outside the control, on the
// header or below the last announced row give -1.
int THeadlessPeer::ItemAt(int X, int Y) const {
  if (X < 0 || X >= FControl.Width() || Y < HeaderHeight || Y >= FControl.Height()) return -1;
  const int Row = (Y - HeaderHeight) / RowHeight;
  return Row < RowCount ? Row : -1;
}

void THeadlessPeer::Show() {
  Showing = true;
}

// CloseRequested stays set even after a later Show.
void THeadlessPeer::Close() {
  Showing = false;
  CloseRequested = true;
}

// ---------------------------------------------------------------------------------------------
// Timers, backend, session

THeadlessTimerPeer::THeadlessTimerPeer(TTimer& T)
    : Timer(T), Enabled(T.Enabled()), Interval(T.Interval()) {}

// The timer peer never times anything: it only mirrors the timer's settings, and FireTimers does
// the firing.
void THeadlessTimerPeer::Changed() {
  Enabled = Timer.Enabled();
  Interval = Timer.Interval();
}

// Every control kind gets the same peer type, which picks out what applies through dynamic_cast.
std::unique_ptr<TControlPeer> THeadlessBackend::CreateFormPeer(TForm& Form) {
  return std::make_unique<THeadlessPeer>(Form);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreatePanelPeer(TPanel& Panel) {
  return std::make_unique<THeadlessPeer>(Panel);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateSplitterPeer(TSplitter& Splitter) {
  return std::make_unique<THeadlessPeer>(Splitter);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateLabelPeer(TLabel& Label) {
  return std::make_unique<THeadlessPeer>(Label);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateButtonPeer(TButton& Button) {
  return std::make_unique<THeadlessPeer>(Button);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateMemoPeer(TMemo& Memo) {
  return std::make_unique<THeadlessPeer>(Memo);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateListBoxPeer(TListBox& ListBox) {
  return std::make_unique<THeadlessPeer>(ListBox);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateProgressBarPeer(TProgressBar& Bar) {
  return std::make_unique<THeadlessPeer>(Bar);
}
std::unique_ptr<TControlPeer> THeadlessBackend::CreateListViewPeer(TListView& List) {
  return std::make_unique<THeadlessPeer>(List);
}

std::unique_ptr<TTimerPeer> THeadlessBackend::CreateTimerPeer(TTimer& Timer) {
  return std::make_unique<THeadlessTimerPeer>(Timer);
}

// Returns -1 when no Measure function is installed.
int THeadlessBackend::TextWidth(const TFont& Font, const std::string& Text) const {
  return Measure ? Measure(Font, Text) : -1;
}

// Sessions restore the backend they replaced, so nested sessions must end in reverse order.
THeadlessSession::THeadlessSession() : FPrevious(CurrentBackend()) {
  SetBackend(&Backend);
}

THeadlessSession::~THeadlessSession() {
  SetBackend(FPrevious);
}

// ---------------------------------------------------------------------------------------------
// The user

namespace Headless {

// Null when the control has no peer or its peer belongs to another backend.
THeadlessPeer* PeerOf(const TControl& Control) {
  return dynamic_cast<THeadlessPeer*>(Control.Peer());
}

THeadlessTimerPeer* PeerOf(const TTimer& Timer) {
  return dynamic_cast<THeadlessTimerPeer*>(Timer.Peer());
}

// An unreachable memo is refused. The peer's text changes before the control hears of it, as a
// native edit's widget text does.
bool TypeText(TMemo& Memo, const std::string& Text) {
  if (!Memo.Reachable()) return false;
  Memo.NativeFocus();
  if (THeadlessPeer* Peer = PeerOf(Memo)) Peer->Caption = Text;
  Memo.NativeTextChanged(Text);
  return true;
}

bool Click(TButton& Button) {
  if (!Button.Reachable()) return false;
  Button.NativeFocus();
  Button.Click();
  return true;
}

// The peer takes ItemIndex back from the control, so an index the control rejected leaves both
// agreeing.
bool SelectItem(TListBox& List, int Index) {
  if (!List.Reachable()) return false;
  List.NativeFocus();
  List.NativeSelect(Index);
  if (THeadlessPeer* Peer = PeerOf(List)) Peer->ItemIndex = List.ItemIndex();
  return true;
}

bool SelectRows(TListView& List, const std::vector<int>& Rows) {
  if (!List.Reachable()) return false;
  List.NativeFocus();
  List.NativeSelect(Rows);
  return true;
}

// Builds the new selection as native lists treat modifiers. A plain click selects the row alone,
// and Ctrl toggles it within the current selection. Shift selects the range from the anchor, added
// to the current selection when Ctrl is held too. For example, with anchor 2, Shift+click on 5
// gives rows 2 to 5. Without MultiSelect the modifiers only change the anchor handling.
bool ClickRow(TListView& List, int Row, TShiftState Shift) {
  if (!List.Reachable() || Row < 0 || Row >= List.Count()) return false;
  THeadlessPeer* Peer = PeerOf(List);
  std::vector<int> Selection;
  if (Shift & ssCtrl)
    for (int I = 0; I < List.Count(); ++I)
      if (List.Item(I).Selected()) Selection.push_back(I);
  // A stale anchor, such as one left past the end after deletes, falls back to the clicked row.
  const int Anchor =
      Peer && Peer->AnchorRow >= 0 && Peer->AnchorRow < List.Count() ? Peer->AnchorRow : Row;
  if ((Shift & ssShift) && List.MultiSelect) {
    for (int I = std::min(Anchor, Row); I <= std::max(Anchor, Row); ++I)
      Selection.push_back(I);
  } else if ((Shift & ssCtrl) && List.MultiSelect) {
    const auto It = std::find(Selection.begin(), Selection.end(), Row);
    if (It != Selection.end())
      Selection.erase(It);
    else
      Selection.push_back(Row);
  } else {
    Selection = {Row};
  }
  // Only clicks without Shift move the anchor, so successive Shift clicks all extend from the same
  // row.
  if (Peer && !(Shift & ssShift)) Peer->AnchorRow = Row;
  List.NativeFocus();
  List.NativeSelect(Selection);
  return true;
}

// The first click selects the row alone before the double-click event, as a native double click's
// first press does.
bool DoubleClickRow(TListView& List, int Row) {
  if (!ClickRow(List, Row)) return false;
  List.NativeDblClick();
  return true;
}

// Clicking a header does not focus the list.
bool ClickColumn(TListView& List, int Column) {
  if (!List.Reachable() || Column < 0 || Column >= List.ColumnCount()) return false;
  List.NativeColumnClick(Column);
  return true;
}

// The middle of the row's first cell, clipped to the list's width. For example, a 100-pixel first
// column in a 300-pixel list gives X 50.
TPoint RowPoint(const TListView& List, int Row) {
  const int FirstWidth = List.ColumnCount() > 0 ? List.Column(0).Width : List.Width();
  return {
      std::min(FirstWidth, List.Width()) / 2,
      THeadlessPeer::HeaderHeight + Row * THeadlessPeer::RowHeight + THeadlessPeer::RowHeight / 2};
}

void MouseMove(TControl& Control, TShiftState Shift, int X, int Y) {
  if (Control.Reachable()) Control.NativeMouseMove(Shift, X, Y);
}

// The key goes to the active control, or to the form when none is active. An unconsumed Tab moves
// focus, backwards with Shift, and the key-up then reaches whichever control has focus afterwards.
bool PressKey(TForm& Form, uint16_t Key, TShiftState Shift) {
  TControl* Target = Form.ActiveControl();
  const bool Consumed = (Target ? *Target : static_cast<TControl&>(Form)).NativeKeyDown(Key, Shift);
  if (!Consumed && Key == vkTab) Form.SelectNext(!(Shift & ssShift));
  if (TControl* Focused = Form.ActiveControl()) Focused->NativeKeyUp(Key, Shift);
  return Consumed;
}

void PressTab(TForm& Form, bool Forward) {
  PressKey(Form, vkTab, Forward ? 0 : ssShift);
}

// True only when a menu was shown and Choice names an enabled command in it; an empty Choice shows
// the menu and picks nothing. MenuChoice is set before the menu opens so that PopupMenu can answer
// with it. The size of MenusShown tells whether any menu appeared.
bool RightClickRow(TListView& List, int Row, const std::string& Choice) {
  if (!List.Reachable() || Row < 0 || Row >= List.Count()) return false;
  if (!List.Item(Row).Selected()) ClickRow(List, Row);
  THeadlessPeer* Peer = PeerOf(List);
  if (!Peer) return false;
  Peer->MenuChoice = Choice;
  const std::size_t Before = Peer->MenusShown.size();
  const TPoint At = RowPoint(List, Row);
  List.NativeContextMenu(At.X, At.Y);
  if (Peer->MenusShown.size() == Before) return false;
  return !Choice.empty() && Peer->MenusShown.back().IsEnabled(Choice);
}

// For menus opened some other way, such as from the keyboard; the next PopupMenu on this list uses
// the choice and then clears it.
void ChooseInNextMenu(TListView& List, const std::string& Choice) {
  if (THeadlessPeer* Peer = PeerOf(List)) Peer->MenuChoice = Choice;
}

// Refused when AcceptsDrops, copied from AcceptFiles when the peer was made, is false.
bool DropFiles(TMemo& Memo, const TStringList& Paths) {
  THeadlessPeer* Peer = PeerOf(Memo);
  if (!Memo.Reachable() || !Peer || !Peer->AcceptsDrops) return false;
  Memo.NativeDropFiles(Paths);
  return true;
}

bool DropFiles(TListBox& List, const TStringList& Paths) {
  THeadlessPeer* Peer = PeerOf(List);
  if (!List.Reachable() || !Peer || !Peer->AcceptsDrops) return false;
  List.NativeDropFiles(Paths);
  return true;
}

std::vector<TTimer*> EnabledTimers(const TForm& Form) {
  std::vector<TTimer*> Out;
  for (auto& Timer : Form.Timers())
    if (Timer->Enabled()) Out.push_back(Timer.get());
  return Out;
}

// The timers are listed before any fires, and each is checked again before firing. A timer
// disabled by an earlier handler in the same round is skipped, and one enabled during the round
// waits for the next call.
int FireTimers(TForm& Form) {
  int Fired = 0;
  for (TTimer* Timer : EnabledTimers(Form)) {
    if (!Timer->Enabled()) continue;
    Timer->NativeTimer();
    ++Fired;
  }
  return Fired;
}

// The size is clamped to the form's minimum client size as the peer last heard it, as a window
// manager would do. The peer's bounds are then copied back from the form.
void Resize(TForm& Form, int ClientWidth, int ClientHeight) {
  if (THeadlessPeer* Peer = PeerOf(Form)) {
    ClientWidth = std::max(ClientWidth, Peer->MinClientWidth);
    ClientHeight = std::max(ClientHeight, Peer->MinClientHeight);
  }
  Form.NativeResize(ClientWidth, ClientHeight);
  if (THeadlessPeer* Peer = PeerOf(Form)) Peer->Bounds = Form.Bounds();
}

void DragSplitter(TSplitter& Splitter, int Delta) {
  if (!Splitter.Reachable()) return;
  // Pressed somewhere on the screen, moved along the bar's axis, released: as a native peer
  // reports it.
  constexpr int X = 500, Y = 400;
  Splitter.NativeDragStart(X, Y);
  // A vertical bar moves by Delta along X and a horizontal one along Y, each with a 7-pixel shift
  // on the other axis.
  if (Splitter.Vertical())
    Splitter.NativeDragMove(X + Delta, Y + 7);
  else
    Splitter.NativeDragMove(X - 7, Y + Delta);
  Splitter.NativeDragEnd();
}

// Goes through the form's own Close, as when the user closes the window.
void CloseWindow(TForm& Form) {
  Form.Close();
}

}  // namespace Headless
