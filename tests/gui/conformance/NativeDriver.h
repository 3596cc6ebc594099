// What the conformance suite needs from a native backend's test program: input as the user
// gives it (through the platform's own event path, not the shared layer's Native* entry points)
// and a reading of what the native widgets show. Each backend's test program supplies one
// driver (Driver()); the suite's tests are the same for all.
//
// Geometry is in design units (pixels at 96 dpi): the driver scales to and from the screen.
// Every wait is bounded: WaitUntil pumps the platform's events until a condition holds or the
// time is up.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ListView.h"

struct TDesignPoint {
  int X = 0, Y = 0;
};

// A context menu as the platform showed it: its items' captions ("" for a separator) and
// whether each could be chosen.
struct TNativeMenu {
  std::vector<std::string> Captions;
  std::vector<bool> Enabled;
};

// What the system clipboard holds, read through the platform: the files a file manager would
// paste (empty when none), whether they are offered as a copy (not a cut), and the plain text,
// its lines separated by LF.
struct TNativeClipboard {
  std::vector<std::string> Files;
  bool Copy = false;
  std::string Text;
};

class TNativeDriver {
 public:
  virtual ~TNativeDriver() = default;
  virtual const char* Name() const = 0;

  // Handles the platform's events that are waiting, waiting at most WaitMs for the first.
  virtual void Pump(int WaitMs) = 0;
  // Shows the form's window and waits until the platform shows it.
  virtual bool ShowAndWait(TForm& Form) = 0;

  // The user's input. Points are in the control's client area.
  virtual void Click(TControl& Control, TDesignPoint At, TShiftState Keys = 0) = 0;
  virtual void DoubleClick(TControl& Control, TDesignPoint At) = 0;
  virtual void ClickHeader(TListView& List, int Column) = 0;
  virtual void PressKey(uint16_t VirtualKey, TShiftState Keys = 0) = 0;  // to the focused widget
  virtual void TypeText(const std::string& Text) = 0;  // ASCII; '\n' presses Enter
  virtual void DragSplitter(TSplitter& Splitter, int Delta) = 0;
  // The right button clicked at a point of the control.
  virtual void RightClick(TControl& Control, TDesignPoint At) = 0;
  // Arranges for the next context menu that opens: the driver reads it (LastMenu) and picks the
  // item with this caption as the user would, or dismisses the menu when Caption is empty or
  // cannot be chosen. The test then opens the menu (a right click, a key).
  virtual void PlanMenuChoice(const std::string& Caption) = 0;
  // The menu that the last plan met; empty when none opened.
  virtual TNativeMenu LastMenu() = 0;
  // Files dropped from another program on the control, offered as copy, move or link.
  virtual void DropFiles(TControl& Control, const std::vector<std::string>& Paths) = 0;
  virtual TNativeClipboard ReadClipboard() = 0;
  virtual void ResizeWindow(TForm& Form, int ClientWidth, int ClientHeight) = 0;

  // What the native widgets show.
  virtual TRect NativeBounds(const TControl& Control) = 0;  // in the parent's client area
  virtual std::string NativeText(const TControl& Control) = 0;
  virtual std::vector<std::string> NativeItems(const TListBox& ListBox) = 0;
  virtual int NativeItemIndex(const TListBox& ListBox) = 0;
  virtual std::vector<std::string> NativeColumns(const TListView& List) = 0;
  virtual std::vector<std::vector<std::string>> NativeRows(const TListView& List) = 0;
  virtual std::vector<int> NativeSelection(const TListView& List) = 0;
  virtual int NativePosition(const TProgressBar& Bar) = 0;
  virtual TControl* NativeFocus(const TForm& Form) = 0;  // whose widget has the keyboard focus
  // The header's sort arrow: its column (-1: none) and whether it points the ascending way.
  virtual std::pair<int, bool> NativeSortArrow(const TListView& List) = 0;
  virtual TDesignPoint RowPoint(const TListView& List, int Row) = 0;  // middle of its first cell

  // Pumps events until Condition holds; false when it did not within TimeoutMs.
  bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs = 5000) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (!Condition()) {
      if (std::chrono::steady_clock::now() > End) return false;
      Pump(10);
    }
    return true;
  }
  // Lets the events that input caused arrive: pumps until none came for a few rounds (bounded).
  void Settle() {
    for (int Round = 0; Round < 5; ++Round)
      Pump(10);
  }
};

// The driver of the backend under test, made by its test program.
TNativeDriver& Driver();
