// The Win32 backend of the widget layer: native windows and common controls (version 6).
//
// One peer per control: form -> a top-level window of our own class placed by its client
// size; panel -> a child window of our own class that passes WM_COMMAND and WM_NOTIFY on to
// the peers of its children; splitter -> a child window of our own class that captures the
// mouse and reports it to TSplitter; label -> STATIC (SS_NOPREFIX); button -> BUTTON; memo ->
// multi-line EDIT; list box -> LISTBOX; progress bar -> PROGRESS_CLASS; list view -> a
// report-style owner-data ListView that reads its cells from the shared TListView on demand;
// timer -> SetTimer.
//
// Units: the shared layer works in design units (pixels at 96 dpi); this backend multiplies by
// Dpi()/96 on the way to the screen and divides on the way back (mouse positions, resizes). The
// process is per-monitor dpi aware through its manifest; a WM_DPICHANGED re-places everything
// at the new scale.
//
// Keyboard: no IsDialogMessage (it keeps Tab inside a multi-line EDIT and treats ids 1 and 2 as
// OK and Cancel, so that Enter or Escape would end the window). Every control is subclassed:
// each key going down reaches the shared layer first (Enter on a focused button clicks it
// there), then Tab and Shift+Tab move through TForm::TabOrderList; control ids start at 100.
//
// Main thread only. Without a display (no window can be made) the backend is inert: its peers
// do nothing, so a form can still be built and torn down (see gui/Application.h).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Backend.h"
#include "platform/Text.h"

class TWin32Backend : public TBackend {
 public:
  explicit TWin32Backend(bool Inert = false);
  ~TWin32Backend() override;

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
  // Measured with GDI in the font the controls use, at 96 dpi.
  int TextWidth(const TFont& Font, const std::string& Text) const override;

  bool Inert() const { return FInert; }
  // The screen resolution the controls are scaled to (96: no scaling).
  int Dpi() const { return FDpi; }
  int Scale(int Design) const;    // design units -> pixels
  int Unscale(int Pixels) const;  // pixels -> design units
  // The controls' font at the current dpi for a design font; owned by the backend.
  HFONT FontFor(const TFont& Font);
  // A new control id (100, 101, ...).
  int NextControlId() { return FNextId++; }
  // A monitor's dpi changed under the window: every peer is placed and given fonts again.
  void SetDpi(int Dpi);

 private:
  bool FInert;
  int FDpi = 96;
  int FNextId = 100;
  HFONT FFont = nullptr;
  std::vector<HFONT> FRetiredFonts;
  int FFontHeight = 0;  // design height of FFont
  int FFontDpi = 0;
};

// Whether a window can be made at all (false without a display under wine: error 1406).
bool Win32DisplayAvailable();

// The native window of a control (for a list view the ListView), or null when it has none (no
// peer yet, inert, or another backend's peer). Tests and the application use it.
HWND Win32HandleOf(const TControl& Control);

// The backend that made the control's peer, or null.
TWin32Backend* Win32BackendOf(const TControl& Control);

// The dpi of a window's monitor, or of the screen for a null window.
int Win32WindowDpi(HWND Handle);

// A window's text (GetWindowTextW) as narrow text.
NarrowString Win32WindowText(HWND Handle);

// The paths of a CF_HDROP block (a shell drop or the clipboard's file list), in its order;
// empty paths are left out. The block stays the caller's.
TStringList Win32DropPaths(HDROP Drop);

// The timer's native id (SetTimer with a null window), or 0 while it is not running.
UINT_PTR Win32TimerIdOf(const TTimer& Timer);
