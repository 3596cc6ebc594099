// The platform-free part of the text facade.
#include <cstring>

#include "platform/Text.h"

// Forwards to the out-parameter overload, starting from an empty string.
WideString NarrowToWide(std::string_view Text) {
  WideString Out;
  NarrowToWide(Text, Out);
  return Out;
}

NarrowString WideToNarrow(std::u16string_view Text) {
  NarrowString Out;
  WideToNarrow(Text, Out);
  return Out;
}

WideString ConcatWide(std::initializer_list<std::u16string_view> Pieces) {
  WideString Text;
  for (std::u16string_view Piece : Pieces)
    Text += Piece;
  return Text;
}

// Example: "ab" against "abc" has two equal common bytes, so the length decides and gives -1;
// "\x80" against "a" is positive because 0x80 > 0x61.
int CompareBytes(std::string_view A, std::string_view B) {
  const std::size_t Common = A.size() < B.size() ? A.size() : B.size();
  // The call is skipped on zero: data() of an empty view may be null, and memcmp needs valid
  // pointers even for a zero count.
  if (Common != 0) {
    // memcmp compares as unsigned char.
    const int R = std::memcmp(A.data(), B.data(), Common);
    if (R != 0) return R;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}
