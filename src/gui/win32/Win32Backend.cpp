#include "gui/win32/Win32Backend.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "gui/win32/Win32Peers.h"
#include "platform/Text.h"

namespace {

constexpr wchar_t PeerProperty[] = L"CorvantisPeer";
constexpr wchar_t FormClass[] = L"CorvantisForm";
constexpr wchar_t PanelClass[] = L"CorvantisPanel";
constexpr wchar_t SplitterClass[] = L"CorvantisSplitter";
constexpr UINT_PTR SubclassId = 1;
// Posted to a list view to put the shared layer's selection on it once the current handler is
// done: the posted message comes before the next input, and many changes cost one re-apply.
constexpr UINT ApplySelectionMessage = WM_APP + 1;

std::wstring ToWide(const std::string& Text) {
  const WideString W = NarrowToWide(Text);
  return std::wstring(W.begin(), W.end());
}

std::string WindowTextOf(HWND Handle) {
  const int Length = GetWindowTextLengthW(Handle);
  std::u16string Text(static_cast<std::size_t>(std::max(Length, 0)) + 1, u'\0');
  const int Got = GetWindowTextW(Handle, reinterpret_cast<wchar_t*>(Text.data()),
                                 static_cast<int>(Text.size()));
  Text.resize(static_cast<std::size_t>(std::max(Got, 0)));
  return WideToNarrow(Text);
}

// Functions of newer systems, loaded by name: _WIN32_WINNT 0x0601 hides them, and Windows 7
// lacks them.
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class TProc>
TProc User32Proc(const char* Name) {
  HMODULE User32 = GetModuleHandleW(L"user32.dll");
  return User32 ? reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(User32, Name)))
                : nullptr;
}

int WindowDpi(HWND Handle) {
  static const auto GetDpiForWindow = User32Proc<TGetDpiForWindow>("GetDpiForWindow");
  if (GetDpiForWindow && Handle) {
    const UINT Dpi = GetDpiForWindow(Handle);
    if (Dpi > 0) return static_cast<int>(Dpi);
  }
  HDC Screen = GetDC(nullptr);
  const int Dpi = Screen ? GetDeviceCaps(Screen, LOGPIXELSY) : 96;
  if (Screen) ReleaseDC(nullptr, Screen);
  return Dpi > 0 ? Dpi : 96;
}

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

// Every peer of a form's controls, parents first.
void CollectPeers(const TWinControl& Container, std::vector<TWinPeer*>& Out) {
  for (const auto& Child : Container.Controls()) {
    if (auto* Peer = dynamic_cast<TWinPeer*>(Child->Peer())) Out.push_back(Peer);
    if (auto* W = dynamic_cast<const TWinControl*>(Child.get())) CollectPeers(*W, Out);
  }
}

// WM_COMMAND and WM_NOTIFY reach the parent window: hand them to the child's peer.
bool ForwardToChild(UINT Msg, WPARAM W, LPARAM L, LRESULT& Result) {
  if (Msg == WM_COMMAND && L) {
    if (TWinPeer* Peer = TWinPeer::FromHandle(reinterpret_cast<HWND>(L))) {
      Peer->Command(HIWORD(W));
      Result = 0;
      return true;
    }
  } else if (Msg == WM_NOTIFY && L) {
    auto* Header = reinterpret_cast<NMHDR*>(L);
    if (TWinPeer* Peer = TWinPeer::FromHandle(Header->hwndFrom)) {
      Result = Peer->Notify(*Header);
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK FormProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L) {
  if (auto* Peer = dynamic_cast<TWinFormPeer*>(TWinPeer::FromHandle(Handle)))
    return Peer->WindowMessage(Msg, W, L);
  return DefWindowProcW(Handle, Msg, W, L);
}

LRESULT CALLBACK PanelProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L) {
  LRESULT Result = 0;
  if (ForwardToChild(Msg, W, L, Result)) return Result;
  return DefWindowProcW(Handle, Msg, W, L);
}

LRESULT CALLBACK SplitterProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L) {
  if (auto* Peer = dynamic_cast<TWinSplitterPeer*>(TWinPeer::FromHandle(Handle)))
    return Peer->WindowMessage(Msg, W, L);
  return DefWindowProcW(Handle, Msg, W, L);
}

LRESULT CALLBACK SubclassProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L, UINT_PTR, DWORD_PTR Ref) {
  if (Msg == WM_NCDESTROY) RemoveWindowSubclass(Handle, &SubclassProc, SubclassId);
  auto* Peer = reinterpret_cast<TWinPeer*>(Ref);
  if (Peer && Msg != WM_NCDESTROY) {
    bool Handled = false;
    const LRESULT Result = Peer->Message(Msg, W, L, Handled);
    if (Handled) return Result;
  }
  return DefSubclassProc(Handle, Msg, W, L);
}

