// The clipboard on Win32: CF_UNICODETEXT, and files as CF_HDROP with a "Preferred DropEffect";
// owned by a message-only window of the process.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>

#include "gui/Clipboard.h"
#include "platform/winFileList.h"
#include "platform/winScoped.h"

namespace {

// The clipboard's owner: EmptyClipboard makes the window that opened the clipboard its owner,
// and SetClipboardData needs one. Made once, on the main thread, and kept.
HWND ClipboardOwner() {
  static HWND Owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  return Owner;
}

// Another program may hold the clipboard for a moment.
bool OpenTheClipboard(HWND Owner) {
  for (int Attempt = 0; Attempt < 10; ++Attempt) {
    if (OpenClipboard(Owner)) return true;
    Sleep(5);
  }
  return false;
}

// A new movable block holding Size bytes copied from Data; null when it cannot be made.
HGLOBAL BlockOf(const void* Data, std::size_t Size) {
  TGlobalBlock Block(GlobalAlloc(GMEM_MOVEABLE, Size));
  {
    const TGlobalLock Lock(Block.Get());
    if (!Lock.Data()) return nullptr;
    std::copy_n(static_cast<const char*>(Data), Size, static_cast<char*>(Lock.Data()));
  }
  return Block.Release();
}

HGLOBAL TextBlock(const WideString& Text) {
  WideString Terminated = Text;
  Terminated.push_back(u'\0');
  return BlockOf(Terminated.data(), Terminated.size() * sizeof(char16_t));
}

// Hands Block to the open clipboard, which owns it once it took it.
void Put(UINT Format, HGLOBAL Block) {
  if (Block && !SetClipboardData(Format, Block)) GlobalFree(Block);
}

}  // namespace

void PlatformClipboardSetText(const WideString& Text) {
  HWND Owner = ClipboardOwner();
  if (!Owner || !OpenTheClipboard(Owner)) return;
  EmptyClipboard();
  Put(CF_UNICODETEXT, TextBlock(Text));
  CloseClipboard();
}

void PlatformClipboardSetFiles(const std::vector<WideString>& Paths) {
  HWND Owner = ClipboardOwner();
  if (!Owner || !OpenTheClipboard(Owner)) return;
  EmptyClipboard();
  // The wide file list keeps every path exact. Explorer reads the drop effect to tell a copy
  // from a cut: without it a paste may move the files.
  Put(CF_HDROP, BuildWideFileListBlock(Paths));
  const DWORD Effect = DROPEFFECT_COPY;
  Put(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT), BlockOf(&Effect, sizeof Effect));
  Put(CF_UNICODETEXT, TextBlock(PathLines(Paths)));
  CloseClipboard();
}
