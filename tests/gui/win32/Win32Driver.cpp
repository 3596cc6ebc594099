/*
 * Drives the Win32 backend's windows the way a user would, for the shared conformance tests. It
 * sends mouse and keyboard input with SendInput in absolute screen coordinates, converts design
 * units to pixels through the backend's scale, and reads back what the native controls show
 * through their window messages. Most input methods end with Settle before the test checks the
 * result. Context menus need PlanMenuChoice to be called before the right click: it arms a timer
 * that finds the popup, records its items into the shared Plan, and picks the planned item with
 * keys, and LastMenu returns what the timer recorded.
 */
#include "win32/Win32Driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <functional>
#include <memory>

#include "gui/Application.h"
#include "platform/Text.h"
#include "platform/winFileList.h"

namespace {

// The static_cast presumes the current backend is the Win32 one; Px and Design take their scale
// from it.
TWin32Backend& Backend() {
  return *static_cast<TWin32Backend*>(CurrentBackend());
}

void SendOne(INPUT& Input) {
  SendInput(1, &Input, sizeof Input);
}

// The cursor moves once and every press and release pair lands on that same point, so Times 2
// gives a double click with no pause between the pairs.
void Click(POINT At, int Times) {
  TWin32Driver::MoveTo(At);
  for (int I = 0; I < Times; ++I) {
    TWin32Driver::Button(true);
    TWin32Driver::Button(false);
  }
}

// Pre-order, depth first: each child is added before the children of that child, and only windowed
// controls are descended into.
void CollectControls(const TWinControl& Container, std::vector<const TControl*>& Out) {
  for (const auto& Child : Container.Controls()) {
    Out.push_back(Child.get());
    if (auto* W = dynamic_cast<const TWinControl*>(Child.get())) CollectControls(*W, Out);
  }
}

}  // namespace

// Converts design units to pixels at the backend's scale; Design below goes the other way.
int Px(int Design) {
  return Backend().Scale(Design);
}
int Design(int Pixels) {
  return Backend().Unscale(Pixels);
}

// One driver for the whole program, made on first use.
TNativeDriver& Driver() {
  static TWin32Driver Instance;
  return Instance;
}

// Waits up to WaitMs for any input to arrive, or returns as soon as some does, then dispatches
// every queued message without waiting again.
void TWin32Driver::Pump(int WaitMs) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(WaitMs), QS_ALLINPUT);
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

// Returns false without showing the form if it has no window handle; otherwise Settle runs even
// when the wait timed out, and the result reports whether the window became visible.
bool TWin32Driver::ShowAndWait(TForm& Form) {
  HWND Window = Win32HandleOf(Form);
  if (!Window) return false;
  Form.Show();
  const bool Shown = WaitUntil([&] { return IsWindowVisible(Window) != FALSE; });
  Settle();
  return Shown;
}

// At is in design units relative to the control's client area; it is scaled to pixels first, then
// mapped to the screen.
POINT TWin32Driver::ScreenPoint(const TControl& Control, TDesignPoint At) {
  POINT P{Px(At.X), Px(At.Y)};
  ClientToScreen(Win32HandleOf(Control), &P);
  return P;
}

void TWin32Driver::MoveTo(POINT At) {
  // Absolute coordinates on every event: a separate SetCursorPos would click at the old place.
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  INPUT Input{};
  Input.type = INPUT_MOUSE;
  // Absolute input spans 0..65535 across the primary screen, rounded to the nearest value. With W
  // 1920 and x 960: (960*65535+960)/1919 = 32785. The 64-bit product avoids overflow, and
  // max(W-1,1) keeps the divisor above zero.
  Input.mi.dx = static_cast<LONG>((At.x * 65535LL + W / 2) / std::max(W - 1, 1));
  Input.mi.dy = static_cast<LONG>((At.y * 65535LL + H / 2) / std::max(H - 1, 1));
  Input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendOne(Input);
}

