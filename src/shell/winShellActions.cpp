#include "shell/winShellActions.h"

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <map>

#include "platform/winScoped.h"
#include "shell/winDragDrop.h"

std::optional<std::u16string> BuildShellPathList(const std::vector<WideString>& Paths) {
  if (Paths.empty()) return std::nullopt;
  std::u16string List;
  for (const WideString& Path : Paths) {
    if (Path.empty() || Path.find(u'\0') != WideString::npos) return std::nullopt;
    List += Path;
    List += u'\0';
  }
  List += u'\0';
  return List;
}

TOpenResult OpenResultOfShellCode(std::intptr_t Code) {
  if (Code > 32) return TOpenResult::Opened;
  switch (Code) {
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return TOpenResult::NoProgram;
    case SE_ERR_FNF:
    case SE_ERR_PNF:
      return TOpenResult::NotFound;
    default:
      return TOpenResult::Failed;
  }
}

TOpenResult WinShellOpen(const WideString& Path, const WideString& WorkingFolder) {
  // The result is an HINSTANCE only for compatibility: its value is a code.
  const HINSTANCE Result = ShellExecuteW(nullptr, L"open", WinText(Path), nullptr,
                                         WinText(WorkingFolder), SW_SHOWNORMAL);
  return OpenResultOfShellCode(reinterpret_cast<std::intptr_t>(Result));
}

bool ShellDeleteToRecycleBin(const std::vector<WideString>& Paths, unsigned ExtraFlags) {
  const std::optional<std::u16string> List = BuildShellPathList(Paths);
  if (!List) return false;
  SHFILEOPSTRUCTW Operation{};
  Operation.wFunc = FO_DELETE;
  // The list's own terminator follows its final NUL, so the shell sees two NULs at the end.
  Operation.pFrom = WinText(*List);
  Operation.fFlags = static_cast<FILEOP_FLAGS>(FOF_ALLOWUNDO | ExtraFlags);
  const int Result = SHFileOperationW(&Operation);
  // A run that the user aborted still answers 0.
  return Result == 0 && !Operation.fAnyOperationsAborted;
}

bool WinShellDelete(const std::vector<WideString>& Paths) {
  return ShellDeleteToRecycleBin(Paths, 0);
}

bool PathsSurviveNarrowing(const std::vector<WideString>& Paths) {
  for (const WideString& Path : Paths)
    if (NarrowToWide(WideToNarrow(Path)) != Path) return false;
  return true;
}

void WinShellDragFiles(const std::vector<WideString>& Paths) {
  TComRef<IDataObject> DataObject;
  TComRef<IDropSource> DropSource;
  if (PathsSurviveNarrowing(Paths)) {
    TStringList Files;
    Files.reserve(Paths.size());
    for (const WideString& Path : Paths)
      Files.push_back(WideToNarrow(Path));
    CreateFileDragObjects(Files, DataObject.Put(), DropSource.Put());
  } else {
    // A narrow block would carry '?' or a best-fit letter in place of such a character: the
    // receiver would copy or move another file, or none. The wide block names the files exactly.
    CreateWideFileDragObjects(Paths, DataObject.Put(), DropSource.Put());
  }
  DWORD Effect = DROPEFFECT_NONE;
  DoDragDrop(DataObject.Get(), DropSource.Get(),
             DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &Effect);
  // The drop source goes first, then the data object; a receiver may keep the data object alive.
  DropSource.Reset();
  DataObject.Reset();
}

namespace {

struct TItemIdListFree {
  void operator()(ITEMIDLIST* List) const { ILFree(List); }
};
using TItemIdList = std::unique_ptr<ITEMIDLIST, TItemIdListFree>;

}  // namespace

bool WinShellShowInFolder(const std::vector<WideString>& Paths) {
  // The shell selects items in one folder per call: group them by folder, in the order given.
  std::vector<WideString> Folders;
  std::map<WideString, std::vector<TItemIdList>> Items;
  for (const WideString& Path : Paths) {
    const std::size_t Slash = Path.find_last_of(u"\\/");
    if (Slash == WideString::npos) continue;
    WideString Parent = Path.substr(0, Slash);
    if (Parent.size() == 2 && Parent[1] == u':') Parent += u'\\';  // the root of a drive
    TItemIdList Item(ILCreateFromPathW(reinterpret_cast<const wchar_t*>(Path.c_str())));
    if (!Item) continue;
    auto& List = Items[Parent];
    if (List.empty()) Folders.push_back(Parent);
    List.push_back(std::move(Item));
  }
  bool Shown = false;
  for (const WideString& Parent : Folders) {
    const TItemIdList FolderList(
        ILCreateFromPathW(reinterpret_cast<const wchar_t*>(Parent.c_str())));
    if (!FolderList) continue;
    std::vector<LPCITEMIDLIST> Children;
    for (const TItemIdList& Item : Items[Parent])
      Children.push_back(Item.get());
    // Absolute item lists are accepted for the children as well.
    if (SUCCEEDED(SHOpenFolderAndSelectItems(FolderList.get(), static_cast<UINT>(Children.size()),
                                             Children.data(), 0)))
      Shown = true;
  }
  return Shown;
}
