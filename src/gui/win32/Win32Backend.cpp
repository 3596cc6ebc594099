/*
 * Implements the Win32 backend. The form, panel and splitter window classes are registered once;
 * their procedures send each message to the peer found for the handle or, for panels, on to a
 * child. One peer is made per control through MakeWinPeer, which returns a do-nothing base peer
 * while the backend is inert. Scale and Unscale convert between design units at 96 dpi and pixels
 * with MulDiv on FDpi. FontFor keeps one font per design height and dpi and keeps replaced fonts
 * until the backend is destroyed.
 */
#include "gui/win32/Win32Backend.h"

#include <algorithm>
#include <vector>

#include "gui/win32/Win32Gdi.h"
#include "gui/win32/Win32ListViewPeer.h"
#include "gui/win32/Win32Peers.h"
#include "platform/Text.h"
#include "platform/winScoped.h"

namespace {

// When no form peer is found for the handle, the message gets default processing.
LRESULT CALLBACK FormProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L) {
  if (auto* Peer = dynamic_cast<TWinFormPeer*>(TWinPeer::FromHandle(Handle)))
    return Peer->WindowMessage(Msg, W, L);
  return DefWindowProcW(Handle, Msg, W, L);
}

LRESULT CALLBACK PanelProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L) {
  LRESULT Result = 0;
  // Win32ForwardToChild reports whether it handled the message and fills Result; anything it
  // leaves goes to default processing.
  if (Win32ForwardToChild(Msg, W, L, Result)) return Result;
  return DefWindowProcW(Handle, Msg, W, L);
}

LRESULT CALLBACK SplitterProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L) {
  if (auto* Peer = dynamic_cast<TWinSplitterPeer*>(TWinPeer::FromHandle(Handle)))
    return Peer->WindowMessage(Msg, W, L);
  return DefWindowProcW(Handle, Msg, W, L);
}

void RegisterWindowClasses() {
  // The static flag makes registration happen once per process, even for several backends; it is
  // set first, so a failed RegisterClassExW is not retried.
  static bool Done = false;
  if (Done) return;
  Done = true;
  HINSTANCE Instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW Class{};
  Class.cbSize = sizeof Class;
  Class.hInstance = Instance;
  Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one is accepted as a class background brush.
  Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

  Class.lpfnWndProc = &FormProc;
  Class.lpszClassName = Win32FormClass;
  // The executable's icon resource 1 is used, with the stock application icon as fallback; hIcon
  // is cleared after the form class so panels and splitters get none.
  Class.hIcon = LoadIconW(Instance, MAKEINTRESOURCEW(1));
  if (!Class.hIcon) Class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&Class);
  Class.hIcon = nullptr;

  Class.lpfnWndProc = &PanelProc;
  Class.lpszClassName = Win32PanelClass;
  RegisterClassExW(&Class);

  Class.lpfnWndProc = &SplitterProc;
  Class.lpszClassName = Win32SplitterClass;
  Class.hCursor = nullptr;  // set by WM_SETCURSOR: the direction depends on the bar
  RegisterClassExW(&Class);
}

}  // namespace

int Win32WindowDpi(HWND Handle) {
  // Resolved once, since GetDpiForWindow may be absent. Without it or a positive answer, the
  // screen's LOGPIXELSY is used, and 96 if that is also unusable.
  static const auto GetDpiForWindow = User32Proc<TGetDpiForWindow>("GetDpiForWindow");
  if (GetDpiForWindow && Handle) {
    const UINT Dpi = GetDpiForWindow(Handle);
    if (Dpi > 0) return static_cast<int>(Dpi);
  }
  const TWindowDC Screen(nullptr);
  const int Dpi = Screen.Get() ? GetDeviceCaps(Screen.Get(), LOGPIXELSY) : 96;
  return Dpi > 0 ? Dpi : 96;
}

NarrowString Win32WindowText(HWND Handle) {
  const int Length = GetWindowTextLengthW(Handle);
  // One extra unit for the terminator. GetWindowTextW returns the count copied, so the resize
  // drops the terminator, and a zero or negative count gives empty text.
  WideString Text(static_cast<std::size_t>(std::max(Length, 0)) + 1, u'\0');
  const int Got = GetWindowTextW(Handle, WinBuffer(Text), static_cast<int>(Text.size()));
  Text.resize(static_cast<std::size_t>(std::max(Got, 0)));
  return WideToNarrow(Text);
}