void RegisterClasses() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  HINSTANCE Instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

  Class.lpfnWndProc = &FormProc;
  Class.lpszClassName = FormClass;
  Class.hIcon = LoadIconW(Instance, MAKEINTRESOURCEW(1));
  if (!Class.hIcon) Class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&Class);
  Class.hIcon = nullptr;

  Class.lpfnWndProc = &PanelProc;
  Class.lpszClassName = PanelClass;
  RegisterClassExW(&Class);

  Class.lpfnWndProc = &SplitterProc;
  Class.lpszClassName = SplitterClass;
  Class.hCursor = nullptr;  // set by WM_SETCURSOR: the direction depends on the bar
  RegisterClassExW(&Class);
}

std::map<UINT_PTR, TWinTimerPeer*>& Timers() {
  static std::map<UINT_PTR, TWinTimerPeer*> Map;
  return Map;
}

}  // namespace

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

TWinPeer::~TWinPeer() {
  if (!FHandle) return;
  RemoveWindowSubclass(FHandle, &SubclassProc, SubclassId);
  RemovePropW(FHandle, PeerProperty);
  DestroyWindow(FHandle);
}

TWinPeer* TWinPeer::FromHandle(HWND Handle) {
  return Handle ? static_cast<TWinPeer*>(GetPropW(Handle, PeerProperty)) : nullptr;
}

RECT TWinPeer::ScaledBounds() const {
  const TRect& R = FControl.Bounds();
  // Edges are scaled, not sizes, so that neighbours stay flush at any scale.
  const int L = FBackend.Scale(R.Left), T = FBackend.Scale(R.Top);
  return RECT{L, T, FBackend.Scale(R.Left + R.Width), FBackend.Scale(R.Top + R.Height)};
}

void TWinPeer::Make(const wchar_t* ClassName, DWORD Style, DWORD ExStyle) {
  HWND Parent = FControl.Parent() ? Win32HandleOf(*FControl.Parent()) : nullptr;
  HMENU Id = nullptr;
  if (Parent) {
    Style |= WS_CHILD | WS_CLIPSIBLINGS;
    Id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(FBackend.NextControlId()));
  }
  if (FControl.Visible() && Parent) Style |= WS_VISIBLE;
  const RECT R = ScaledBounds();
  FHandle = CreateWindowExW(ExStyle, ClassName, ToWide(FControl.Caption()).c_str(), Style, R.left,
                            R.top, R.right - R.left, R.bottom - R.top, Parent, Id,
                            GetModuleHandleW(nullptr), nullptr);
  if (!FHandle) return;
  SetPropW(FHandle, PeerProperty, this);
  SetWindowSubclass(FHandle, &SubclassProc, SubclassId, reinterpret_cast<DWORD_PTR>(this));
  const TForm* Form = FControl.Form();
  SendMessageW(FHandle, WM_SETFONT,
               reinterpret_cast<WPARAM>(FBackend.FontFor(Form ? Form->Font : TFont{})), FALSE);
  EnableWindow(FHandle, FControl.Enabled());
}

