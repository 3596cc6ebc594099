#include "shell/sysShellUtils.h"

#include <string_view>

#include "platform/PathName.h"

namespace {

// The characters that end an extension's search, as they stand in the narrow path: the dot that
// starts an extension, the folder separators and the drive colon. PathDelimiter adds '/' where
// it separates folders (it is '\\' again on Windows).
bool IsExtensionStop(char C) {
  return C == '.' || C == '\\' || C == ':' || C == static_cast<char>(PathDelimiter);
}

// Length in code units of the character that starts at Path[I]: a surrogate pair counts as one.
std::size_t CharLength(std::u16string_view Path, std::size_t I) {
  const char16_t C = Path[I];
  if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Path.size() && Path[I + 1] >= 0xDC00 &&
      Path[I + 1] <= 0xDFFF)
    return 2;
  return 1;
}

// The extension of a path, a file's key: the extension of its narrow form, from the last dot to
// the end when the last of '.', '\\', ':' (and the path separator) is a dot, else empty; back in
// wide form.
//
// A byte inside a double-byte character (the trail byte of a DBCS code page may be 0x5C, '\\')
// must not count, and the wide-to-narrow conversion may map a non-ASCII character onto one of
// these bytes (best fit). Both are handled by looking at the narrow form of each character on its
// own: only a character whose narrow form is a single stop byte counts. The narrow encodings are
// stateless and ASCII maps to itself in all of them, so this is the same as scanning the narrow
// form of the whole path byte by byte with the lead-byte rule.
WideString ExtensionKey(std::u16string_view Path) {
  std::size_t Start = Path.size();
  bool IsDot = false;
  NarrowString One;
  for (std::size_t I = 0; I < Path.size();) {
    const std::size_t Len = CharLength(Path, I);
    char Narrow = 0;
    if (Path[I] < 0x80) {
      Narrow = static_cast<char>(Path[I]);
    } else {
      WideToNarrow(Path.substr(I, Len), One);
      if (One.size() == 1) Narrow = One[0];
    }
    if (IsExtensionStop(Narrow)) {
      Start = I;
      IsDot = Narrow == '.';
    }
    I += Len;
  }
  if (!IsDot) return WideString();
  return NarrowToWide(WideToNarrow(Path.substr(Start)));
}

}  // namespace

WideString TypeCacheKey(const WideString& Path, TEntryKind Kind, TSystemShellInfo* Names) {
  switch (Kind) {
    case TEntryKind::Folder:
      return u"/folder";
    case TEntryKind::Fifo:
      return u"/fifo";
    case TEntryKind::Socket:
      return u"/socket";
    case TEntryKind::CharDevice:
      return u"/chardevice";
    case TEntryKind::BlockDevice:
      return u"/blockdevice";
    case TEntryKind::File:
    case TEntryKind::Missing:
      break;
  }
  WideString Key = ExtensionKey(Path);
  // An extension key starts with '.' and holds no other dot, '\' or ':'. The name of a file
  // without an extension either holds no dot at all or holds one of '\' and ':' after its last
  // dot, so it never equals an extension key. Only a name that is not empty becomes a key, so it
  // never equals the empty key that the files without a pattern share.
  if (Key.empty() && Names != nullptr) {
    WideString Name(LastPathComponent(Path));
    if (!Name.empty() && Names->HasNamePattern(Name)) Key = std::move(Name);
  }
  return Key;
}

TShellUtils::TShellUtils(bool WholeNames) : FWholeNames(WholeNames) {}

TShellUtils::~TShellUtils() {
  ShellInfo.reset();
}

WideString TShellUtils::GetTypeName(const WideString& Path) {
  return GetTypeName(Path, EntryKindWide(Path));
}

WideString TShellUtils::GetTypeName(const WideString& Path, TEntryKind Kind) {
  const WideString Key = TypeCacheKey(Path, Kind, FWholeNames ? ShellInfo.get() : nullptr);
  auto* Descr = static_cast<TTypeDescr*>(Cache.GetData(Key));
  if (Descr == nullptr) {
    auto Created = std::make_unique<TTypeDescr>();
    if (ShellInfo) {
      // Under the whole-names rule the empty key stands for every file without an extension
      // and a pattern: its description must not be this one file's (its content). A folder's or
      // a special file's key stands for its kind: described by the kind, not by this path,
      // which may not be reachable (a folder listed in a folder that cannot be entered).
      if (FWholeNames && Key.empty())
        Created->TypeName = ShellInfo->GetUnpatternedTypeName();
      else if (Kind != TEntryKind::File && Kind != TEntryKind::Missing)
        Created->TypeName = ShellInfo->GetKindTypeName(Kind, Path);
      else
        Created->TypeName = ShellInfo->GetTypeName(Path);
    }
    Descr = Created.get();
    FDescriptions.push_back(std::move(Created));
    Cache.SetData(Key, Descr);
  }
  return Descr->TypeName;
}
