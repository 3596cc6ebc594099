// Small owners for Win32 and COM resources: find handles, global memory blocks and their locks,
// COM references, task-allocator memory. Each releases what it holds when it goes out of scope,
// so that no early return leaks a handle or leaves a block locked. Header-only: a program links
// the system libraries of what it uses (kernel32 for the handles, ole32 for COM).
#pragma once

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <string>

// The platform's wide text as the Win32 API takes it (wchar_t is 16 bits on Windows). The pointer
// lives as long as the string and is NUL-terminated.
inline const wchar_t* WinText(const std::u16string& Text) {
  return reinterpret_cast<const wchar_t*>(Text.c_str());
}

// A handle closed by Close when it goes. Invalid: INVALID_HANDLE_VALUE (what a failed
// FindFirstFileW or CreateFileW answers) or null; nothing is closed then.
template <BOOL(WINAPI* Close)(HANDLE)>
class TScopedHandle {
 public:
  explicit TScopedHandle(HANDLE Handle) : FHandle(Handle) {}
  ~TScopedHandle() {
    if (Valid()) Close(FHandle);
  }
  TScopedHandle(const TScopedHandle&) = delete;
  TScopedHandle& operator=(const TScopedHandle&) = delete;
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

// A find handle of FindFirstFileW, closed with FindClose.
using TFindHandle = TScopedHandle<::FindClose>;
// A handle of CreateFileW, closed with CloseHandle.
using TFileHandle = TScopedHandle<::CloseHandle>;

// A global memory block, freed with GlobalFree unless handed over with Release.
class TGlobalBlock {
 public:
  explicit TGlobalBlock(HGLOBAL Block) : FBlock(Block) {}
  ~TGlobalBlock() {
    if (FBlock) GlobalFree(FBlock);
  }
  TGlobalBlock(const TGlobalBlock&) = delete;
  TGlobalBlock& operator=(const TGlobalBlock&) = delete;

  HGLOBAL Get() const { return FBlock; }
  // Gives up ownership: the caller (or the receiver of a medium) frees the block.
  HGLOBAL Release() {
    HGLOBAL Block = FBlock;
    FBlock = nullptr;
    return Block;
  }

 private:
  HGLOBAL FBlock;
};

// One lock of a global memory block, undone with GlobalUnlock. Data() is null when the lock
// failed (a null or discarded block); nothing is unlocked then.
class TGlobalLock {
 public:
  explicit TGlobalLock(HGLOBAL Block) : FBlock(Block), FData(Block ? GlobalLock(Block) : nullptr) {}
  ~TGlobalLock() {
    if (FData) GlobalUnlock(FBlock);
  }
  TGlobalLock(const TGlobalLock&) = delete;
  TGlobalLock& operator=(const TGlobalLock&) = delete;

  void* Data() const { return FData; }

 private:
  HGLOBAL FBlock;
  void* FData;
};

// One COM reference, released when the owner goes. Put() hands the address of the (empty) slot to
// a function that returns a new reference through an out-parameter.
template <class T>
class TComRef {
 public:
  TComRef() = default;
  ~TComRef() { Reset(); }
  TComRef(const TComRef&) = delete;
  TComRef& operator=(const TComRef&) = delete;

  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  T** Put() {
    Reset();
    return &FPtr;
  }
  void Reset() {
    if (FPtr) {
      T* Ptr = FPtr;
      FPtr = nullptr;
      Ptr->Release();
    }
  }

 private:
  T* FPtr = nullptr;
};

// Memory of the COM task allocator (item identifier lists, for example), freed with CoTaskMemFree.
struct TCoTaskMemFree {
  void operator()(void* Memory) const { CoTaskMemFree(Memory); }
};
template <class T>
using TCoTaskMemPtr = std::unique_ptr<T, TCoTaskMemFree>;