// Sends the press or release with MOVE and ABSOLUTE at the current cursor position, so it lands
// exactly where the last MoveTo left the cursor.
void TWin32Driver::Button(bool Down) {
  POINT At;
  GetCursorPos(&At);
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  INPUT Input{};
  Input.type = INPUT_MOUSE;
  Input.mi.dx = static_cast<LONG>((At.x * 65535LL + W / 2) / std::max(W - 1, 1));
  Input.mi.dy = static_cast<LONG>((At.y * 65535LL + H / 2) / std::max(H - 1, 1));
  Input.mi.dwFlags =
      MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | (Down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  SendOne(Input);
}

// Both the virtual key and its scan code are filled in. Delete is flagged as an extended key so it
// arrives as the dedicated Delete key rather than the keypad one.
void TWin32Driver::Key(WORD VirtualKey, bool Down) {
  INPUT Input{};
  Input.type = INPUT_KEYBOARD;
  Input.ki.wVk = VirtualKey;
  Input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VirtualKey, MAPVK_VK_TO_VSC));
  Input.ki.dwFlags = Down ? 0 : KEYEVENTF_KEYUP;
  if (VirtualKey == VK_DELETE) Input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendOne(Input);
}

// Presses and releases both go in the order Shift, Ctrl, Alt; releases are not reversed.
void TWin32Driver::Modifiers(TShiftState Keys, bool Down) {
  if (Keys & ssShift) Key(VK_SHIFT, Down);
  if (Keys & ssCtrl) Key(VK_CONTROL, Down);
  if (Keys & ssAlt) Key(VK_MENU, Down);
}

// The modifiers are held down only around the single click.
void TWin32Driver::Click(TControl& Control, TDesignPoint At, TShiftState Keys) {
  Modifiers(Keys, true);
  ::Click(ScreenPoint(Control, At), 1);
  Modifiers(Keys, false);
  Settle();
}

void TWin32Driver::DoubleClick(TControl& Control, TDesignPoint At) {
  ::Click(ScreenPoint(Control, At), 2);
  Settle();
}

// Header_GetItemRect gives coordinates in the header's client area, so the centre is mapped from
// the header window, not from the list. If the rectangle is not filled, R stays zero and the click
// goes to the header's origin.
void TWin32Driver::ClickHeader(TListView& List, int Column) {
  HWND Header = reinterpret_cast<HWND>(SendMessageW(Win32HandleOf(List), LVM_GETHEADER, 0, 0));
  RECT R{};
  Header_GetItemRect(Header, Column, &R);
  POINT At{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  ClientToScreen(Header, &At);
  ::Click(At, 1);
  Settle();
}

// Order: modifiers down, key down, key up, modifiers up, then Settle.
void TWin32Driver::PressKey(uint16_t VirtualKey, TShiftState Keys) {
  Modifiers(Keys, true);
  Key(VirtualKey, true);
  Key(VirtualKey, false);
  Modifiers(Keys, false);
  Settle();
}

// A newline becomes a Return key press. Every other byte goes out as a Unicode packet whose code
// unit is the byte's value, for example 'a' as 0x61, with wVk left at zero.
void TWin32Driver::TypeText(const std::string& Text) {
  for (const char Ch : Text) {
    if (Ch == '\n') {
      Key(VK_RETURN, true);
      Key(VK_RETURN, false);
      continue;
    }
    for (const bool Down : {true, false}) {
      INPUT Input{};
      Input.type = INPUT_KEYBOARD;
      Input.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(Ch));
      Input.ki.dwFlags = KEYEVENTF_UNICODE | (Down ? 0 : KEYEVENTF_KEYUP);
      SendOne(Input);
    }
  }
  Settle();
}

// Presses at the splitter's middle and moves in four equal steps along its axis, with Settle after
// each. For a 10-pixel delta the steps are 2, 5, 7 and 10, because of integer division.
void TWin32Driver::DragSplitter(TSplitter& Splitter, int Delta) {
  const POINT From = ScreenPoint(Splitter, {Splitter.Width() / 2, Splitter.Height() / 2});
  MoveTo(From);
  Button(true);
  Settle();
  const bool Sideways = Splitter.Vertical();
  for (int Step = 1; Step <= 4; ++Step) {
    const int D = Px(Delta) * Step / 4;
    MoveTo(POINT{From.x + (Sideways ? D : 0), From.y + (Sideways ? 0 : D)});
    Settle();
  }
  Button(false);
  Settle();
}

