// Scoped owners of GDI device contexts and of an object selected into one, so that no early
// return leaves a context held or an object selected. Main thread only, like every window.
#pragma once

#include <windows.h>

// A window's device context (GetDC; the screen's for a null window), released with ReleaseDC.
// Get() is null when none could be had.
class TWindowDC {
 public:
  explicit TWindowDC(HWND Window) : FWindow(Window), FDc(GetDC(Window)) {}
  ~TWindowDC() {
    if (FDc) ReleaseDC(FWindow, FDc);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return FDc; }

 private:
  HWND FWindow;
  HDC FDc;
};

// A memory device context compatible with the screen, deleted with DeleteDC.
class TMemoryDC {
 public:
  TMemoryDC() : FDc(CreateCompatibleDC(nullptr)) {}
  ~TMemoryDC() {
    if (FDc) DeleteDC(FDc);
  }
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  HDC Get() const { return FDc; }

 private:
  HDC FDc;
};

// Object selected into a device context for a scope; the one it replaced is put back. The
// context must outlive this owner (declare it first).
class TSelectedObject {
 public:
  TSelectedObject(HDC Dc, HGDIOBJ Object) : FDc(Dc), FOld(SelectObject(Dc, Object)) {}
  ~TSelectedObject() {
    if (FOld) SelectObject(FDc, FOld);
  }
  TSelectedObject(const TSelectedObject&) = delete;
  TSelectedObject& operator=(const TSelectedObject&) = delete;

 private:
  HDC FDc;
  HGDIOBJ FOld;
};
