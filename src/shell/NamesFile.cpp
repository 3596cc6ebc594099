#include "shell/NamesFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/SystemError.h"
#include "shell/ResultsExport.h"

namespace {

// UTF-16 code units of the bytes after a mark, in the mark's byte order; a last odd byte is
// dropped.
std::u16string Utf16Units(std::string_view Bytes, bool BigEndian) {
  std::u16string Units;
  Units.reserve(Bytes.size() / 2);
  for (std::size_t I = 0; I + 1 < Bytes.size(); I += 2) {
    const auto Hi = static_cast<unsigned char>(Bytes[BigEndian ? I : I + 1]);
    const auto Lo = static_cast<unsigned char>(Bytes[BigEndian ? I + 1 : I]);
    Units.push_back(static_cast<char16_t>((Hi << 8) | Lo));
  }
  return Units;
}

// The length of the valid UTF-8 sequence at the start of Text, or 0.
std::size_t Utf8SequenceLength(std::string_view Text, char32_t& Code) {
  const auto B0 = static_cast<unsigned char>(Text[0]);
  std::size_t Length;
  char32_t Min;
  if (B0 < 0x80) {
    Code = B0;
    return 1;
  } else if ((B0 & 0xE0) == 0xC0) {
    Length = 2, Min = 0x80, Code = B0 & 0x1F;
  } else if ((B0 & 0xF0) == 0xE0) {
    Length = 3, Min = 0x800, Code = B0 & 0x0F;
  } else if ((B0 & 0xF8) == 0xF0) {
    Length = 4, Min = 0x10000, Code = B0 & 0x07;
  } else {
    return 0;
  }
  if (Text.size() < Length) return 0;
  for (std::size_t I = 1; I < Length; ++I) {
    const auto B = static_cast<unsigned char>(Text[I]);
    if ((B & 0xC0) != 0x80) return 0;
    Code = (Code << 6) | (B & 0x3F);
  }
  if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return Length;
}

}  // namespace

WideString WideOfUtf8(std::string_view Text) {
  WideString Out;
  Out.reserve(Text.size());
  while (!Text.empty()) {
    char32_t Code = 0;
    const std::size_t Length = Utf8SequenceLength(Text, Code);
    if (Length == 0) {
      Out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(Text[0])));
      Text.remove_prefix(1);
      continue;
    }
    if (Code >= 0x10000) {
      Out.push_back(static_cast<char16_t>(0xD800 + ((Code - 0x10000) >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + ((Code - 0x10000) & 0x3FF)));
    } else {
      Out.push_back(static_cast<char16_t>(Code));
    }
    Text.remove_prefix(Length);
  }
  return Out;
}

bool DecodeNamesText(std::string& Text, std::string& Error) {
  const std::string_view Bytes(Text);
  if (Bytes.starts_with("\xEF\xBB\xBF")) {
    Text.erase(0, 3);
  } else if (Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF")) {
    const std::u16string Units = Utf16Units(Bytes.substr(2), Bytes[0] == '\xFE');
    if (Units.find(u'\0') != std::u16string::npos) {
      Error = "it holds a NUL character: a names file must be text";
      return false;
    }
    // Utf8OfWide keeps U+DC80..U+DCFF as raw bytes for Linux names; in a UTF-16 file such a
    // unit is an unpaired surrogate like any other.
    std::u16string Paired = Units;
    for (std::size_t I = 0; I < Paired.size(); ++I) {
      const char16_t C = Paired[I];
      const bool High = C >= 0xD800 && C <= 0xDBFF;
      if (High && I + 1 < Paired.size() && Paired[I + 1] >= 0xDC00 && Paired[I + 1] <= 0xDFFF) {
        ++I;
      } else if (C >= 0xD800 && C <= 0xDFFF) {
        Paired[I] = 0xFFFD;
      }
    }
    Text = Utf8OfWide(Paired);
    return true;
  }
  const std::size_t Nul = Text.find('\0');
  if (Nul == std::string::npos) return true;
  // UTF-16 without a mark: mostly ASCII text, so every other byte is NUL and the others are not.
  const std::size_t Probe = std::min<std::size_t>(Text.size(), 64) & ~std::size_t{1};
  std::size_t NulAt[2] = {0, 0};
  for (std::size_t I = 0; I < Probe; ++I)
    NulAt[I % 2] += Text[I] == 0;
  const bool LooksUtf16 = Probe >= 2 && ((NulAt[0] == 0 && NulAt[1] == Probe / 2) ||
                                         (NulAt[1] == 0 && NulAt[0] == Probe / 2));
  if (LooksUtf16)
    Error =
        "it holds NUL bytes and looks like UTF-16 text without a byte-order mark: save it "
        "as UTF-8";
  else
    Error = "it holds a NUL byte (at byte " + std::to_string(Nul) + "): a names file must be text";
  return false;
}

bool ReadNamesFileBytes(const std::string& Path, std::string& Text, std::string& Error) {
  struct TFileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
  };
  std::unique_ptr<std::FILE, TFileCloser> Owned;
  std::FILE* File = stdin;
  if (Path != "-") {
    Owned.reset(std::fopen(Path.c_str(), "rb"));
    if (!Owned) {
      Error = ErrnoText(errno);
      return false;
    }
    File = Owned.get();
  }
  Text.clear();
  // A file read in steps of a growing string would be copied on the way, and its text take up to
  // twice its size: the room for all of it is made at once where the size is known.
  std::error_code SizeError;
  const std::uintmax_t Size = Path == "-" ? 0 : std::filesystem::file_size(Path, SizeError);
  if (!SizeError && Size > 0) Text.reserve(std::min<std::uintmax_t>(Size, MaxNamesFileBytes) + 1);
  char Buffer[65536];
  for (;;) {
    const std::size_t Read = std::fread(Buffer, 1, sizeof Buffer, File);
    Text.append(Buffer, Read);
    if (Text.size() > MaxNamesFileBytes) {
      Error = "it is larger than " + std::to_string(MaxNamesFileBytes >> 20) +
              " MiB, the limit of a names text";
      return false;
    }
    if (Read < sizeof Buffer) break;
  }
  if (std::ferror(File)) {
    Error = ErrnoText(errno);
    std::clearerr(File);
    return false;
  }
  return true;
}

bool ReadNamesFile(const std::string& Path, std::string& Text, std::string& Error) {
  return ReadNamesFileBytes(Path, Text, Error) && DecodeNamesText(Text, Error);
}
