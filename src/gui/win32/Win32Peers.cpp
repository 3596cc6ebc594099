// The Win32 peers of the shared controls but the list view (Win32ListViewPeer.cpp): the window
// base every peer shares, the form, the simple controls and the timer.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <map>
#include <vector>

#include "gui/win32/Win32Peers.h"
#include "platform/Text.h"
#include "platform/winScoped.h"

namespace {

// Every peer of a form's controls, parents first.
void CollectPeers(const TWinControl& Container, std::vector<TWinPeer*>& Out) {
  // Recursion visits each child's peer before descending into that child, so parents come before
  // their children. A child without a TWinPeer is skipped, but its own children are still visited
  // when it is a TWinControl.
  for (const auto& Child : Container.Controls()) {
    if (auto* Peer = dynamic_cast<TWinPeer*>(Child->Peer())) Out.push_back(Peer);
    if (auto* W = dynamic_cast<const TWinControl*>(Child.get())) CollectPeers(*W, Out);
  }
}

// Maps each running SetTimer id to its peer, so the static TimerProc can find the peer. It is
// built on first use. Changed adds an entry only after a successful SetTimer, and Stop erases it.
std::map<UINT_PTR, TWinTimerPeer*>& Timers() {
  static std::map<UINT_PTR, TWinTimerPeer*> Map;
  return Map;
}

}  // namespace

LRESULT CALLBACK Win32SubclassProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L, UINT_PTR,
                                   DWORD_PTR Ref) {
  // WM_NCDESTROY is the window's last message, so the subclass is removed here. The peer is not
  // called for it, and DefSubclassProc still passes it on to the window's own procedure.
  if (Msg == WM_NCDESTROY) RemoveWindowSubclass(Handle, &Win32SubclassProc, Win32SubclassId);
  auto* Peer = reinterpret_cast<TWinPeer*>(Ref);
  if (Peer && Msg != WM_NCDESTROY) {
    bool Handled = false;
    const LRESULT Result = Peer->Message(Msg, W, L, Handled);
    // Messages the peer leaves unhandled still reach the window's own procedure after the peer has
    // seen them.
    if (Handled) return Result;
  }
  return DefSubclassProc(Handle, Msg, W, L);
}

// WM_COMMAND and WM_NOTIFY reach the parent window: hand them to the child's peer.
bool Win32ForwardToChild(UINT Msg, WPARAM W, LPARAM L, LRESULT& Result) {
  // A WM_COMMAND with L == 0 comes from a menu or an accelerator, not a control, so it is left to
  // the parent. For a control, L is the child's window and HIWORD(W) is its notification code.
  if (Msg == WM_COMMAND && L) {
    if (TWinPeer* Peer = TWinPeer::FromHandle(reinterpret_cast<HWND>(L))) {
      Peer->Command(HIWORD(W));
      Result = 0;
      return true;
    }
  } else if (Msg == WM_NOTIFY && L) {
    // hwndFrom names the child that sent the notification, and the peer's Notify return value
    // becomes the parent's answer.
    auto* Header = reinterpret_cast<NMHDR*>(L);
    if (TWinPeer* Peer = TWinPeer::FromHandle(Header->hwndFrom)) {
      Result = Peer->Notify(*Header);
      return true;
    }
  }
  // False lets the caller carry on with its own handling, as TWinFormPeer::WindowMessage does.
  return false;
}

namespace {

// The paths of files dropped from the shell (WS_EX_ACCEPTFILES); frees the drop. The shell's
// drop copies nothing, it only hands over the paths.
TStringList TakeDroppedFiles(HDROP Drop) {
  TStringList Paths = Win32DropPaths(Drop);
  // The paths must be read before DragFinish frees the drop handle.
  DragFinish(Drop);
  return Paths;
}

}  // namespace

// GetKeyState is negative when the key or button was down at the time of the message being
// handled, not at the moment of the call.
TShiftState Win32ShiftState() {
  TShiftState Shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) Shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) Shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) Shift |= ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) Shift |= ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) Shift |= ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) Shift |= ssMiddle;
  return Shift;
}

// ---------------------------------------------------------------------------------------------
// TWinPeer

TWinPeer::TWinPeer(TWin32Backend& Backend, TControl& Control)
    : FBackend(Backend), FControl(Control) {}

// The subclass and the property are removed before DestroyWindow. Messages sent during destruction
// then no longer reach this peer, and FromHandle returns null for the window.
TWinPeer::~TWinPeer() {
  if (!FHandle) return;
  RemoveWindowSubclass(FHandle, &Win32SubclassProc, Win32SubclassId);
  RemovePropW(FHandle, Win32PeerProperty);
  DestroyWindow(FHandle);
}