// Turns the wanted client size into an outer window size using the window's own styles, then
// resizes without moving, reordering or activating it. The FALSE argument means a menu bar is not
// counted.
void TWin32Driver::ResizeWindow(TForm& Form, int ClientWidth, int ClientHeight) {
  HWND Window = Win32HandleOf(Form);
  RECT R{0, 0, Px(ClientWidth), Px(ClientHeight)};
  AdjustWindowRectEx(&R, static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_EXSTYLE)));
  SetWindowPos(Window, nullptr, 0, 0, R.right - R.left, R.bottom - R.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Settle();
}

// A form reports the shared layer's Left and Top with its native client size. A child reports its
// window rectangle mapped into its parent's client area, and its width and height are differences
// of the converted edges.
TRect TWin32Driver::NativeBounds(const TControl& Control) {
  HWND Window = Win32HandleOf(Control);
  RECT R{};
  if (!Control.Parent()) {
    GetClientRect(Window, &R);
    return {Control.Left(), Control.Top(), Design(R.right), Design(R.bottom)};
  }
  GetWindowRect(Window, &R);
  MapWindowPoints(nullptr, Win32HandleOf(*Control.Parent()), reinterpret_cast<POINT*>(&R), 2);
  return {Design(R.left), Design(R.top), Design(R.right) - Design(R.left),
          Design(R.bottom) - Design(R.top)};
}

std::string TWin32Driver::NativeText(const TControl& Control) {
  return Win32WindowText(Win32HandleOf(Control));
}

std::vector<std::string> TWin32Driver::NativeItems(const TListBox& ListBox) {
  HWND Box = Win32HandleOf(ListBox);
  std::vector<std::string> Items;
  const int Count = static_cast<int>(SendMessageW(Box, LB_GETCOUNT, 0, 0));
  for (int I = 0; I < Count; ++I) {
    // The buffer has one extra character for the terminator, which the resize below drops.
    std::u16string Text(static_cast<std::size_t>(SendMessageW(Box, LB_GETTEXTLEN, I, 0)) + 1, 0);
    SendMessageW(Box, LB_GETTEXT, I, reinterpret_cast<LPARAM>(Text.data()));
    Text.resize(Text.size() - 1);
    Items.push_back(WideToNarrow(Text));
  }
  return Items;
}

// LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected.
int TWin32Driver::NativeItemIndex(const TListBox& ListBox) {
  return static_cast<int>(SendMessageW(Win32HandleOf(ListBox), LB_GETCURSEL, 0, 0));
}

// Header texts longer than 255 characters come back cut to that length.
std::vector<std::string> TWin32Driver::NativeColumns(const TListView& List) {
  HWND Header = reinterpret_cast<HWND>(SendMessageW(Win32HandleOf(List), LVM_GETHEADER, 0, 0));
  std::vector<std::string> Columns;
  const int Count = Header_GetItemCount(Header);
  for (int I = 0; I < Count; ++I) {
    wchar_t Text[256] = {};
    HDITEMW Item{};
    Item.mask = HDI_TEXT;
    Item.pszText = Text;
    Item.cchTextMax = 256;
    SendMessageW(Header, HDM_GETITEMW, I, reinterpret_cast<LPARAM>(&Item));
    Columns.push_back(WideToNarrow(reinterpret_cast<const char16_t*>(Text)));
  }
  return Columns;
}

// Reads rows by columns, taking the column count from the header, with each cell cut to 1023
// characters.
std::vector<std::vector<std::string>> TWin32Driver::NativeRows(const TListView& List) {
  HWND View = Win32HandleOf(List);
  const int Rows = static_cast<int>(SendMessageW(View, LVM_GETITEMCOUNT, 0, 0));
  HWND Header = reinterpret_cast<HWND>(SendMessageW(View, LVM_GETHEADER, 0, 0));
  const int Columns = Header_GetItemCount(Header);
  std::vector<std::vector<std::string>> Result;
  for (int R = 0; R < Rows; ++R) {
    std::vector<std::string> Row;
    for (int C = 0; C < Columns; ++C) {
      wchar_t Text[1024] = {};
      LVITEMW Item{};
      Item.iSubItem = C;
      Item.pszText = Text;
      Item.cchTextMax = 1024;
      SendMessageW(View, LVM_GETITEMTEXTW, R, reinterpret_cast<LPARAM>(&Item));
      Row.push_back(WideToNarrow(reinterpret_cast<const char16_t*>(Text)));
    }
    Result.push_back(Row);
  }
  return Result;
}