bool TWinPeer::KeyDown(WPARAM Key) {
  if (Key > 0xFFFF || !FControl.NativeKeyDown(static_cast<uint16_t>(Key), Win32ShiftState()))
    return false;
  // The shared layer acted on the key: the character that it was translated into is not the
  // control's either (a beep, or Enter typed into a memo).
  MSG Char;
  while (PeekMessageW(&Char, FHandle, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
  return true;
}

LRESULT TWinPeer::Message(UINT Msg, WPARAM W, LPARAM, bool& Handled) {
  switch (Msg) {
    case WM_KEYDOWN:
      if (KeyDown(W)) {
        Handled = true;
        break;
      }
      // Tab and Shift+Tab walk the form's keyboard order, from every control alike.
      if (W == VK_TAB) {
        if (TForm* Form = FControl.Form()) Form->SelectNext(GetKeyState(VK_SHIFT) >= 0);
        Handled = true;
      }
      break;
    case WM_CHAR:
      if (W == L'\t') Handled = true;  // not typed into a memo, no beep elsewhere
      break;
    case WM_SETFOCUS:
      if (!FSyncing) FControl.NativeFocus();
      break;
    default:
      break;
  }
  return 0;
}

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
  SetWindowTextW(FHandle, ToWide(FControl.Caption()).c_str());
}

void TWinPeer::VisibleChanged() {
  ShowWindow(FHandle, FControl.Visible() ? SW_SHOWNA : SW_HIDE);
}

void TWinPeer::EnabledChanged() {
  EnableWindow(FHandle, FControl.Enabled());
}

void TWinPeer::FocusChanged() {
  if (GetFocus() == FHandle) return;
  FSyncing = true;
  SetFocus(FHandle);
  FSyncing = false;
}

// ---------------------------------------------------------------------------------------------
// Form

TWinFormPeer::TWinFormPeer(TWin32Backend& Backend, TForm& Form) : TWinPeer(Backend, Form) {
  Make(FormClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0);
  if (!FHandle) return;
  // The window may sit on a screen of another resolution than the one the backend started with.
  const int Dpi = WindowDpi(FHandle);
  if (Dpi != FBackend.Dpi()) FBackend.SetDpi(Dpi);
  PlaceByClientSize();
}

void TWinFormPeer::PlaceByClientSize() {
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
    X = std::max<int>(Work.left, std::min<int>(X, Work.right - Width));
    Y = std::max<int>(Work.top, std::min<int>(Y, Work.bottom - Height));
  }
  FSyncing = true;
  SetWindowPos(FHandle, nullptr, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  FSyncing = false;
}

void TWinFormPeer::BoundsChanged() {
  PlaceByClientSize();
}

void TWinFormPeer::CaptionChanged() {
  SetWindowTextW(FHandle, ToWide(Form().Caption()).c_str());
}

void TWinFormPeer::VisibleChanged() {
  if (Form().Visible())
    Show();
  else
    ShowWindow(FHandle, SW_HIDE);
}

void TWinFormPeer::Show() {
  ShowWindow(FHandle, SW_SHOW);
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
  if (ForwardToChild(Msg, W, L, Result)) return Result;
  switch (Msg) {
    case WM_SIZE:
      if (!FSyncing && W != SIZE_MINIMIZED)
        Form().NativeResize(FBackend.Unscale(LOWORD(L)), FBackend.Unscale(HIWORD(L)));
      return 0;
    case WM_CLOSE:
      // Closing is always allowed. The window is hidden now and destroyed with its peer.
      ShowWindow(FHandle, SW_HIDE);
      Form().NativeClosed();
      return 0;
    case WM_ACTIVATE:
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
          Info.ptMinTrackSize.x = std::max(Info.ptMinTrackSize.x, Width);
          Info.ptMinTrackSize.y = std::max(Info.ptMinTrackSize.y, Height);
        }
      }
      return 0;
    case WM_DPICHANGED: {
      FBackend.SetDpi(HIWORD(W));
      std::vector<TWinPeer*> Peers;
      CollectPeers(Form(), Peers);
      for (TWinPeer* Peer : Peers)
        Peer->DpiChanged();
      const RECT* Suggested = reinterpret_cast<const RECT*>(L);
      FSyncing = true;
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
  Make(PanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

TWinSplitterPeer::TWinSplitterPeer(TWin32Backend& Backend, TSplitter& Splitter)
    : TWinPeer(Backend, Splitter) {
  Make(SplitterClass, 0, 0);
}

LRESULT TWinSplitterPeer::WindowMessage(UINT Msg, WPARAM W, LPARAM L) {
  POINT At;
  switch (Msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, Splitter().Vertical() ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    case WM_LBUTTONDOWN:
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
      if (GetCapture() == FHandle) ReleaseCapture();
      Splitter().NativeDragEnd();
      return 0;
    case WM_CAPTURECHANGED:
      Splitter().NativeDragEnd();
      return 0;
    default:
      return DefWindowProcW(FHandle, Msg, W, L);
  }
}

TWinLabelPeer::TWinLabelPeer(TWin32Backend& Backend, TLabel& Label) : TWinPeer(Backend, Label) {
  Make(L"STATIC", SS_LEFT | SS_NOPREFIX, 0);
}

TWinButtonPeer::TWinButtonPeer(TWin32Backend& Backend, TButton& Button)
    : TWinPeer(Backend, Button) {
  Make(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0);
}

void TWinButtonPeer::Command(WORD Code) {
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

namespace {

// The paths of files dropped from the shell (WS_EX_ACCEPTFILES), in the drop's order; frees the
// drop. The shell's drop copies nothing, it only hands over the paths.
TStringList TakeDroppedFiles(HDROP Drop) {
  TStringList Paths;
  const UINT Count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT I = 0; I < Count; ++I) {
    const UINT Length = DragQueryFileW(Drop, I, nullptr, 0);
    std::u16string Path(Length + 1, u'\0');
    const UINT Got = DragQueryFileW(Drop, I, reinterpret_cast<wchar_t*>(Path.data()), Length + 1);
    Path.resize(Got);
    if (!Path.empty()) Paths.push_back(WideToNarrow(Path));
  }
  DragFinish(Drop);
  return Paths;
}

}  // namespace

TWinMemoPeer::TWinMemoPeer(TWin32Backend& Backend, TMemo& Memo) : TWinPeer(Backend, Memo) {
  Make(L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
       WS_EX_CLIENTEDGE | (Memo.AcceptFiles ? WS_EX_ACCEPTFILES : 0));
}

LRESULT TWinMemoPeer::Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) {
  if (Msg != WM_DROPFILES) return TWinPeer::Message(Msg, W, L, Handled);
  const TStringList Paths = TakeDroppedFiles(reinterpret_cast<HDROP>(W));
  static_cast<TMemo&>(FControl).NativeDropFiles(Paths);
  Handled = true;
  return 0;
}

void TWinMemoPeer::Command(WORD Code) {
  if (Code != EN_CHANGE || FSyncing) return;
  FSyncing = true;
  static_cast<TMemo&>(FControl).NativeTextChanged(WindowTextOf(FHandle));
  FSyncing = false;
}

void TWinMemoPeer::CaptionChanged() {
  if (WindowTextOf(FHandle) == FControl.Caption()) return;  // an echo of the user's own edit
  FSyncing = true;
  SetWindowTextW(FHandle, ToWide(FControl.Caption()).c_str());
  FSyncing = false;
}

TWinListBoxPeer::TWinListBoxPeer(TWin32Backend& Backend, TListBox& ListBox)
    : TWinPeer(Backend, ListBox) {
  Make(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
       WS_EX_CLIENTEDGE | (ListBox.AcceptFiles ? WS_EX_ACCEPTFILES : 0));
  if (!FHandle) return;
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
  if (Code == LBN_SELCHANGE || Code == LBN_SELCANCEL)
    ListBox().NativeSelect(static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0)));
}