TWinPeer* TWinPeer::FromHandle(HWND Handle) {
  // GetPropW yields null for a window that never got the property, so windows without a peer give
  // null too.
  return Handle ? static_cast<TWinPeer*>(GetPropW(Handle, Win32PeerProperty)) : nullptr;
}

RECT TWinPeer::ScaledBounds() const {
  const TRect& R = FControl.Bounds();
  // Edges are scaled, not sizes, so that neighbours stay flush at any scale.
  const int L = FBackend.Scale(R.Left), T = FBackend.Scale(R.Top);
  // A neighbour at Left 25 next to a control with Left 10 and Width 15 gets Scale(25) for both
  // shared edges, so the two meet exactly, whatever the rounding.
  return RECT{L, T, FBackend.Scale(R.Left + R.Width), FBackend.Scale(R.Top + R.Height)};
}

void TWinPeer::Make(const wchar_t* ClassName, DWORD Style, DWORD ExStyle) {
  // Without a parent control, the window is made top-level.
  HWND Parent = FControl.Parent() ? Win32HandleOf(*FControl.Parent()) : nullptr;
  HMENU Id = nullptr;
  if (Parent) {
    Style |= WS_CHILD | WS_CLIPSIBLINGS;
    // Child windows get a control id from the backend, passed in the HMENU slot as CreateWindowExW
    // expects for children.
    Id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(FBackend.NextControlId()));
  }
  // Top-level windows are never made visible here; a form appears only through TWinFormPeer::Show.
  if (FControl.Visible() && Parent) Style |= WS_VISIBLE;
  const RECT R = ScaledBounds();
  FHandle = CreateWindowExW(ExStyle, ClassName, WinText(NarrowToWide(FControl.Caption())), Style,
                            R.left, R.top, R.right - R.left, R.bottom - R.top, Parent, Id,
                            GetModuleHandleW(nullptr), nullptr);
  // On failure FHandle stays null, and no property, subclass or font is set. The constructors
  // check FHandle before going on.
  if (!FHandle) return;
  // The property and subclass are attached only after creation, so messages sent during
  // CreateWindowExW do not reach the peer.
  SetPropW(FHandle, Win32PeerProperty, this);
  SetWindowSubclass(FHandle, &Win32SubclassProc, Win32SubclassId,
                    reinterpret_cast<DWORD_PTR>(this));
  const TForm* Form = FControl.Form();
  // The font follows the form's font, or a default TFont when the control has no form. FALSE asks
  // for no repaint now.
  SendMessageW(FHandle, WM_SETFONT,
               reinterpret_cast<WPARAM>(FBackend.FontFor(Form ? Form->Font : TFont{})), FALSE);
  EnableWindow(FHandle, FControl.Enabled());
}

