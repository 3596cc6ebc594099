// The clipboard on Win32: CF_UNICODETEXT, owned by a message-only window of the process.
#include <windows.h>

#include <algorithm>

#include "gui/Clipboard.h"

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

}  // namespace

void PlatformClipboardSetText(const WideString& Text) {
  HWND Owner = ClipboardOwner();
  if (!Owner || !OpenTheClipboard(Owner)) return;
  const std::size_t Bytes = (Text.size() + 1) * sizeof(char16_t);
  if (HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, Bytes)) {
    if (auto* Chars = static_cast<char16_t*>(GlobalLock(Block))) {
      std::copy(Text.begin(), Text.end(), Chars);
      Chars[Text.size()] = u'\0';
      GlobalUnlock(Block);
      EmptyClipboard();
      // The system owns the block once it took it.
      if (!SetClipboardData(CF_UNICODETEXT, Block)) GlobalFree(Block);
    } else {
      GlobalFree(Block);
    }
  }
  CloseClipboard();
}
