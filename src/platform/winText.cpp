// Windows text services: the ANSI code page with the system's default handling of characters it
// lacks, CharLowerBuffW, and CompareStringW under the user's default locale.
#include <windows.h>

#include <climits>
#include <cstring>

#include "platform/Text.h"

namespace {

inline const wchar_t* AsWide(const char16_t* Text) {
  return reinterpret_cast<const wchar_t*>(Text);
}

// The Win32 text calls take int lengths; longer texts are not converted (none reach here).
inline bool FitsInt(std::size_t Size) {
  return Size <= static_cast<std::size_t>(INT_MAX);
}

}  // namespace

void NarrowToWide(std::string_view Text, WideString& Out) {
  Out.clear();
  if (Text.empty() || !FitsInt(Text.size())) return;
  const int Length = static_cast<int>(Text.size());
  int Needed = ::MultiByteToWideChar(CP_ACP, 0, Text.data(), Length, nullptr, 0);
  if (Needed <= 0) return;
  Out.resize(static_cast<std::size_t>(Needed));
  int Done = ::MultiByteToWideChar(CP_ACP, 0, Text.data(), Length,
                                   reinterpret_cast<wchar_t*>(Out.data()), Needed);
  Out.resize(Done > 0 ? static_cast<std::size_t>(Done) : 0);
}

void WideToNarrow(std::u16string_view Text, NarrowString& Out) {
  Out.clear();
  if (Text.empty() || !FitsInt(Text.size())) return;
  const int Length = static_cast<int>(Text.size());
  int Needed =
      ::WideCharToMultiByte(CP_ACP, 0, AsWide(Text.data()), Length, nullptr, 0, nullptr, nullptr);
  if (Needed <= 0) return;
  Out.resize(static_cast<std::size_t>(Needed));
  int Done = ::WideCharToMultiByte(CP_ACP, 0, AsWide(Text.data()), Length, Out.data(), Needed,
                                   nullptr, nullptr);
  Out.resize(Done > 0 ? static_cast<std::size_t>(Done) : 0);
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