bool TWinPeer::KeyDown(WPARAM Key) {
  // NativeKeyDown takes a 16-bit key, so larger values are passed to the window untouched.
  if (Key > 0xFFFF || !FControl.NativeKeyDown(static_cast<uint16_t>(Key), Win32ShiftState()))
    return false;
  // The shared layer acted on the key: the character that it was translated into is not the
  // control's either (a beep, or Enter typed into a memo).
  MSG Char;
  // The WM_CHAR that TranslateMessage queued for this key is already waiting, so every pending
  // WM_CHAR of this window is removed.
  while (PeekMessageW(&Char, FHandle, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
  return true;
}

// The return value matters only when Handled is set, and this base handler always returns 0.
LRESULT TWinPeer::Message(UINT Msg, WPARAM W, LPARAM, bool& Handled) {
  switch (Msg) {
    case WM_KEYDOWN:
      if (KeyDown(W)) {
        Handled = true;
        break;
      }
      // Tab and Shift+Tab walk the form's keyboard order, from every control alike.
      if (W == VK_TAB) {
        // Shift up (GetKeyState >= 0) means forward; Shift held means backward.
        if (TForm* Form = FControl.Form()) Form->SelectNext(GetKeyState(VK_SHIFT) >= 0);
        Handled = true;
      }
      break;
    case WM_CHAR:
      if (W == L'\t') Handled = true;  // not typed into a memo, no beep elsewhere
      break;
    case WM_SETFOCUS:
      // A WM_SETFOCUS caused by FocusChanged's own SetFocus is not reported back to the shared
      // layer.
      if (!FSyncing) FControl.NativeFocus();
      break;
    default:
      break;
  }
  return 0;
}

// Font and bounds are both recomputed with the backend's current dpi, so the caller sets the new
// dpi before calling.
void TWinPeer::DpiChanged() {
  const TForm* Form = FControl.Form();
  SendMessageW(FHandle, WM_SETFONT,
               reinterpret_cast<WPARAM>(FBackend.FontFor(Form ? Form->Font : TFont{})), FALSE);
  BoundsChanged();
}

void TWinPeer::BoundsChanged() {
  const RECT R = ScaledBounds();
  SetWindowPos(FHandle, nullptr, R.left, R.top, R.right - R.left, R.bottom - R.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinPeer::CaptionChanged() {
  SetWindowTextW(FHandle, WinText(NarrowToWide(FControl.Caption())));
}

void TWinPeer::VisibleChanged() {
  ShowWindow(FHandle, FControl.Visible() ? SW_SHOWNA : SW_HIDE);
}

void TWinPeer::EnabledChanged() {
  EnableWindow(FHandle, FControl.Enabled());
}

void TWinPeer::FocusChanged() {
  // An already focused window is left alone, so no extra WM_SETFOCUS is produced.
  if (GetFocus() == FHandle) return;
  FSyncing = true;
  SetFocus(FHandle);
  FSyncing = false;
}

// ---------------------------------------------------------------------------------------------
// Form

TWinFormPeer::TWinFormPeer(TWin32Backend& Backend, TForm& Form) : TWinPeer(Backend, Form) {
  Make(Win32FormClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0);
  if (!FHandle) return;
  // The window may sit on a screen of another resolution than the one the backend started with.
  const int Dpi = Win32WindowDpi(FHandle);
  // The backend takes the window's dpi before PlaceByClientSize, so the window is sized at the dpi
  // it will actually show at.
  if (Dpi != FBackend.Dpi()) FBackend.SetDpi(Dpi);
  PlaceByClientSize();
}

void TWinFormPeer::PlaceByClientSize() {
  // Looked up once. When the system lacks it, the plain AdjustWindowRectEx is used instead.
  static const auto AdjustForDpi =
      User32Proc<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
  const DWORD Style = static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE));
  const DWORD ExStyle = static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE));
  RECT R{0, 0, FBackend.Scale(Form().ClientWidth()), FBackend.Scale(Form().ClientHeight())};
  if (AdjustForDpi)
    AdjustForDpi(&R, Style, FALSE, ExStyle, static_cast<UINT>(FBackend.Dpi()));
  else
    AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
  int Width = R.right - R.left, Height = R.bottom - R.top;
  // The frame the window has now, where it can be measured: it is what the system draws (under
  // wine without a window manager it can differ from the computed one).
  RECT Outer{}, Inner{};
  if (!IsIconic(FHandle) && GetWindowRect(FHandle, &Outer) && GetClientRect(FHandle, &Inner) &&
      Inner.right > 0 && Inner.bottom > 0) {
    // The frame is the outer size minus the client size; client rectangles start at 0, so right is
    // the width. Example: outer width 816 with client width 800 gives a frame of 16, and a scaled
    // client width of 1000 gives Width 1016.
    Width = FBackend.Scale(Form().ClientWidth()) + (Outer.right - Outer.left) - Inner.right;
    Height = FBackend.Scale(Form().ClientHeight()) + (Outer.bottom - Outer.top) - Inner.bottom;
  }
  int X = FBackend.Scale(Form().Left()), Y = FBackend.Scale(Form().Top());
  // The design position, scaled, may push a scaled window off a small screen: keep it on the
  // work area of its monitor where it fits.
  MONITORINFO Monitor{};
  Monitor.cbSize = sizeof Monitor;
  if (GetMonitorInfoW(MonitorFromPoint(POINT{X, Y}, MONITOR_DEFAULTTONEAREST), &Monitor)) {
    const RECT& Work = Monitor.rcWork;
    // Example: work area 0 to 1920, X 1500, Width 600 gives min(1500, 1320) = 1320. A window wider
    // than the work area is pinned to its left edge, because max is applied last.
    X = std::max<int>(Work.left, std::min<int>(X, Work.right - Width));
    Y = std::max<int>(Work.top, std::min<int>(Y, Work.bottom - Height));
  }
  // The WM_SIZE that this SetWindowPos sends is not reported back through NativeResize.
  FSyncing = true;
  SetWindowPos(FHandle, nullptr, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  FSyncing = false;
}

void TWinFormPeer::BoundsChanged() {
  PlaceByClientSize();
}

void TWinFormPeer::CaptionChanged() {
  SetWindowTextW(FHandle, WinText(NarrowToWide(Form().Caption())));
}

void TWinFormPeer::VisibleChanged() {
  if (Form().Visible())
    Show();
  else
    ShowWindow(FHandle, SW_HIDE);
}

void TWinFormPeer::Show() {
  ShowWindow(FHandle, SW_SHOW);
  // UpdateWindow paints the form at once, before focus is placed.
  UpdateWindow(FHandle);
  SetForegroundWindow(FHandle);
  // Focus goes to the active control, or else to the first control in keyboard order.
  TControl* Target = Form().ActiveControl();
  if (!Target) {
    const auto Order = Form().TabOrderList();
    if (!Order.empty()) Target = Order.front();
  }
  if (HWND Focus = Target ? Win32HandleOf(*Target) : nullptr) SetFocus(Focus);
}

void TWinFormPeer::Close() {
  ShowWindow(FHandle, SW_HIDE);
}

LRESULT TWinFormPeer::WindowMessage(UINT Msg, WPARAM W, LPARAM L) {
  LRESULT Result = 0;
  if (Win32ForwardToChild(Msg, W, L, Result)) return Result;
  switch (Msg) {
    case WM_SIZE:
      // WM_SIZE gives the client size in pixels, unscaled here to design units. A minimized window
      // reports 0 by 0, so that case is skipped.
      if (!FSyncing && W != SIZE_MINIMIZED)
        Form().NativeResize(FBackend.Unscale(LOWORD(L)), FBackend.Unscale(HIWORD(L)));
      return 0;
    case WM_CLOSE:
      // Closing is always allowed. The window is hidden now and destroyed with its peer.
      ShowWindow(FHandle, SW_HIDE);
      Form().NativeClosed();
      return 0;
    case WM_ACTIVATE:
      // On activation, focus goes back to the active control. This returns 0 only when such a
      // window exists; otherwise DefWindowProcW sets focus.
      if (LOWORD(W) != WA_INACTIVE)
        if (TControl* Active = Form().ActiveControl())
          if (HWND Focus = Win32HandleOf(*Active)) {
            SetFocus(Focus);
            return 0;
          }
      break;
    case WM_GETMINMAXINFO:
      if (Form().MinClientWidth() > 0 || Form().MinClientHeight() > 0) {
        // The limit is on the client area: add the frame the window has.
        RECT Outer{}, Inner{};
        if (GetWindowRect(FHandle, &Outer) && GetClientRect(FHandle, &Inner)) {
          auto& Info = *reinterpret_cast<MINMAXINFO*>(L);
          const LONG Width =
              FBackend.Scale(Form().MinClientWidth()) + (Outer.right - Outer.left) - Inner.right;
          const LONG Height =
              FBackend.Scale(Form().MinClientHeight()) + (Outer.bottom - Outer.top) - Inner.bottom;
          // std::max keeps the system's own minimum when it is larger than the one computed here.
          Info.ptMinTrackSize.x = std::max(Info.ptMinTrackSize.x, Width);
          Info.ptMinTrackSize.y = std::max(Info.ptMinTrackSize.y, Height);
        }
      }
      return 0;
    case WM_DPICHANGED: {
      // HIWORD(W) is the new dpi on the Y axis, and the peers are re-scaled only after the backend
      // has it.
      FBackend.SetDpi(HIWORD(W));
      std::vector<TWinPeer*> Peers;
      CollectPeers(Form(), Peers);
      for (TWinPeer* Peer : Peers)
        Peer->DpiChanged();
      const RECT* Suggested = reinterpret_cast<const RECT*>(L);
      FSyncing = true;
      // The system's suggested rectangle is applied first. PlaceByClientSize then sets the exact
      // outer size for the design client size at the new dpi and keeps the window on its monitor.
      SetWindowPos(FHandle, nullptr, Suggested->left, Suggested->top,
                   Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      FSyncing = false;
      PlaceByClientSize();
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(FHandle, Msg, W, L);
}

// ---------------------------------------------------------------------------------------------
// Panel, splitter, label, button, memo, list box, progress bar

TWinPanelPeer::TWinPanelPeer(TWin32Backend& Backend, TPanel& Panel) : TWinPeer(Backend, Panel) {
  Make(Win32PanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

TWinSplitterPeer::TWinSplitterPeer(TWin32Backend& Backend, TSplitter& Splitter)
    : TWinPeer(Backend, Splitter) {
  Make(Win32SplitterClass, 0, 0);
}

LRESULT TWinSplitterPeer::WindowMessage(UINT Msg, WPARAM W, LPARAM L) {
  POINT At;
  switch (Msg) {
    case WM_SETCURSOR:
      // TRUE tells the system the cursor is set, so it does not put back the class cursor.
      SetCursor(LoadCursorW(nullptr, Splitter().Vertical() ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    case WM_LBUTTONDOWN:
      // Capture keeps mouse moves coming when the pointer leaves the thin splitter. Screen
      // coordinates do not shift as the splitter window itself moves during the drag.
      SetCapture(FHandle);
      GetCursorPos(&At);
      Splitter().NativeDragStart(FBackend.Unscale(At.x), FBackend.Unscale(At.y));
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == FHandle && (W & MK_LBUTTON)) {
        GetCursorPos(&At);
        Splitter().NativeDragMove(FBackend.Unscale(At.x), FBackend.Unscale(At.y));
      }
      return 0;
    case WM_LBUTTONUP:
      // ReleaseCapture also sends WM_CAPTURECHANGED, so NativeDragEnd can run twice for one drag.
      if (GetCapture() == FHandle) ReleaseCapture();
      Splitter().NativeDragEnd();
      return 0;
    case WM_CAPTURECHANGED:
      // Also ends a drag whose capture was taken away by another window.
      Splitter().NativeDragEnd();
      return 0;
    default:
      return DefWindowProcW(FHandle, Msg, W, L);
  }
}

TWinLabelPeer::TWinLabelPeer(TWin32Backend& Backend, TLabel& Label) : TWinPeer(Backend, Label) {
  // SS_NOPREFIX shows ampersands literally instead of as mnemonic underlines.
  Make(L"STATIC", SS_LEFT | SS_NOPREFIX, 0);
}

TWinButtonPeer::TWinButtonPeer(TWin32Backend& Backend, TButton& Button)
    : TWinPeer(Backend, Button) {
  Make(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0);
}

void TWinButtonPeer::Command(WORD Code) {
  // Other button notifications are ignored.
  if (Code == BN_CLICKED) static_cast<TButton&>(FControl).Click();
}

LRESULT TWinButtonPeer::Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) {
  // Enter on a focused button clicks it (the shared layer's TButton does, on the key going
  // down); its character must not beep, also when a dialog that the click opened got it first.
  if (Msg == WM_CHAR && W == L'\r') {
    Handled = true;
    return 0;
  }
  return TWinPeer::Message(Msg, W, L, Handled);
}

TWinMemoPeer::TWinMemoPeer(TWin32Backend& Backend, TMemo& Memo) : TWinPeer(Backend, Memo) {
  // The memo accepts dropped files only if AcceptFiles was set when the window was made;
  // WM_DROPFILES needs WS_EX_ACCEPTFILES.
  Make(L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
       WS_EX_CLIENTEDGE | (Memo.AcceptFiles ? WS_EX_ACCEPTFILES : 0));
}

LRESULT TWinMemoPeer::Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) {
  if (Msg != WM_DROPFILES) return TWinPeer::Message(Msg, W, L, Handled);
  // For WM_DROPFILES, W carries the HDROP, which TakeDroppedFiles frees.
  const TStringList Paths = TakeDroppedFiles(reinterpret_cast<HDROP>(W));
  static_cast<TMemo&>(FControl).NativeDropFiles(Paths);
  Handled = true;
  return 0;
}

void TWinMemoPeer::Command(WORD Code) {
  // An EN_CHANGE caused by CaptionChanged's own SetWindowTextW, or arising while NativeTextChanged
  // runs, is not reported again.
  if (Code != EN_CHANGE || FSyncing) return;
  FSyncing = true;
  static_cast<TMemo&>(FControl).NativeTextChanged(Win32WindowText(FHandle));
  FSyncing = false;
}

void TWinMemoPeer::CaptionChanged() {
  // A caption that already matches the text is not written back, so the caret and the undo state
  // of a user's edit are kept.
  if (Win32WindowText(FHandle) == FControl.Caption()) return;  // an echo of the user's own edit
  FSyncing = true;
  SetWindowTextW(FHandle, WinText(NarrowToWide(FControl.Caption())));
  FSyncing = false;
}

TWinListBoxPeer::TWinListBoxPeer(TWin32Backend& Backend, TListBox& ListBox)
    : TWinPeer(Backend, ListBox) {
  Make(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
       WS_EX_CLIENTEDGE | (ListBox.AcceptFiles ? WS_EX_ACCEPTFILES : 0));
  if (!FHandle) return;
  // The item height is in design units, scaled to pixels here and again in DpiChanged.
  SendMessageW(FHandle, LB_SETITEMHEIGHT, 0, FBackend.Scale(ListBox.ItemHeight));
  ItemsChanged();
}

LRESULT TWinListBoxPeer::Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) {
  if (Msg != WM_DROPFILES) return TWinPeer::Message(Msg, W, L, Handled);
  const TStringList Paths = TakeDroppedFiles(reinterpret_cast<HDROP>(W));
  ListBox().NativeDropFiles(Paths);
  Handled = true;
  return 0;
}

void TWinListBoxPeer::DpiChanged() {
  TWinPeer::DpiChanged();
  SendMessageW(FHandle, LB_SETITEMHEIGHT, 0, FBackend.Scale(ListBox().ItemHeight));
}

void TWinListBoxPeer::Command(WORD Code) {
  if (FSyncing) return;
  // LB_GETCURSEL yields -1 (LB_ERR) when nothing is selected, and that -1 is passed on to
  // NativeSelect.
  if (Code == LBN_SELCHANGE || Code == LBN_SELCANCEL)
    ListBox().NativeSelect(static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0)));
}

void TWinListBoxPeer::ItemsChanged() {
  FSyncing = true;
  // Redraw is off while the list is refilled, and the whole list is repainted once afterwards.
  // FSyncing hides selection notifications caused by the refill.
  SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
  SendMessageW(FHandle, LB_RESETCONTENT, 0, 0);
  for (const std::string& Item : ListBox().Items())
    SendMessageW(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WinText(NarrowToWide(Item))));
  SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(FHandle, nullptr, TRUE);
  FSyncing = false;
  // LB_RESETCONTENT cleared the selection, so the shared layer's index is put back.
  ItemIndexChanged();
}

void TWinListBoxPeer::ItemIndexChanged() {
  const int Index = ListBox().ItemIndex();
  // An index of -1 passes to LB_SETCURSEL as all bits set, which clears the selection.
  if (SendMessageW(FHandle, LB_GETCURSEL, 0, 0) == Index) return;
  FSyncing = true;
  SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  FSyncing = false;
}

TWinProgressBarPeer::TWinProgressBarPeer(TWin32Backend& Backend, TProgressBar& Bar)
    : TWinPeer(Backend, Bar) {
  Make(PROGRESS_CLASSW, Bar.Smooth ? PBS_SMOOTH : 0, 0);
  if (FHandle) PositionChanged();
}

void TWinProgressBarPeer::PositionChanged() {
  auto& Bar = static_cast<TProgressBar&>(FControl);
  // The range is set before the position, so the position is taken against the current range.
  SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(Bar.Min()),
               static_cast<LPARAM>(Bar.Max()));
  SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(Bar.Position()), 0);
}

