// ASCII-only text helpers for protocol and file-format text (URIs, key files): bytes outside
// ASCII are compared and kept as they are, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

inline char AsciiLower(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

inline std::string AsciiLower(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out)
    C = AsciiLower(C);
  return Out;
}

// Equal but for the case of ASCII letters.
inline bool AsciiEqualIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return AsciiLower(X) == AsciiLower(Y);
         });
}

// Text without the characters of Blanks at either end.
inline std::string_view AsciiTrim(std::string_view Text, std::string_view Blanks = " \t") {
  const std::size_t First = Text.find_first_not_of(Blanks);
  if (First == std::string_view::npos) return {};
  return Text.substr(First, Text.find_last_not_of(Blanks) - First + 1);
}
