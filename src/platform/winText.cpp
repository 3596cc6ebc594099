// Windows text services: conversions in the active code page (UTF-8 in our programs, whose
// manifests ask for it; the ANSI code page on systems older than Windows 10 1903), never with
// best-fit mapping (winText.h); CharLowerBuffW, and CompareStringW under the user's default locale.
#include "platform/winText.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace {

inline const wchar_t* AsWide(const char16_t* Text) {
  return reinterpret_cast<const wchar_t*>(Text);
}

// The Win32 text calls take int lengths; longer texts are not converted (none reach here).
inline bool FitsInt(std::size_t Size) {
  return Size <= static_cast<std::size_t>(INT_MAX);
}

// UTF-8 is converted here rather than by the system: the system turns a lone surrogate and
// bytes that are not UTF-8 into U+FFFD, a character a name may hold.
void Utf8ToWide(std::string_view Text, WideString& Out) {
  Out.reserve(Text.size());
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
  const std::size_t Size = Text.size();
  std::size_t I = 0;
  while (I < Size) {
    const unsigned char Lead = Bytes[I];
    if (Lead < 0x80) {
      Out.push_back(Lead);
      ++I;
      continue;
    }
    // The well-formed sequences: the bytes each lead takes, and the narrower range of its first
    // continuation byte that rules out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t Continuations = 0;
    char32_t Code = 0;
    unsigned char Low = 0x80, High = 0xBF;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      Continuations = 1;
      Code = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Continuations = 2;
      Code = Lead & 0x0F;
      if (Lead == 0xE0) Low = 0xA0;
      if (Lead == 0xED) High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Continuations = 3;
      Code = Lead & 0x07;
      if (Lead == 0xF0) Low = 0x90;
      if (Lead == 0xF4) High = 0x8F;
    }
    std::size_t Next = I + 1;
    bool Valid = Continuations > 0;
    for (std::size_t K = 0; Valid && K < Continuations; ++K, ++Next) {
      if (Next >= Size || Bytes[Next] < Low || Bytes[Next] > High) {
        Valid = false;
        break;
      }
      Code = (Code << 6) | (Bytes[Next] & 0x3F);
      Low = 0x80;
      High = 0xBF;
    }
    // An ill-formed sequence gives one replacement for its longest start that could have begun
    // a character, and conversion goes on after it.
    I = Next;
    if (!Valid) {
      Out.push_back(UnconvertibleWide);
    } else if (Code < 0x10000) {
      Out.push_back(static_cast<char16_t>(Code));
    } else {
      Code -= 0x10000;
      Out.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
    }
  }
}

void WideToUtf8(std::u16string_view Text, NarrowString& Out) {
  Out.reserve(Text.size());
  const std::size_t Size = Text.size();
  for (std::size_t I = 0; I < Size; ++I) {
    char32_t Code = Text[I];
    if (Code < 0x80) {
      Out.push_back(static_cast<char>(Code));
      continue;
    }
    if (Code >= 0xD800 && Code <= 0xDFFF) {
      const bool Paired =
          Code <= 0xDBFF && I + 1 < Size && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF;
      if (!Paired) {
        Out.push_back(UnconvertibleNarrow);
        continue;
      }
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[++I] - 0xDC00);
    }
    if (Code < 0x800) {
      Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    } else if (Code < 0x10000) {
      Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
      Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    } else {
      Out.push_back(static_cast<char>(0xF0 | (Code >> 18)));
      Out.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
      Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    }
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

// One character of a legacy code page (one byte, or a lead byte and its trail) into Out, or the
// replacement when the bytes are no character there. Answers the bytes taken.
std::size_t OneLegacyCharToWide(std::string_view Text, unsigned CodePage, WideString& Out) {
  const bool Lead = Text.size() > 1 && ::IsDBCSLeadByteEx(CodePage, static_cast<BYTE>(Text[0]));
  wchar_t Units[4];
  const int Made =
      ::MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Text.data(), Lead ? 2 : 1, Units, 4);
  if (Made <= 0) {
    Out.push_back(UnconvertibleWide);
    return 1;  // a lead byte with a trail that does not fit it: the trail is looked at anew
  }
  Out.append(reinterpret_cast<const char16_t*>(Units), static_cast<std::size_t>(Made));
  return Lead ? 2 : 1;
}