// ---------------------------------------------------------------------------------------------
// Timer

TWinTimerPeer::TWinTimerPeer(TTimer& Timer) : FOwner(Timer) {
  // Starts the system timer at once when the timer is enabled with a positive interval.
  Changed();
}

TWinTimerPeer::~TWinTimerPeer() {
  Stop();
}

void TWinTimerPeer::Stop() {
  if (!FId) return;
  KillTimer(nullptr, FId);
  Timers().erase(FId);
  FId = 0;
}

void TWinTimerPeer::Changed() {
  // A disabled timer, or one with an interval of 0 or less, is stopped and nothing runs.
  const bool Run = FOwner.Enabled() && FOwner.Interval() > 0;
  if (!Run) {
    Stop();
    return;
  }
  // A running timer with an unchanged interval is left alone, so its count does not restart.
  if (FId && FInterval == FOwner.Interval()) return;
  Stop();
  FInterval = FOwner.Interval();
  // With no window, SetTimer ignores the id argument and returns a new id, or 0 on failure. On
  // failure FId stays 0 and nothing is registered.
  FId = SetTimer(nullptr, 0, static_cast<UINT>(FInterval), &TimerProc);
  if (FId) Timers()[FId] = this;
}

void CALLBACK TWinTimerPeer::TimerProc(HWND, UINT, UINT_PTR Id, DWORD) {
  const auto It = Timers().find(Id);
  // A tick that was already queued for a timer since stopped finds no entry and is dropped.
  if (It != Timers().end()) It->second->FOwner.NativeTimer();
}
