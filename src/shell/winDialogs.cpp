/*
 * Wraps three modal Windows dialogs behind plain calls: the shell's folder browser, the save-file
 * dialog and a warning message box. The two pickers hand the shell a fixed-size UTF-16 buffer and
 * take the answer out through BrowseBufferToPath, so Path is written only after the user confirmed
 * and the buffer holds a NUL-ended path; on cancel or failure it keeps its old value.
 */
#include "shell/winDialogs.h"

#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/winScoped.h"

bool BrowseBufferToPath(std::u16string_view Buffer, WideString& Path) {
  const std::size_t End = Buffer.find(u'\0');
  if (End == std::u16string_view::npos) return false;
  Path.assign(Buffer.substr(0, End));
  return true;
}

bool WinBrowseForFolder(WideString& Path) {
  BROWSEINFOW Info{};
  Info.lpszTitle = reinterpret_cast<const wchar_t*>(BrowseForFolderTitle);
  Info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  const TCoTaskMemPtr<ITEMIDLIST> Item(SHBrowseForFolderW(&Info));
  if (!Item) return false;  // cancelled

  std::u16string Buffer(BrowsePathBufferLength, u'\0');
  // An item without a file-system path (the flags keep the user from confirming one, so this is
  // a failure of the shell) leaves the buffer meaningless: report no choice rather than a path.
  if (!SHGetPathFromIDListW(Item.get(), reinterpret_cast<wchar_t*>(Buffer.data()))) return false;
  return BrowseBufferToPath(Buffer, Path);
}

bool WinSaveFileDialog(const WideString& Title, WideString& Path) {
  std::u16string Buffer(32768, u'\0');
  // Seeds the dialog with the current Path as its first file name. At most Buffer.size() - 1 units
  // are copied, so the final unit stays NUL and ends the name: a 40000-unit path keeps its first
  // 32767.
  std::copy_n(Path.begin(), std::min(Path.size(), Buffer.size() - 1), Buffer.begin());
  static const wchar_t Filter[] = L"CSV files (*.csv)\0*.csv\0All files (*.*)\0*.*\0";
  OPENFILENAMEW Info{};
  Info.lStructSize = sizeof Info;
  Info.hwndOwner = GetActiveWindow();
  Info.lpstrFilter = Filter;
  Info.lpstrFile = reinterpret_cast<wchar_t*>(Buffer.data());
  Info.nMaxFile = static_cast<DWORD>(Buffer.size());
  Info.lpstrTitle = reinterpret_cast<const wchar_t*>(Title.c_str());
  Info.lpstrDefExt = L"csv";
  Info.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetSaveFileNameW(&Info)) return false;
  return BrowseBufferToPath(Buffer, Path);
}

void WinShowMessage(const WideString& Text) {
  const HWND Owner = GetActiveWindow();
  std::u16string Caption;
  if (Owner != nullptr) {
    // Sized one past the reported length to leave GetWindowTextW room for its terminator, then cut
    // to the count it copied, so the caption holds no trailing NUL. Without an owner the caption
    // stays empty.
    Caption.resize(static_cast<std::size_t>(GetWindowTextLengthW(Owner)) + 1);
    Caption.resize(static_cast<std::size_t>(GetWindowTextW(
        Owner, reinterpret_cast<wchar_t*>(Caption.data()), static_cast<int>(Caption.size()))));
  }
  MessageBoxW(Owner, reinterpret_cast<const wchar_t*>(Text.c_str()),
              reinterpret_cast<const wchar_t*>(Caption.c_str()),
              MB_OK | MB_ICONWARNING | (Owner == nullptr ? MB_TASKMODAL : 0));
}