void TWinListBoxPeer::ItemsChanged() {
  FSyncing = true;
  SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
  SendMessageW(FHandle, LB_RESETCONTENT, 0, 0);
  for (const std::string& Item : ListBox().Items())
    SendMessageW(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(Item).c_str()));
  SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(FHandle, nullptr, TRUE);
  FSyncing = false;
  ItemIndexChanged();
}

void TWinListBoxPeer::ItemIndexChanged() {
  const int Index = ListBox().ItemIndex();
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
  SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(Bar.Min()),
               static_cast<LPARAM>(Bar.Max()));
  SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(Bar.Position()), 0);
}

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
    std::wstring Caption = ToWide(Column.Caption);
    LVCOLUMNW Col{};
    Col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    Col.fmt = LVCFMT_LEFT;
    Col.cx = FBackend.Scale(Column.Width);
    Col.pszText = Caption.data();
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
                  ToWide(Item.Caption).c_str());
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

// ---------------------------------------------------------------------------------------------
// Timer

TWinTimerPeer::TWinTimerPeer(TTimer& Timer) : FOwner(Timer) {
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
  const bool Run = FOwner.Enabled() && FOwner.Interval() > 0;
  if (!Run) {
    Stop();
    return;
  }
  if (FId && FInterval == FOwner.Interval()) return;
  Stop();
  FInterval = FOwner.Interval();
  FId = SetTimer(nullptr, 0, static_cast<UINT>(FInterval), &TimerProc);
  if (FId) Timers()[FId] = this;
}

void CALLBACK TWinTimerPeer::TimerProc(HWND, UINT, UINT_PTR Id, DWORD) {
  const auto It = Timers().find(Id);
  if (It != Timers().end()) It->second->FOwner.NativeTimer();
}

// ---------------------------------------------------------------------------------------------
// TWin32Backend

TWin32Backend::TWin32Backend(bool Inert) : FInert(Inert) {
  if (FInert) return;
  INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&Controls);
  RegisterClasses();
  FDpi = WindowDpi(nullptr);
}

TWin32Backend::~TWin32Backend() {
  if (FFont) DeleteObject(FFont);
  for (HFONT Font : FRetiredFonts)
    DeleteObject(Font);
}

int TWin32Backend::Scale(int Design) const {
  return MulDiv(Design, FDpi, 96);
}

int TWin32Backend::Unscale(int Pixels) const {
  return MulDiv(Pixels, 96, FDpi);
}

void TWin32Backend::SetDpi(int Dpi) {
  if (Dpi > 0) FDpi = Dpi;
}