void LegacyToWide(std::string_view Text, unsigned CodePage, WideString& Out) {
  const int Length = static_cast<int>(Text.size());
  const int Needed =
      ::MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Text.data(), Length, nullptr, 0);
  if (Needed > 0) {
    Out.resize(static_cast<std::size_t>(Needed));
    const int Done = ::MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Text.data(), Length,
                                           reinterpret_cast<wchar_t*>(Out.data()), Needed);
    Out.resize(Done > 0 ? static_cast<std::size_t>(Done) : 0);
    return;
  }
  // Some bytes are no character of the code page (a lead byte without its trail, an unassigned
  // byte): without MB_ERR_INVALID_CHARS the system would give them a character of its choice.
  while (!Text.empty())
    Text.remove_prefix(OneLegacyCharToWide(Text, CodePage, Out));
}

void WideToLegacy(std::u16string_view Text, unsigned CodePage, NarrowString& Out) {
  const int Length = static_cast<int>(Text.size());
  // WC_NO_BEST_FIT_CHARS: a character the code page lacks takes the default character rather
  // than a look-alike, and so does a lone surrogate.
  const char Default[2] = {UnconvertibleNarrow, 0};
  const int Needed = ::WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, AsWide(Text.data()),
                                           Length, nullptr, 0, Default, nullptr);
  if (Needed <= 0) return;
  Out.resize(static_cast<std::size_t>(Needed));
  const int Done = ::WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, AsWide(Text.data()),
                                         Length, Out.data(), Needed, Default, nullptr);
  Out.resize(Done > 0 ? static_cast<std::size_t>(Done) : 0);
}

}  // namespace

void NarrowToWideInCodePage(std::string_view Text, unsigned CodePage, WideString& Out) {
  Out.clear();
  if (Text.empty() || !FitsInt(Text.size())) return;
  if (CodePage == CP_UTF8) {
    Utf8ToWide(Text, Out);
  } else {
    LegacyToWide(Text, CodePage, Out);
  }
}

void WideToNarrowInCodePage(std::u16string_view Text, unsigned CodePage, NarrowString& Out) {
  Out.clear();
  if (Text.empty() || !FitsInt(Text.size())) return;
  if (CodePage == CP_UTF8) {
    WideToUtf8(Text, Out);
  } else {
    WideToLegacy(Text, CodePage, Out);
  }
}

void NarrowToWide(std::string_view Text, WideString& Out) {
  NarrowToWideInCodePage(Text, ::GetACP(), Out);
}

void WideToNarrow(std::u16string_view Text, NarrowString& Out) {
  WideToNarrowInCodePage(Text, ::GetACP(), Out);
}

void LowerCaseWide(char16_t* Text, std::size_t Length) {
  auto* Wide = reinterpret_cast<wchar_t*>(Text);
  while (Length > 0) {  // CharLowerBuffW takes a DWORD count
    const DWORD Step = Length > MAXDWORD ? MAXDWORD : static_cast<DWORD>(Length);
    ::CharLowerBuffW(Wide, Step);
    Wide += Step;
    Length -= Step;
  }
}

bool SameKeyText(const char16_t* A, const char16_t* B, std::size_t Length) {
  if (Length == 0) return true;
  if (!FitsInt(Length)) return std::memcmp(A, B, Length * sizeof(char16_t)) == 0;
  const int N = static_cast<int>(Length);
  return ::CompareStringW(LOCALE_USER_DEFAULT, 0, AsWide(A), N, AsWide(B), N) == CSTR_EQUAL;
}
