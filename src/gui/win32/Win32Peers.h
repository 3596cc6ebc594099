// The Win32 peers of the shared controls (see Win32Backend.h for the mapping). Internal to the
// backend: the application and the tests reach windows through Win32HandleOf.
//
// A peer owns its window and destroys it; the shared layer destroys children (and their peers)
// before their parent. Every window carries its peer as a window property, and every window is
// subclassed, so that keys, focus and the mouse reach the peer before the control's own code.
//
// Echo loops: a peer that shows a change of the shared layer sets FSyncing while it changes its
// window and ignores the notifications that change causes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "gui/Backend.h"
#include "gui/win32/Win32Backend.h"

class TWinPeer : public TControlPeer {
 public:
  TWinPeer(TWin32Backend& Backend, TControl& Control);
  ~TWinPeer() override;
  TWinPeer(const TWinPeer&) = delete;
  TWinPeer& operator=(const TWinPeer&) = delete;

  HWND Handle() const { return FHandle; }
  TControl& Control() const { return FControl; }
  TWin32Backend& Backend() const { return FBackend; }

  // WM_COMMAND and WM_NOTIFY that the parent window received from this control.
  virtual void Command(WORD Code) { (void)Code; }
  virtual LRESULT Notify(NMHDR& Header) {
    (void)Header;
    return 0;
  }
  // Messages to the window before its own procedure; Handled stops them there.
  virtual LRESULT Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled);
  // The dpi changed: font, bounds and whatever else is scaled.
  virtual void DpiChanged();

  void BoundsChanged() override;
  void CaptionChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void FocusChanged() override;

  static TWinPeer* FromHandle(HWND Handle);

 protected:
  // A key went down in the window: reported to the shared layer (NativeKeyDown). True when the
  // layer acted on it; the key's character is then dropped as well.
  bool KeyDown(WPARAM Key);
  // Makes the window as a child of the parent control's window (or top-level without one), at
  // the control's scaled bounds, with the control's caption, font, visibility and enabled state.
  void Make(const wchar_t* ClassName, DWORD Style, DWORD ExStyle);
  RECT ScaledBounds() const;

  TWin32Backend& FBackend;
  TControl& FControl;
  HWND FHandle = nullptr;
  bool FSyncing = false;
};

class TWinFormPeer : public TWinPeer {
 public:
  TWinFormPeer(TWin32Backend& Backend, TForm& Form);
  void BoundsChanged() override;
  void CaptionChanged() override;
  void VisibleChanged() override;
  void Show() override;
  void Close() override;
  LRESULT WindowMessage(UINT Msg, WPARAM W, LPARAM L);
  TForm& Form() const { return static_cast<TForm&>(FControl); }

 private:
  void PlaceByClientSize();
};

class TWinPanelPeer : public TWinPeer {
 public:
  TWinPanelPeer(TWin32Backend& Backend, TPanel& Panel);
};

class TWinSplitterPeer : public TWinPeer {
 public:
  TWinSplitterPeer(TWin32Backend& Backend, TSplitter& Splitter);
  LRESULT WindowMessage(UINT Msg, WPARAM W, LPARAM L);

 private:
  TSplitter& Splitter() const { return static_cast<TSplitter&>(FControl); }
};

class TWinLabelPeer : public TWinPeer {
 public:
  TWinLabelPeer(TWin32Backend& Backend, TLabel& Label);
};

class TWinButtonPeer : public TWinPeer {
 public:
  TWinButtonPeer(TWin32Backend& Backend, TButton& Button);
  void Command(WORD Code) override;
  LRESULT Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) override;
};

class TWinMemoPeer : public TWinPeer {
 public:
  TWinMemoPeer(TWin32Backend& Backend, TMemo& Memo);
  void Command(WORD Code) override;
  void CaptionChanged() override;
  LRESULT Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) override;  // WM_DROPFILES
};

class TWinListBoxPeer : public TWinPeer {
 public:
  TWinListBoxPeer(TWin32Backend& Backend, TListBox& ListBox);
  void Command(WORD Code) override;
  LRESULT Message(UINT Msg, WPARAM W, LPARAM L, bool& Handled) override;  // WM_DROPFILES
  void ItemsChanged() override;
  void ItemIndexChanged() override;
  void DpiChanged() override;

 private:
  TListBox& ListBox() const { return static_cast<TListBox&>(FControl); }
};

class TWinProgressBarPeer : public TWinPeer {
 public:
  TWinProgressBarPeer(TWin32Backend& Backend, TProgressBar& Bar);
  void PositionChanged() override;
};

class TWinTimerPeer : public TTimerPeer {
 public:
  explicit TWinTimerPeer(TTimer& Timer);
  ~TWinTimerPeer() override;
  void Changed() override;
  UINT_PTR Id() const { return FId; }

 private:
  static void CALLBACK TimerProc(HWND Window, UINT Msg, UINT_PTR Id, DWORD Time);
  void Stop();
  TTimer& FOwner;
  UINT_PTR FId = 0;
  int FInterval = 0;
};

// Modifier keys and mouse buttons held now.
TShiftState Win32ShiftState();

// ---------------------------------------------------------------------------------------------
// Shared by the backend's sources (Win32Backend.cpp, Win32Peers.cpp, Win32ListViewPeer.cpp).

// The window classes of our own windows, registered once by the first backend.
inline constexpr wchar_t Win32FormClass[] = L"CorvantisForm";
inline constexpr wchar_t Win32PanelClass[] = L"CorvantisPanel";
inline constexpr wchar_t Win32SplitterClass[] = L"CorvantisSplitter";
// The window property that holds a window's peer (TWinPeer::FromHandle).
inline constexpr wchar_t Win32PeerProperty[] = L"CorvantisPeer";

// The subclass every peer's window gets (id Win32SubclassId, the peer as its data): messages
// reach TWinPeer::Message before the window's own procedure.
inline constexpr UINT_PTR Win32SubclassId = 1;
LRESULT CALLBACK Win32SubclassProc(HWND Handle, UINT Msg, WPARAM W, LPARAM L, UINT_PTR Id,
                                   DWORD_PTR Ref);

// WM_COMMAND and WM_NOTIFY reach the parent window: hands them to the child's peer. True when a
// peer took the message; Result is then the answer.
bool Win32ForwardToChild(UINT Msg, WPARAM W, LPARAM L, LRESULT& Result);

// Functions of newer systems, loaded by name: _WIN32_WINNT 0x0601 hides them, and Windows 7
// lacks them. Null when the system has none.
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
template <class TProc>
TProc User32Proc(const char* Name) {
  HMODULE User32 = GetModuleHandleW(L"user32.dll");
  return User32 ? reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(User32, Name)))
                : nullptr;
}

// A wide string's characters as a writable buffer for the API (wchar_t is 16 bits on Windows).
inline wchar_t* WinBuffer(WideString& Text) {
  return reinterpret_cast<wchar_t*>(Text.data());
}
