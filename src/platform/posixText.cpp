// Linux text services: UTF-8 <-> UTF-16 without loss for any byte sequence, lower-casing with
// the Unicode simple mapping (ICU), keys equal by code units.
#include <unicode/uchar.h>

#include <array>
#include <cstring>
#include <memory>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/Text.h"

namespace {

// A byte that is not part of valid UTF-8 becomes U+DC80..U+DCFF (0x80..0xFF + 0xDC00).
constexpr char16_t EscapeBase = 0xDC00;

inline bool IsContinuation(unsigned char B) {
  return (B & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at P (1 to 4 bytes; End bounds it), or 0 when the byte at
// P does not start one. Overlong forms, encoded surrogates and code points above U+10FFFF are
// not valid.
inline std::size_t ValidSequenceLength(const unsigned char* P, const unsigned char* End,
                                       char32_t& Code) {
  unsigned char B0 = P[0];
  std::size_t Left = static_cast<std::size_t>(End - P);
  if (B0 >= 0xC2 && B0 <= 0xDF) {
    if (Left < 2 || !IsContinuation(P[1])) return 0;
    Code = (char32_t(B0 & 0x1F) << 6) | (P[1] & 0x3F);
    return 2;
  }
  if (B0 >= 0xE0 && B0 <= 0xEF) {
    if (Left < 3 || !IsContinuation(P[1]) || !IsContinuation(P[2])) return 0;
    if (B0 == 0xE0 && P[1] < 0xA0) return 0;   // overlong
    if (B0 == 0xED && P[1] >= 0xA0) return 0;  // a surrogate
    Code = (char32_t(B0 & 0x0F) << 12) | (char32_t(P[1] & 0x3F) << 6) | (P[2] & 0x3F);
    return 3;
  }
  if (B0 >= 0xF0 && B0 <= 0xF4) {
    if (Left < 4 || !IsContinuation(P[1]) || !IsContinuation(P[2]) || !IsContinuation(P[3]))
      return 0;
    if (B0 == 0xF0 && P[1] < 0x90) return 0;   // overlong
    if (B0 == 0xF4 && P[1] >= 0x90) return 0;  // above U+10FFFF
    Code = (char32_t(B0 & 0x07) << 18) | (char32_t(P[1] & 0x3F) << 12) |
           (char32_t(P[2] & 0x3F) << 6) | (P[3] & 0x3F);
    return 4;
  }
  return 0;
}

// Widens the ASCII bytes at the front of Data (Size bytes) into Dest and returns their number:
// the index of the first byte >= 0x80, or Size. Eight bytes at a time where SSE2 is at hand
// (x86-64), reading no byte past Size.
inline std::size_t WidenAscii(const char* Data, std::size_t Size, char16_t* Dest) {
  std::size_t I = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i Zero = _mm_setzero_si128();
  for (; I + 8 <= Size; I += 8) {
    long long Word;
    std::memcpy(&Word, Data + I, 8);
    if (static_cast<unsigned long long>(Word) & 0x8080808080808080ull) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + I),
                     _mm_unpacklo_epi8(_mm_cvtsi64_si128(Word), Zero));
  }
#endif
  for (; I < Size; ++I) {
    const auto Byte = static_cast<unsigned char>(Data[I]);
    if (Byte >= 0x80) break;
    Dest[I] = Byte;
  }
  return I;
}

// The lower-case mapping of every UTF-16 code unit, built once on first use.
struct TLowerTable {
  std::array<char16_t, 0x10000> Map;
  TLowerTable() {
    for (uint32_t U = 0; U < 0x10000; ++U) {
      UChar32 L = (U >= 0xD800 && U <= 0xDFFF) ? UChar32(U) : u_tolower(UChar32(U));
      // A code unit maps to one code unit; a mapping outside the BMP (none exists in the simple
      // mapping today) would leave the unit as it is.
      Map[U] = L >= 0 && L <= 0xFFFF ? char16_t(L) : char16_t(U);
    }
  }
};

const TLowerTable& LowerTable() {
  static const std::unique_ptr<const TLowerTable> Table = std::make_unique<TLowerTable>();
  return *Table;
}

}  // namespace

void NarrowToWide(std::string_view Text, WideString& Out) {
  // Every byte gives at most one code unit (four bytes give two), so Text.size() units suffice.
  Out.resize(Text.size());
  char16_t* Dest = Out.data();
  const std::size_t Ascii = WidenAscii(Text.data(), Text.size(), Dest);
  if (Ascii == Text.size()) return;

  const auto* P = reinterpret_cast<const unsigned char*>(Text.data()) + Ascii;
  const auto* End = reinterpret_cast<const unsigned char*>(Text.data()) + Text.size();
  char16_t* D = Dest + Ascii;
  while (P < End) {
    unsigned char B = *P;
    if (B < 0x80) {
      *D++ = B;
      ++P;
      continue;
    }
    char32_t Code = 0;
    std::size_t Length = ValidSequenceLength(P, End, Code);
    if (Length == 0) {
      *D++ = char16_t(EscapeBase + B);
      ++P;
    } else if (Code >= 0x10000) {
      Code -= 0x10000;
      *D++ = char16_t(0xD800 + (Code >> 10));
      *D++ = char16_t(0xDC00 + (Code & 0x3FF));
      P += Length;
    } else {
      *D++ = char16_t(Code);
      P += Length;
    }
  }
  Out.resize(static_cast<std::size_t>(D - Dest));
}

void WideToNarrow(std::u16string_view Text, NarrowString& Out) {
  // At most three bytes per code unit (a pair gives four bytes for two units).
  Out.resize(Text.size() * 3);
  char* Dest = Out.data();
  char* D = Dest;
  const std::size_t Size = Text.size();
  for (std::size_t I = 0; I < Size; ++I) {
    char32_t U = Text[I];
    if (U < 0x80) {
      *D++ = char(U);
    } else if (U < 0x800) {
      *D++ = char(0xC0 | (U >> 6));
      *D++ = char(0x80 | (U & 0x3F));
    } else if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Size && Text[I + 1] >= 0xDC00 &&
               Text[I + 1] <= 0xDFFF) {
      char32_t Code = 0x10000 + ((U - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
      *D++ = char(0xF0 | (Code >> 18));
      *D++ = char(0x80 | ((Code >> 12) & 0x3F));
      *D++ = char(0x80 | ((Code >> 6) & 0x3F));
      *D++ = char(0x80 | (Code & 0x3F));
    } else if (U >= 0xDC80 && U <= 0xDCFF) {
      *D++ = char(U - EscapeBase);  // an escaped byte goes back as itself
    } else {
      // The rest of the BMP. A lone surrogate that is no escaped byte (no listed name holds
      // one; only typed text can) takes the same three-byte form.
      *D++ = char(0xE0 | (U >> 12));
      *D++ = char(0x80 | ((U >> 6) & 0x3F));
      *D++ = char(0x80 | (U & 0x3F));
    }
  }
  Out.resize(static_cast<std::size_t>(D - Dest));
}

void LowerCaseWide(char16_t* Text, std::size_t Length) {
  const TLowerTable& Table = LowerTable();
  for (std::size_t I = 0; I < Length; ++I)
    Text[I] = Table.Map[Text[I]];
}

bool SameKeyText(const char16_t* A, const char16_t* B, std::size_t Length) {
  return Length == 0 || std::memcmp(A, B, Length * sizeof(char16_t)) == 0;
}
