#include "engine/winScanFolder.h"

#include <cwchar>

#include "platform/winScoped.h"

namespace {

constexpr std::size_t MaxNameLength = 260;

void SetName(const WIN32_FIND_DATAW& Data, TFileItem& Item) {
  const std::size_t Length = ::wcsnlen(Data.cFileName, MaxNameLength);
  Item.Name.assign(reinterpret_cast<const char16_t*>(Data.cFileName), Length);
}

bool IsDotOrDotDot(const WideString& Name) {
  return Name == u"." || Name == u"..";
}

}  // namespace

void FillFileItem(const WIN32_FIND_DATAW& Data, TFileItem& Item) {
  Item.Attributes = Data.dwFileAttributes;
  SetName(Data, Item);
  Item.IsDirectory = (Item.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  Item.Size = static_cast<int64_t>((static_cast<uint64_t>(Data.nFileSizeHigh) << 32) |
                                   static_cast<uint64_t>(Data.nFileSizeLow));
}

void TWinFolderScanner::ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) {
  Count = 0;
  WIN32_FIND_DATAW Data;
  HANDLE First = INVALID_HANDLE_VALUE;
  try {
    WideString Pattern;
    FolderPrefix(Path, Pattern);
    Pattern.append(u"*.*");
    First = ::FindFirstFileW(reinterpret_cast<const wchar_t*>(Pattern.c_str()), &Data);
  } catch (...) {
    return;
  }
  TFindHandle Find(First);
  if (!Find.Valid()) return;  // missing, denied or an invalid path: no entries

  int32_t I = 0;
  do {
    try {
      if (static_cast<std::size_t>(I) == Items.size()) Items.emplace_back();
      TFileItem& Item = Items[static_cast<std::size_t>(I)];
      SetName(Data, Item);
      if (IsDotOrDotDot(Item.Name)) continue;
      FillFileItem(Data, Item);
      ++I;
    } catch (...) {
      // This entry alone is dropped.
    }
  } while (::FindNextFileW(Find.Get(), &Data));
  Count = I;
}

std::unique_ptr<TFolderScanner> CreateFolderScanner() {
  return std::make_unique<TWinFolderScanner>();
}