// Starting from -1 makes LVM_GETNEXTITEM return the first selected row; the loop ends when it
// returns -1, so rows come in ascending order.
std::vector<int> TWin32Driver::NativeSelection(const TListView& List) {
  HWND View = Win32HandleOf(List);
  std::vector<int> Rows;
  int I = -1;
  while ((I = static_cast<int>(
              SendMessageW(View, LVM_GETNEXTITEM, static_cast<WPARAM>(I), LVNI_SELECTED))) >= 0)
    Rows.push_back(I);
  return Rows;
}

int TWin32Driver::NativePosition(const TProgressBar& Bar) {
  return static_cast<int>(SendMessageW(Win32HandleOf(Bar), PBM_GETPOS, 0, 0));
}

// Returns null when focus lies outside every control of the form. The Focus check keeps controls
// without a handle from matching a null focus.
TControl* TWin32Driver::NativeFocus(const TForm& Form) {
  HWND Focus = GetFocus();
  std::vector<const TControl*> All;
  CollectControls(Form, All);
  for (const TControl* C : All)
    if (Focus && Win32HandleOf(*C) == Focus) return const_cast<TControl*>(C);
  return nullptr;
}

// Reports the first column whose header shows an arrow, with true meaning ascending; {-1, true}
// means no arrow.
std::pair<int, bool> TWin32Driver::NativeSortArrow(const TListView& List) {
  HWND Header = reinterpret_cast<HWND>(SendMessageW(Win32HandleOf(List), LVM_GETHEADER, 0, 0));
  const int Count = Header_GetItemCount(Header);
  for (int I = 0; I < Count; ++I) {
    HDITEMW Item{};
    Item.mask = HDI_FORMAT;
    SendMessageW(Header, HDM_GETITEMW, I, reinterpret_cast<LPARAM>(&Item));
    if (Item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) return {I, (Item.fmt & HDF_SORTUP) != 0};
  }
  return {-1, true};
}

// LVM_GETITEMRECT reads which part to measure from R.left, so LVIR_LABEL is set there before the
// call.
TDesignPoint TWin32Driver::RowPoint(const TListView& List, int Row) {
  RECT R{};
  R.left = LVIR_LABEL;
  SendMessageW(Win32HandleOf(List), LVM_GETITEMRECT, static_cast<WPARAM>(Row),
               reinterpret_cast<LPARAM>(&R));
  return {Design((R.left + R.right) / 2), Design((R.top + R.bottom) / 2)};
}

// ---------------------------------------------------------------------------------------------
// Context menus, drops and the clipboard

namespace {

// Caption is the item to choose, Seen holds what the menu showed, Started is the tick count used
// for the 5-second limit, and Timer is the id of the thread timer.
struct TMenuPlan {
  std::string Caption;
  TNativeMenu Seen;
  DWORD Started = 0;
  UINT_PTR Timer = 0;
};
// One plan at a time, shared by PlanMenuChoice, MenuPlanTimer and LastMenu.
TMenuPlan Plan;

void Tap(WORD VirtualKey) {
  TWin32Driver::Key(VirtualKey, true);
  TWin32Driver::Key(VirtualKey, false);
}

// Polls for a visible popup menu window; after 5000 ms without one it stops the timer. The
// unsigned tick subtraction stays correct across wraparound. Once the menu is found, the timer is
// killed so the menu is read only once.
void CALLBACK MenuPlanTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND Popup = FindWindowW(L"#32768", nullptr);
  if (!Popup || !IsWindowVisible(Popup)) {
    if (GetTickCount() - Plan.Started > 5000) {
      KillTimer(nullptr, Plan.Timer);
      Plan.Timer = 0;
    }
    return;
  }
  KillTimer(nullptr, Plan.Timer);
  Plan.Timer = 0;
  auto Menu = reinterpret_cast<HMENU>(SendMessageW(Popup, MN_GETHMENU, 0, 0));
  // Downs counts the Down presses needed from no highlight. For Open, separator, Copy (grayed),
  // Paste, choosing Paste gives 3. It stays 0, and Escape closes the menu, when the caption is
  // empty, absent or disabled.
  int Downs = 0, Steps = 0;
  const int Count = Menu ? GetMenuItemCount(Menu) : 0;
  for (int I = 0; I < Count; ++I) {
    MENUITEMINFOW Info{};
    Info.cbSize = sizeof Info;
    Info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    wchar_t Text[256] = {};
    Info.dwTypeData = Text;
    Info.cch = 255;
    GetMenuItemInfoW(Menu, static_cast<UINT>(I), TRUE, &Info);
    const bool Separator = Info.fType & MFT_SEPARATOR;
    const bool Enabled = !Separator && !(Info.fState & MFS_DISABLED);
    const std::string Caption =
        Separator ? std::string() : WideToNarrow(reinterpret_cast<char16_t*>(Text));
    Plan.Seen.Captions.push_back(Caption);
    Plan.Seen.Enabled.push_back(Enabled);
    // The keyboard passes over separators only (a grayed item is highlighted, not chosen).
    if (!Separator) ++Steps;
    if (!Downs && Enabled && !Plan.Caption.empty() && Caption == Plan.Caption) Downs = Steps;
  }
  if (Downs == 0) {
    Tap(VK_ESCAPE);
    return;
  }
  for (int I = 0; I < Downs; ++I)
    Tap(VK_DOWN);
  Tap(VK_RETURN);
}

}  // namespace

