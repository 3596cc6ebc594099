#include "shell/winShellUtils.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <string_view>

WideString WinGetFileTypeName(const WideString& Path) {
  const NarrowString NarrowPath = WideToNarrow(Path);
  // The record as this build lays it out: 360 bytes on 64-bit Windows (352 is the 32-bit size).
  SHFILEINFOA Info{};
  SHGetFileInfoA(NarrowPath.c_str(), 0, &Info, sizeof Info, SHGFI_TYPENAME);
  const std::size_t Length = strnlen(Info.szTypeName, sizeof Info.szTypeName);
  return NarrowToWide(std::string_view(Info.szTypeName, Length));
}

const bool KeyFilesByWholeName = false;

std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo() {
  return std::make_unique<TWinShellInfo>();
}
