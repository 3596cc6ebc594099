#include "shell/posixFileUri.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool IsUnreserved(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
         C == '_' || C == '.' || C == '~';
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

}  // namespace

NarrowString PercentEncodePath(std::string_view Path) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  NarrowString Out;
  Out.reserve(Path.size() * 3);
  for (const char Ch : Path) {
    const auto C = static_cast<unsigned char>(Ch);
    if (IsUnreserved(C) || C == '/') {
      Out += Ch;
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 0x0F];
    }
  }
  return Out;
}

NarrowString PercentDecode(std::string_view Text) {
  NarrowString Out;
  Out.reserve(Text.size());
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '%' && I + 2 < Text.size() && HexValue(Text[I + 1]) >= 0 &&
        HexValue(Text[I + 2]) >= 0) {
      Out += static_cast<char>(HexValue(Text[I + 1]) * 16 + HexValue(Text[I + 2]));
      I += 2;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

NarrowString FileUrlFromPath(std::string_view AbsolutePath) {
  return "file://" + PercentEncodePath(AbsolutePath);
}

NarrowString AbsolutePath(const NarrowString& Path) {
  if (!Path.empty() && Path[0] == '/') return Path;
  std::vector<char> Buffer(4096);
  while (getcwd(Buffer.data(), Buffer.size()) == nullptr) {
    if (errno != ERANGE) return NarrowString();
    Buffer.resize(Buffer.size() * 2);
  }
  NarrowString Result(Buffer.data());
  if (Result.empty() || Result.back() != '/') Result += '/';
  return Result + Path;
}