// Moves first, then sends the right button's press and release at the same absolute point.
void TWin32Driver::RightClick(TControl& Control, TDesignPoint At) {
  const POINT Point = ScreenPoint(Control, At);
  MoveTo(Point);
  // Absolute coordinates on every event, as for the left button.
  const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
  for (const bool Down : {true, false}) {
    INPUT Input{};
    Input.type = INPUT_MOUSE;
    Input.mi.dx = static_cast<LONG>((Point.x * 65535LL + W / 2) / std::max(W - 1, 1));
    Input.mi.dy = static_cast<LONG>((Point.y * 65535LL + H / 2) / std::max(H - 1, 1));
    Input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                       (Down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
    SendOne(Input);
  }
  Settle();
}

// Must run before the action that opens the menu. It kills any pending timer and clears Seen. The
// thread timer fires from whichever message loop runs next, including the menu's own.
void TWin32Driver::PlanMenuChoice(const std::string& Caption) {
  if (Plan.Timer) KillTimer(nullptr, Plan.Timer);
  Plan = TMenuPlan();
  Plan.Caption = Caption;
  Plan.Started = GetTickCount();
  Plan.Timer = SetTimer(nullptr, 0, 20, &MenuPlanTimer);
}

TNativeMenu TWin32Driver::LastMenu() {
  return Plan.Seen;
}

// WM_DROPFILES is sent synchronously, so the control's drop handling has run when SendMessageW
// returns.
void TWin32Driver::DropFiles(TControl& Control, const std::vector<std::string>& Paths) {
  std::vector<WideString> Wide;
  for (const std::string& Path : Paths)
    Wide.push_back(NarrowToWide(Path));
  // The receiver frees the block (DragFinish), as a drop's receiver does.
  HGLOBAL Block = BuildWideFileListBlock(Wide);
  ASSERT_NE(Block, nullptr);
  SendMessageW(Win32HandleOf(Control), WM_DROPFILES, reinterpret_cast<WPARAM>(Block), 0);
  Settle();
}

// Returns an empty result if the clipboard cannot be opened; each format is read only if it is
// present. Copy is true only when the preferred effect is exactly DROPEFFECT_COPY.
TNativeClipboard TWin32Driver::ReadClipboard() {
  TNativeClipboard Out;
  if (!OpenClipboard(nullptr)) return Out;
  if (auto Drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
    Out.Files = Win32DropPaths(Drop);
  }
  if (HANDLE Effect = GetClipboardData(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT))) {
    if (const auto* Value = static_cast<const DWORD*>(GlobalLock(Effect))) {
      Out.Copy = *Value == DROPEFFECT_COPY;
      GlobalUnlock(Effect);
    }
  }
  if (HANDLE Text = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* Chars = static_cast<const char16_t*>(GlobalLock(Text))) {
      std::u16string Lines(Chars);
      GlobalUnlock(Text);
      // Erasing each \r turns line ends into \n, so "a\r\nb" becomes "a\nb".
      for (std::size_t At; (At = Lines.find(u"\r\n")) != std::u16string::npos;)
        Lines.erase(At, 1);
      Out.Text = WideToNarrow(Lines);
    }
  }
  CloseClipboard();
  return Out;
}