HFONT TWin32Backend::FontFor(const TFont& Font) {
  const int Height = Font.Height > 0 ? Font.Height : 11;
  if (FFont && FFontHeight == Height && FFontDpi == FDpi) return FFont;
  // The system's dialog face (Tahoma, Segoe UI) at the design's character height: the design
  // face, MS Sans Serif, is a bitmap font that does not scale.
  NONCLIENTMETRICSW Metrics{};
  Metrics.cbSize = sizeof Metrics;
  LOGFONTW Face{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0))
    Face = Metrics.lfMessageFont;
  else
    lstrcpynW(Face.lfFaceName, L"Tahoma", LF_FACESIZE);
  Face.lfHeight = -MulDiv(Height, FDpi, 96);
  Face.lfWidth = 0;
  HFONT New = CreateFontIndirectW(&Face);
  if (!New) return FFont;
  // The old font stays alive while controls may still use it: it goes with the backend. Fonts
  // change only with the dpi, so there are few.
  if (FFont) FRetiredFonts.push_back(FFont);
  FFont = New;
  FFontHeight = Height;
  FFontDpi = FDpi;
  return FFont;
}

int TWin32Backend::TextWidth(const TFont& Font, const std::string& Text) const {
  if (FInert) return -1;
  HDC Dc = CreateCompatibleDC(nullptr);
  if (!Dc) return -1;
  HGDIOBJ Old = SelectObject(Dc, const_cast<TWin32Backend*>(this)->FontFor(Font));
  const std::wstring Wide = ToWide(Text);
  SIZE Size{};
  const BOOL Ok = GetTextExtentPoint32W(Dc, Wide.c_str(), static_cast<int>(Wide.size()), &Size);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  if (!Ok) return -1;
  // Rounded up, so that the scaled width never clips the text.
  return (Size.cx * 96 + FDpi - 1) / FDpi;
}

namespace {

template <class TPeer, class TControlClass>
std::unique_ptr<TControlPeer> MakeWinPeer(TWin32Backend& Backend, TControlClass& Control) {
  if (Backend.Inert()) return std::make_unique<TControlPeer>();
  return std::make_unique<TPeer>(Backend, Control);
}

}  // namespace

std::unique_ptr<TControlPeer> TWin32Backend::CreateFormPeer(TForm& Form) {
  return MakeWinPeer<TWinFormPeer>(*this, Form);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreatePanelPeer(TPanel& Panel) {
  return MakeWinPeer<TWinPanelPeer>(*this, Panel);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateSplitterPeer(TSplitter& Splitter) {
  return MakeWinPeer<TWinSplitterPeer>(*this, Splitter);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateLabelPeer(TLabel& Label) {
  return MakeWinPeer<TWinLabelPeer>(*this, Label);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateButtonPeer(TButton& Button) {
  return MakeWinPeer<TWinButtonPeer>(*this, Button);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateMemoPeer(TMemo& Memo) {
  return MakeWinPeer<TWinMemoPeer>(*this, Memo);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateListBoxPeer(TListBox& ListBox) {
  return MakeWinPeer<TWinListBoxPeer>(*this, ListBox);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateProgressBarPeer(TProgressBar& Bar) {
  return MakeWinPeer<TWinProgressBarPeer>(*this, Bar);
}
std::unique_ptr<TControlPeer> TWin32Backend::CreateListViewPeer(TListView& List) {
  return MakeWinPeer<TWinListViewPeer>(*this, List);
}
std::unique_ptr<TTimerPeer> TWin32Backend::CreateTimerPeer(TTimer& Timer) {
  if (FInert) return std::make_unique<TTimerPeer>();
  return std::make_unique<TWinTimerPeer>(Timer);
}

bool Win32DisplayAvailable() {
  // Without a display wine refuses every window (error 1406); a hidden probe tells.
  HWND Probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!Probe) return false;
  DestroyWindow(Probe);
  return true;
}

HWND Win32HandleOf(const TControl& Control) {
  auto* Peer = dynamic_cast<TWinPeer*>(Control.Peer());
  return Peer ? Peer->Handle() : nullptr;
}

TWin32Backend* Win32BackendOf(const TControl& Control) {
  auto* Peer = dynamic_cast<TWinPeer*>(Control.Peer());
  return Peer ? &Peer->Backend() : nullptr;
}

UINT_PTR Win32TimerIdOf(const TTimer& Timer) {
  auto* Peer = dynamic_cast<TWinTimerPeer*>(Timer.Peer());
  return Peer ? Peer->Id() : 0;
}