TStringList Win32DropPaths(HDROP Drop) {
  TStringList Paths;
  // The index 0xFFFFFFFF asks DragQueryFileW for the number of files, not a name.
  const UINT Count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT I = 0; I < Count; ++I) {
    const UINT Length = DragQueryFileW(Drop, I, nullptr, 0);
    WideString Path(Length + 1, u'\0');
    // The resize keeps only the characters actually copied.
    Path.resize(DragQueryFileW(Drop, I, WinBuffer(Path), Length + 1));
    if (!Path.empty()) Paths.push_back(WideToNarrow(Path));
  }
  return Paths;
}

// ---------------------------------------------------------------------------------------------
// TWin32Backend

TWin32Backend::TWin32Backend(bool Inert) : FInert(Inert) {
  // An inert backend touches no controls or classes and keeps FDpi at 96.
  if (FInert) return;
  INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&Controls);
  RegisterWindowClasses();
  FDpi = Win32WindowDpi(nullptr);
}

TWin32Backend::~TWin32Backend() {
  if (FFont) DeleteObject(FFont);
  for (HFONT Font : FRetiredFonts)
    DeleteObject(Font);
}

// At 144 dpi, Scale(100) gives 150 and Unscale(150) gives 100; MulDiv rounds to the nearest
// integer.
int TWin32Backend::Scale(int Design) const {
  return MulDiv(Design, FDpi, 96);
}

int TWin32Backend::Unscale(int Pixels) const {
  return MulDiv(Pixels, 96, FDpi);
}

void TWin32Backend::SetDpi(int Dpi) {
  // Non-positive values are ignored, so Scale and Unscale never divide by zero.
  if (Dpi > 0) FDpi = Dpi;
}

HFONT TWin32Backend::FontFor(const TFont& Font) {
  // A non-positive design height becomes 11. The cache matches on height and dpi only, so two
  // fonts differing in other fields share one HFONT.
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
  // A negative lfHeight asks for character height. For example, 11 at 120 dpi gives MulDiv(11,
  // 120, 96) = 14, so the value is -14.
  Face.lfHeight = -MulDiv(Height, FDpi, 96);
  Face.lfWidth = 0;
  HFONT New = CreateFontIndirectW(&Face);
  // On failure the previous font, possibly null, is returned unchanged.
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
  const TMemoryDC Dc;
  if (!Dc.Get()) return -1;
  // FontFor may update the font cache, hence the const_cast in this const method.
  const TSelectedObject Selected(Dc.Get(), const_cast<TWin32Backend*>(this)->FontFor(Font));
  const WideString Wide = NarrowToWide(Text);
  SIZE Size{};
  const BOOL Ok =
      GetTextExtentPoint32W(Dc.Get(), WinText(Wide), static_cast<int>(Wide.size()), &Size);
  if (!Ok) return -1;
  // Rounded up, so that the scaled width never clips the text.
  return (Size.cx * 96 + FDpi - 1) / FDpi;
}

namespace {

template <class TPeer, class TControlClass>
std::unique_ptr<TControlPeer> MakeWinPeer(TWin32Backend& Backend, TControlClass& Control) {
  // The inert backend hands out the base peer, which makes no window.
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
  // As with controls, an inert backend gives the base timer peer, which starts no timer.
  if (FInert) return std::make_unique<TTimerPeer>();
  return std::make_unique<TWinTimerPeer>(Timer);
}

bool Win32DisplayAvailable() {
  // Without a display wine refuses every window (error 1406); a hidden probe tells.
  HWND Probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  // If even a hidden 1x1 STATIC cannot be created, there is no display.
  if (!Probe) return false;
  DestroyWindow(Probe);
  return true;
}

HWND Win32HandleOf(const TControl& Control) {
  // The cast yields null for a base peer from an inert backend and for any peer that is not a
  // TWinPeer.
  auto* Peer = dynamic_cast<TWinPeer*>(Control.Peer());
  return Peer ? Peer->Handle() : nullptr;
}

TWin32Backend* Win32BackendOf(const TControl& Control) {
  auto* Peer = dynamic_cast<TWinPeer*>(Control.Peer());
  return Peer ? &Peer->Backend() : nullptr;
}

UINT_PTR Win32TimerIdOf(const TTimer& Timer) {
  auto* Peer = dynamic_cast<TWinTimerPeer*>(Timer.Peer());
  // A timer without a TWinTimerPeer reports 0, the same value as one not running.
  return Peer ? Peer->Id() : 0;
}
