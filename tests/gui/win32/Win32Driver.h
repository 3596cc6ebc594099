// The conformance driver of the Win32 backend: real input through SendInput (the system's own
// input path: mouse capture, double-click timing, key states all as for a user), and the
// widgets read back with their own messages. Runs under wine on a virtual display.
#pragma once

#include <windows.h>

#include "conformance/NativeDriver.h"
#include "conformance/TestApplication.h"
#include "gui/win32/Win32Backend.h"

class TWin32Driver : public TNativeDriver {
 public:
  const char* Name() const override { return "win32"; }
  void Pump(int WaitMs) override;
  bool ShowAndWait(TForm& Form) override;

  void Click(TControl& Control, TDesignPoint At, TShiftState Keys = 0) override;
  void DoubleClick(TControl& Control, TDesignPoint At) override;
  void ClickHeader(TListView& List, int Column) override;
  void PressKey(uint16_t VirtualKey, TShiftState Keys = 0) override;
  void TypeText(const std::string& Text) override;
  void DragSplitter(TSplitter& Splitter, int Delta) override;
  void ResizeWindow(TForm& Form, int ClientWidth, int ClientHeight) override;
  void RightClick(TControl& Control, TDesignPoint At) override;
  // The plan runs from a thread timer, which the menu's own loop dispatches, and picks the item
  // with the keyboard (Down to it, Enter), as TrackPopupMenu leaves no item highlighted.
  void PlanMenuChoice(const std::string& Caption) override;
  TNativeMenu LastMenu() override;
  // WM_DROPFILES with a wide HDROP, as the shell sends it.
  void DropFiles(TControl& Control, const std::vector<std::string>& Paths) override;
  TNativeClipboard ReadClipboard() override;

  TRect NativeBounds(const TControl& Control) override;
  std::string NativeText(const TControl& Control) override;
  std::vector<std::string> NativeItems(const TListBox& ListBox) override;
  int NativeItemIndex(const TListBox& ListBox) override;
  std::vector<std::string> NativeColumns(const TListView& List) override;
  std::vector<std::vector<std::string>> NativeRows(const TListView& List) override;
  std::vector<int> NativeSelection(const TListView& List) override;
  int NativePosition(const TProgressBar& Bar) override;
  TControl* NativeFocus(const TForm& Form) override;
  std::pair<int, bool> NativeSortArrow(const TListView& List) override;
  TDesignPoint RowPoint(const TListView& List, int Row) override;

  // Low-level input, screen pixels.
  static POINT ScreenPoint(const TControl& Control, TDesignPoint At);
  static void MoveTo(POINT At);
  static void Button(bool Down);
  static void Key(WORD VirtualKey, bool Down);
  static void Modifiers(TShiftState Keys, bool Down);
};

// Pixels of design units on the backend's screen, and back.
int Px(int Design);
int Design(int Pixels);
